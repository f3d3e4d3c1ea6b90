/*
 * Rebuilds a page's words from single glyphs. read_glyphs copies each character's code, box,
 * angle, font size and the d entry of its text matrix from the engine; words_of_glyphs maps every
 * box onto the displayed page and feeds the glyphs in engine order to a Walk. The Walk holds one
 * open word and decides per glyph whether it extends that word, replaces its last character or
 * starts a new one. Finished words leave as runs measured in fractions of the displayed page.
 */
#include "pdf/words.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "pdf/open_document.h"
#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::pdf {
namespace {

namespace u = util;

// NaN becomes 0, so a broken coordinate lands on the page edge instead of spreading through later
// arithmetic.
float clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

// A box in displayed-page points with y growing upward (y is minus the distance from the top).
struct Span {
  float left, right, top, bottom;
  float height() const { return top - bottom; }
  float middle() const { return (top + bottom) / 2; }
};

struct Frame {
  uint8_t rotation;
  float width, height;    // displayed page, points
  float unrotated_width;  // the page before its rotation
  float unrotated_height;
  bool quarter() const { return rotation == 1 || rotation == 3; }
};

// Surrogate code points and values above U+10FFFF are not characters and cannot be encoded as
// UTF-8.
bool is_scalar_value(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Set at about a right angle to the reading direction of the displayed page.
bool is_vertical(float angle, bool quarter) {
  // -1 is the engine's "unknown" angle, read here as horizontal.
  if (angle == -1.f) return false;
  // The angle is turned from radians into degrees, offset by 90 on a quarter-turned page, and
  // folded into 0 to 180. Example: 1.5708 radians is 90 degrees, so d is 90 on an unturned page
  // and the glyph is vertical; on a quarter-turned page d is 0 and it is not.
  double d = std::fmod(angle * 57.29578 - (quarter ? 90.0 : 0.0), 180.0);
  if (d < 0) d += 180;
  return std::fabs(d - 90) < 30;
}

// The glyph's box on the displayed page, or nothing when it has no usable box.
std::optional<Span> displayed_box(const PageBox& b, const Frame& f) {
  // Coordinates first become fractions of the unrotated page with y measured down from its top,
  // then are turned by the page's quarter turns. Example with rotation 2: x 0.1 and w 0.05 give l
  // = 1 - 0.1 - 0.05 = 0.85, the mirrored left edge.
  const double wu = f.unrotated_width, hu = f.unrotated_height;
  const float x = clamp01(float(b.left / wu)), y = clamp01(float((hu - b.top) / hu)),
              w = clamp01(float((b.right - b.left) / wu)), h = clamp01(float((b.top - b.bottom) / hu));
  float l = x, t = y, rw = w, rh = h;
  switch (f.rotation) {
    case 1: l = 1 - y - h, t = x, rw = h, rh = w; break;
    case 2: l = 1 - x - w, t = 1 - y - h; break;
    case 3: l = y, t = 1 - x - w, rw = h, rh = w; break;
    default: break;
  }
  l = clamp01(l), t = clamp01(t), rw = clamp01(rw), rh = clamp01(rh);
  // A box is dropped only when it collapses in both directions; a zero-width glyph that has height
  // still yields a span.
  if (rw <= 0 && rh <= 0) return std::nullopt;
  // Right and bottom are capped at the page edge before scaling to points, and y is negated so
  // that it grows upward.
  return Span{l * f.width, std::min(l + rw, 1.f) * f.width, -t * f.height, -std::min(t + rh, 1.f) * f.height};
}

bool same_line(const Span& word, const Span& c) {
  // Example: two boxes 10 high count as one line while their middles are at most 6 apart.
  return std::fabs(c.middle() - word.middle()) <= 0.6f * std::max(word.height(), c.height());
}

bool is_dash(char32_t c) { return c == '-' || c == '_' || c == 0x2012 || c == 0x2013 || c == 0x2212; }

// What glyph c painted over glyph p reads as.
char32_t combined(char32_t p, char32_t c) {
  auto over_dash = [&](char32_t sign) { return (p == sign && is_dash(c)) || (c == sign && is_dash(p)); };
  if (over_dash('>')) return U'\u2265';
  if (over_dash('<')) return U'\u2264';
  // Any other pair of painted-over glyphs reads as the replacement character.
  return u::kReplacement;
}

struct Word {
  std::string text;
  Span box;
  float last_left;  // left edge of the glyph appended last
};

// Groups glyphs into words: open_ is the word being built and done_ the completed words in
// completion order. For each drawn glyph a caller tries overstrike first and places it only when
// that returns false; finish flushes the open word and must come last.
class Walk {
 public:
  void end_word() {
    if (open_) done_.push_back(std::move(*open_));
    open_.reset();
  }

  // The marker stays on the word it ends, so the soft-hyphen rules can see it.
  void end_with_marker() {
    if (open_) open_->text += '\x02';
    end_word();
  }

  // Whether c is painted over the word's last glyph; if so it is settled here.
  bool overstrike(char32_t c, const Span& box) {
    if (!open_ || !covers_last(*open_, box)) return false;
    std::string& text = open_->text;
    // floor_char_boundary backs up from the last byte to the start of the last UTF-8 character, so
    // a multibyte character is replaced whole.
    size_t start = u::floor_char_boundary(text, text.size() - 1);
    size_t end = start;
    char32_t p = u::next_char(text, end);
    // Returning false lets the caller place the letter as an ordinary glyph.
    if (u::is_alphabetic(p) && u::is_alphabetic(c)) return false;  // f over i: two letters, not one sign
    if (p == c) return true;                                        // painted twice: kept once
    // The last character is swapped for the combined sign, which the word keeps in place of both
    // glyphs.
    text.resize(start);
    u::append_utf8(text, combined(p, c));
    return true;
  }

  void place(char32_t c, const Span& box, double size, double effective) {
    if (open_ && joins(*open_, box, size, effective)) {
      u::append_utf8(open_->text, c);
      // The left edge never moves, because joins rejects a glyph that starts left of the word.
      open_->box.right = std::max(open_->box.right, box.right);
      open_->box.top = std::max(open_->box.top, box.top);
      open_->box.bottom = std::min(open_->box.bottom, box.bottom);
      open_->last_left = box.left;
    } else {
      end_word();
      open_ = Word{u::to_utf8(c), box, box.left};
    }
    // These are updated for every placed glyph, including the first of a new word, so the next
    // comparison is against the last glyph rather than the word as a whole.
    prev_size_ = size;
    prev_effective_ = effective;
  }

  std::vector<Word> finish() {
    end_word();
    return std::move(done_);
  }

 private:
  static bool covers_last(const Word& w, const Span& c) {
    if (!same_line(w.box, c)) return false;
    // m is the narrower of the new glyph and the stretch from the last glyph's left edge to the
    // word's right edge. Example: last glyph at 100, word right 105, new glyph 100.5 to 105.5: m
    // is 5, the left edges differ by 0.5 (within 1.25) and the overlap is 4.5, above 4, so it is
    // an overstrike.
    const float m = std::min(c.right - c.left, w.box.right - w.last_left);
    if (std::fabs(c.left - w.last_left) > 0.25f * m) return false;
    return std::min(c.right, w.box.right) - std::max(c.left, w.last_left) > 0.8f * m;
  }

  bool joins(const Word& w, const Span& c, double size, double effective) const {
    const float h = std::max(w.box.height(), c.height());
    if (!same_line(w.box, c)) return false;
    // A glyph starting left of the word, or more than a quarter of the line height past its right
    // edge, begins a new word; with height 10 a gap of 2.5 still joins.
    if (c.left < w.box.left || c.left - w.box.right > 0.25f * h) return false;
    // Without font sizes on both sides, the glyph heights must agree within 20 percent instead.
    if (size <= 0 || prev_size_ <= 0) return std::fabs(c.height() - w.box.height()) <= 0.2f * h;
    // Example: sizes 10 and 11 differ by 1, within 1.1, and agree; 10 and 12 differ by 2, beyond
    // 1.2, and split the word.
    auto agree = [](double a, double b) { return std::fabs(a - b) <= 0.1 * std::max(a, b); };
    if (!agree(size, prev_size_)) return false;
    // An effective size that is unknown on either side does not block the join.
    return effective <= 0 || prev_effective_ <= 0 || agree(effective, prev_effective_);
  }

  std::optional<Word> open_;
  std::vector<Word> done_;
  // Sizes of the last glyph placed, kept across words.
  double prev_size_ = 0, prev_effective_ = 0;
};

std::optional<PageBox> proper(const PageBox& b) {
  // Boxes with zero or negative width or height count as missing.
  if (b.left < b.right && b.bottom < b.top) return b;
  return std::nullopt;
}

}  // namespace

std::vector<Glyph> read_glyphs(const Api& api, const TextPage& text) {
  const fpdf::Text t = text.handle();
  const int n = api.FPDFText_CountChars(t);
  std::vector<Glyph> out;
  out.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    Glyph g;
    g.unicode = api.FPDFText_GetUnicode(t, i);
    fpdf::RectF loose{};
    // The loose box is preferred; the tight box is read only when the loose one is missing or
    // improper.
    if (api.FPDFText_GetLooseCharBox(t, i, &loose))
      g.box = proper(PageBox::normalised(loose.left, loose.right, loose.bottom, loose.top));
    double left = 0, right = 0, bottom = 0, top = 0;
    if (!g.box && api.FPDFText_GetCharBox(t, i, &left, &right, &bottom, &top))
      g.box = proper(PageBox::normalised(left, right, bottom, top));
    g.angle = api.FPDFText_GetCharAngle(t, i);
    g.font_size = api.FPDFText_GetFontSize(t, i);
    fpdf::Matrix m{};
    g.matrix_d = api.FPDFText_GetMatrix(t, i, &m) ? m.d : 0;
    out.push_back(g);
  }
  return out;
}

Result<std::vector<TextRun>> page_words(const Document& doc, uint32_t page) {
  // Pages count from 1 here, with 0 taken as page 1; messages below report the 1-based number.
  const uint32_t index = page == 0 ? 0 : page - 1;
  // Page::open takes a 16-bit index, so larger indices are refused rather than truncated.
  if (index > 0xFFFF) return fail("page out of range");
  auto opened = Page::open(doc, static_cast<uint16_t>(index));
  if (!opened) return fail(fmt::format("get page {}: {}", index + 1, opened.error()));
  auto text = TextPage::open(*opened);
  if (!text) return fail(fmt::format("text of page {}: the text layer could not be loaded", index + 1));
  return words_of_glyphs(read_glyphs(doc.api(), *text), opened->rotation(), opened->width(), opened->height());
}

Result<std::vector<TextRun>> word_runs(ByteView pdf, uint32_t page) {
  // The bytes are copied into the document's own buffer before opening, and the page lookup is
  // left to the open document.
  auto doc = OpenDocument::open(Bytes(pdf.begin(), pdf.end()), "load pdf: ");
  if (!doc) return fail(doc.error());
  return doc->word_runs(page);
}

std::vector<TextRun> words_of_glyphs(std::span<const Glyph> glyphs, uint8_t rotation, float width, float height) {
  Frame f{rotation, util::fmax_nan(width, 1.f), util::fmax_nan(height, 1.f), 0, 0};
  // Glyph boxes are in unrotated page space, so on a quarter turn the displayed width and height
  // swap back.
  f.unrotated_width = f.quarter() ? f.height : f.width;
  f.unrotated_height = f.quarter() ? f.width : f.height;

  Walk walk;
  for (const Glyph& g : glyphs) {
    std::optional<Span> box = g.box ? displayed_box(*g.box, f) : std::nullopt;
    // A glyph with no usable box, an invalid code or a vertical angle ends the open word and is
    // otherwise dropped.
    if (!box || !is_scalar_value(g.unicode) || is_vertical(g.angle, f.quarter())) {
      walk.end_word();
      continue;
    }
    const char32_t c = g.unicode;
    // The line-end hyphen marker closes the word with the marker attached, for the soft-hyphen
    // rules to settle later.
    if (c == 0x02) {
      walk.end_with_marker();
    } else if (u::is_white_space(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      walk.end_word();
    } else if (!walk.overstrike(c, *box)) {
      // The effective size scales the font size by the text matrix's d entry; it is 0 when the
      // matrix was unreadable, which joins treats as unknown.
      walk.place(c, *box, g.font_size, g.font_size * g.matrix_d);
    }
  }

  std::vector<TextRun> out;
  for (auto& w : walk.finish())
    out.push_back(TextRun{std::move(w.text), w.box.left / f.width, -w.box.top / f.height,
                          (w.box.right - w.box.left) / f.width, w.box.height() / f.height});
  return out;
}

}  // namespace vantorel::pdf
