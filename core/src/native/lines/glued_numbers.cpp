/*
 * Splits margin line numbers off the runs they were glued to. Runs opening with a short number set
 * the margin edge most of them share; only when three of them and three bare-digit runs sit at
 * that edge is each opener there cut into a number run and a text run.
 */
#include "native/lines/glued_numbers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "util/unicode.h"

namespace vantorel::native::lines {
namespace {

// Left edges within 0.012 of each other count as the same margin edge.
constexpr float kEdge = 0.012f;

bool near(float a, float b) { return std::fabs(a - b) <= kEdge; }

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool all_ascii_digits(std::string_view s) {
  for (char c : s)
    if (!ascii_digit(c)) return false;
  return !s.empty();
}

bool number_punctuation(char c) { return ascii_digit(c) || c == '%' || c == ',' || c == '.'; }

// The left edge shared by most openers; on a tie the later opener wins.
float edge_of(const std::vector<const pdf::TextRun*>& openers) {
  float edge = 0;
  size_t best = 0;
  for (const auto* a : openers) {
    size_t n = 0;
    for (const auto* b : openers) n += near(a->l, b->l);
    // With openers at 0.10, 0.105 and 0.30, the first two each count 2 and the second one's edge
    // is kept.
    if (n >= best) {
      best = n;
      edge = a->l;
    }
  }
  return edge;
}

// The number and the text after it; the number's width is guessed from its
// digits and one space.
void split_into(std::vector<pdf::TextRun>& out, const pdf::TextRun& run, size_t digits) {
  std::string_view s = util::trim_start(run.text);
  // Each digit and the following space are taken as 0.55 of the run height: 2 digits in a run 0.01
  // high give 0.0165, and the text run keeps the rest, at least 0.001.
  float nw = static_cast<float>(digits + 1) * run.h * 0.55f;
  float number_w = std::fmin(nw, run.w);
  out.push_back({std::string(s.substr(0, digits)), run.l, run.t, number_w, run.h});
  out.push_back({std::string(util::trim_start(s.substr(digits))), run.l + number_w, run.t,
                 std::fmax(run.w - nw, 0.001f), run.h});
}

}  // namespace

Opener opens_glued_number(const pdf::TextRun& run) {
  std::string_view s = util::trim_start(run.text);
  size_t n = 0;
  while (n < s.size() && ascii_digit(s[n])) ++n;
  if (n == 0 || n > 4) return {false, n};
  std::string_view rest = util::trim_start(s.substr(n));
  // Digits must be followed directly by a space and some text; a rest of only digits, commas,
  // periods or percent signs reads as a number, not a line.
  bool opens = n < s.size() && s[n] == ' ' && !rest.empty();
  opens = opens && std::any_of(rest.begin(), rest.end(), [](char c) { return !number_punctuation(c); });
  return {opens, n};
}

std::optional<std::vector<pdf::TextRun>> split_glued_line_numbers(const std::vector<pdf::TextRun>& runs) {
  std::vector<const pdf::TextRun*> openers;
  for (const auto& r : runs)
    if (opens_glued_number(r).opens) openers.push_back(&r);
  if (openers.size() < 3) return std::nullopt;
  float edge = edge_of(openers);
  size_t n_open = 0, n_bare = 0;
  for (const auto* r : openers) n_open += near(r->l, edge);
  for (const auto& r : runs) n_bare += near(r.l, edge) && all_ascii_digits(util::trim(r.text));
  if (n_open < 3 || n_bare < 3) return std::nullopt;

  std::vector<pdf::TextRun> out;
  out.reserve(runs.size() + n_open);
  for (const auto& r : runs) {
    Opener o = opens_glued_number(r);
    if (o.opens && near(r.l, edge))
      split_into(out, r, o.digits);
    else
      out.push_back(r);
  }
  return out;
}

}  // namespace vantorel::native::lines
