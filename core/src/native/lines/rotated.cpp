#include "native/lines/rotated.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "util/floats.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::lines {
namespace {

const util::Regex& label_re() {
  static const util::Regex re(R"((?i)^\s*(?:fig(?:ure)?|tab(?:le)?)\s*\.?\s*\d{1,2}\s*[.:|—–-]?)");
  return re;
}
const util::Regex& word_re() {
  static const util::Regex re(R"((?i)^\s*(?:fig(?:ure)?|tab(?:le)?)\s*\.?\s*$)");
  return re;
}
const util::Regex& number_re() {
  static const util::Regex re(R"(^\s*\d{1,2}\s*[.:|]?\s*$)");
  return re;
}
// The number opening the caption's own run ("1: Compounds identified …"), as when the label
// word is set in a font of its own; a separator or a capital keeps cell values ("12.5", "3 mg") out.
const util::Regex& caption_number_re() {
  static const util::Regex re(R"(^\s*\d{1,2}(?:\s*[.:|]\s*\p{L}|\s+[—–-]?\s*\p{Lu}))");
  return re;
}

bool label_number(std::string_view text) { return number_re().test(text) || caption_number_re().test(text); }

size_t alphanumerics(std::string_view s) {
  size_t n = 0;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { n += util::is_alphanumeric(c); });
  return n;
}

// q stands in p's column: the same left edge and narrow.
bool in_column(const pdf::TextRun& q, const pdf::TextRun& p) {
  return &q != &p && std::fabs(q.l - p.l) < 0.004f && q.w < 0.03f;
}

// The gap between the bottom of `upper` and the top of `lower` is a line's.
bool stacked(const pdf::TextRun& upper, const pdf::TextRun& lower) {
  float gap = lower.t - (upper.t + upper.h);
  return gap >= -0.002f && gap < 0.012f;
}

enum class Direction { up, down };

// The first run in page order in `last`'s column right above (or below) it.
const pdf::TextRun* neighbour(const std::vector<pdf::TextRun>& runs, const pdf::TextRun& last, Direction dir) {
  for (const auto& q : runs)
    if (in_column(q, last) && (dir == Direction::up ? stacked(q, last) : stacked(last, q))) return &q;
  return nullptr;
}

// The label word with its number and the caption pieces stacked after it.
std::string label_of(const std::vector<pdf::TextRun>& runs, const pdf::TextRun& c) {
  std::string label(util::trim(c.text));
  if (!word_re().test(label)) return label;
  std::optional<Direction> dir;
  const pdf::TextRun* number = nullptr;
  for (Direction d : {Direction::up, Direction::down}) {
    number = neighbour(runs, c, d);
    if (number && label_number(number->text)) {
      dir = d;
      break;
    }
  }
  if (!dir) return label;
  label += ' ';
  label += util::trim(number->text);
  for (const pdf::TextRun* last = number; label.size() <= 400;) {
    last = neighbour(runs, *last, *dir);
    if (!last) break;
    label += ' ';
    label += util::trim(last->text);
  }
  return label;
}

}  // namespace

bool sideways(const pdf::TextRun& run) {
  if (run.h >= 0.05f && run.h > 4 * run.w) return true;
  // The shape first: counting letters is the costly part.
  return run.h > 1.3f * run.w && run.w < 0.03f && alphanumerics(run.text) > 2;
}

std::vector<RotatedRegion> rotated_regions(const std::vector<pdf::TextRun>& runs) {
  std::vector<const pdf::TextRun*> cands;
  for (const auto& r : runs)
    if (sideways(r)) cands.push_back(&r);
  util::stable_sort_by_float(cands, [](const pdf::TextRun* r) { return r->l; });

  std::vector<RotatedRegion> regions;
  for (const pdf::TextRun* c : cands) {
    std::string label = label_of(runs, *c);
    if (!label_re().test(label)) continue;
    bool taken = std::any_of(regions.begin(), regions.end(),
                             [&](const RotatedRegion& g) { return g.x0 <= c->l && c->l <= g.x1; });
    if (taken) continue;
    const float own_right = c->l + c->w;
    float top = c->t, right = own_right, bottom = c->t + c->h;
    for (const pdf::TextRun* d : cands) {
      if (d->l <= c->l) continue;
      if (d->l - right > 0.05f) break;
      // Caption pieces beside the label word, while the region is still the label's own column.
      bool beside = d->l - own_right < 0.012f && d->t < c->t + c->h && d->t + d->h > c->t;
      std::string_view piece = util::trim(d->text);
      if (beside && label.size() <= 399 && !label_re().test(piece) && right - own_right < 0.012f) {
        label += ' ';
        label += piece;
      }
      top = std::fmin(top, d->t);
      right = std::fmax(right, d->l + d->w);
      bottom = std::fmax(bottom, d->t + d->h);
    }
    regions.push_back({util::collapse_ws(label), c->l - 0.005f, top, right + 0.005f, bottom});
  }
  return regions;
}

}  // namespace vantorel::native::lines
