#include "native/plates.h"

#include <algorithm>
#include <cstddef>

#include "native/furniture.h"
#include "native/lines/lines.h"
#include "native/text/text.h"
#include "pdf/soft_hyphen.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::plates {
namespace {

using lines::Line;
using util::Regex;
using vantorel::article::DisplayPlacement;

// Group 1 label word, 2 number, 3 text after a separator, 4 text after a space that
// starts with a capital or "(".
const Regex& caption_re() {
  static const Regex re(
      R"((?i)^\s*(fig(?:ure)?|tab(?:le)?)\s*\.?\s*(\d{1,2})\s*(?:[.:—–|-]\s*(.*)|\s+((?:(?-i:[A-Z])|\().*)|$))");
  return re;
}

const Regex& legend_heading_re() {
  static const Regex re(
      R"((?i)^\s*(?:(?:figure|table)s?\s+(?:captions?|legends?)|figures?|tables?|figures?\s+and\s+tables?|tables?\s+and\s+figures?)\s*:?\s*$)");
  return re;
}

// Group 1 number, 2 panel letter.
const Regex& figure_label_re() {
  static const Regex re(R"((?i)^\s*fig(?:ure)?\.?\s*(\d{1,2})([a-z])?\s*[.:]?\s*$)");
  return re;
}

const Regex& file_label_re() {
  static const Regex re(
      R"((?i)access/download|only\)|\.(?:pdf|tiff?|eps|jpe?g|png|docx?)\s*$|^\s*(?:figures?|tables?|supplement\w*)\s*\((?:pdf|tiff?|eps|ps|jpe?g|png|docx?)\b)");
  return re;
}

// Group 1 number (leading zeros skipped), 2 panel letter.
const Regex& figure_in_name_re() {
  static const Regex re(R"((?i)\bfig(?:ure)?s?[\s_.-]*0*(\d{1,2})([a-z])?\b)");
  return re;
}

size_t alnum_count(std::string_view text) {
  size_t n = 0;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) { n += util::is_alphanumeric(c) ? 1 : 0; });
  return n;
}

// More than two letters or digits.
bool is_text_line(std::string_view text) { return alnum_count(text) > 2; }

float bottom(const Line& line) { return line.y + line.h; }

bool file_label(std::string_view text) { return file_label_re().test(util::trim(text)); }

// The lower-cased letter of an optional group.
std::optional<char32_t> panel_of(const util::Match& m, std::string_view text, size_t group) {
  if (!m.has(group)) return std::nullopt;
  const std::u32string lower = util::to_u32(util::to_lower(m.str(text, group)));
  if (lower.empty()) return std::nullopt;
  return lower.front();
}

// One caption line read by the caption pattern.
struct CaptionLine {
  std::string kind;
  std::optional<uint32_t> number;
  std::string text;  // after the label, trimmed; empty when the label stands alone
};

std::optional<CaptionLine> read_caption(std::string_view text) {
  auto m = caption_re().search(text);
  if (!m) return std::nullopt;
  CaptionLine c;
  c.kind = util::to_lower(m->str(text, 1)).starts_with("tab") ? "table" : "figure";
  c.number = util::parse_u32(m->str(text, 2));
  c.text = std::string(util::trim(m->has(3) ? m->str(text, 3) : m->str(text, 4)));
  return c;
}

// The box around the lines spanning x0..x1 from top `top` to `bottom_edge`; plate
// pages take a wider margin above and below than legend entries.
struct Pads {
  float above;
  float height;
};
constexpr Pads kLegendPads{0.005f, 0.01f};
constexpr Pads kPlatePads{0.01f, 0.02f};

void set_box(Plate& p, float x0, float x1, float top, float bottom_edge, Pads pads) {
  p.l = std::max(x0 - 0.01f, 0.0f);
  p.t = std::max(top - pads.above, 0.0f);
  p.w = std::min(x1 - x0 + 0.02f, 1.0f);
  p.h = std::min(bottom_edge - top + pads.height, 1.0f);
}

Plate plate_of(const CaptionLine& c, uint32_t number, uint32_t page, bool plate_page, const MentionTest& mentioned) {
  Plate p;
  p.kind = c.kind;
  p.label = (c.kind == "table" ? "Table " : "Figure ") + std::to_string(number);
  p.number = number;
  p.page = page;
  p.plate_page = plate_page;
  p.placement = mentioned && mentioned(p.kind, number) ? DisplayPlacement::end_of_document
                                                       : DisplayPlacement::unmentioned;
  return p;
}

struct Caption {
  size_t at = 0;  // position in the body
  CaptionLine line;
};

// A list of legends rather than one caption over its artwork: close lines, rising
// numbers, captions near each other, and prose rather than table rows.
bool legend_list(const std::vector<Line>& body, const std::vector<Caption>& captions) {
  if (captions.size() < 2) return false;
  for (size_t i = 1; i < body.size(); ++i) {
    const float taller = std::max(body[i - 1].h, body[i].h);
    if (!(body[i].y - bottom(body[i - 1]) < std::max(6 * taller, 0.08f))) return false;
  }
  std::optional<uint32_t> last;
  for (size_t k = 0; k < captions.size(); ++k) {
    if (k > 0 && captions[k].at - captions[k - 1].at >= 9) return false;
    const auto& n = captions[k].line.number;
    if (!n) continue;
    if (last && *n <= *last) return false;
    last = n;
  }
  const auto cells = std::ranges::count_if(body, [](const Line& l) { return text::cell_like(l.text); });
  return body.size() > 3 * static_cast<size_t>(cells);
}

void read_legends(const std::vector<Line>& body, const std::vector<Caption>& captions, uint32_t page,
                  const MentionTest& mentioned, std::vector<Plate>& out) {
  for (size_t k = 0; k < captions.size(); ++k) {
    const Caption& c = captions[k];
    if (!c.line.number) continue;
    const size_t end = k + 1 < captions.size() ? captions[k + 1].at : body.size();
    std::string text = c.line.text;
    float x0 = body[c.at].x0, x1 = body[c.at].x1;
    for (size_t i = c.at + 1; i < end; ++i) {
      text += ' ';
      text += util::trim(body[i].text);
      x0 = std::min(x0, body[i].x0);
      x1 = std::max(x1, body[i].x1);
    }
    Plate p = plate_of(c.line, *c.line.number, page, false, mentioned);
    p.caption = util::collapse_ws(soft_hyphen::heal_joined(text));
    set_box(p, x0, x1, body[c.at].y, bottom(body[end - 1]), kLegendPads);
    out.push_back(std::move(p));
  }
}

// A bare label takes its caption from the lines below, up to a table row or the next caption.
std::string following_caption(const std::vector<Line>& body) {
  constexpr size_t kMaxLines = 12;
  std::string text;
  for (size_t i = 1; i < body.size() && i <= kMaxLines; ++i) {
    if (text::cell_like(body[i].text) || caption_re().test(body[i].text)) break;
    if (!text.empty()) text += ' ';
    text += util::trim(body[i].text);
  }
  return text;
}

void read_plate(const std::vector<Line>& body, const CaptionLine& c, uint32_t page, const MentionTest& mentioned,
                std::vector<Plate>& out) {
  if (!c.number) return;
  const Line& head = body.front();
  float x0 = head.x0, x1 = head.x1, low = 0;
  bool any_lower = false;
  for (const Line& l : body) {
    if (!(l.y > head.y + head.h / 2)) continue;
    x0 = std::min(x0, l.x0);
    x1 = std::max(x1, l.x1);
    low = any_lower ? std::max(low, bottom(l)) : bottom(l);
    any_lower = true;
  }
  if (!any_lower) {
    if (body.size() > 2) return;  // text beside the caption, no artwork under it
    x0 = 0.06f, x1 = 0.94f, low = 0.94f;  // the artwork fills the page
  }
  Plate p = plate_of(c, *c.number, page, true, mentioned);
  p.caption = soft_hyphen::heal_joined(c.text.empty() ? following_caption(body) : c.text);
  set_box(p, x0, x1, head.y, low, kPlatePads);
  out.push_back(std::move(p));
}

// Calls f(page number, lines) for each page from `first_page` on.
template <class F>
void for_each_page(const pages::Runs& pages, uint32_t first_page, F&& f) {
  for (const auto& p : pages)
    if (p.page >= first_page && p.runs) f(p.page, lines::lines_of_page(p.page, *p.runs));
}

bool carries_artwork(const ArtworkList& artwork, uint32_t page) {
  return std::ranges::any_of(artwork, [&](const auto& a) { return a.first == page && pdf::carries_artwork(a.second); });
}

// The label of an artwork-only page, read into `page`; false when the page is no artwork page.
bool read_artwork_lines(const std::vector<Line>& lines, ArtworkPage& page) {
  constexpr size_t kMaxWords = 6;
  constexpr size_t kMaxTextLines = 12;
  constexpr float kHeadZone = 0.2f;
  float top = 0.04f;
  size_t text_lines = 0;
  for (const Line& l : lines) {
    if (is_furniture(l.text) || !is_text_line(l.text)) {
      if (l.y < kHeadZone) top = std::max(top, bottom(l) + 0.01f);
      continue;
    }
    if (++text_lines > kMaxTextLines || util::word_count(l.text) > kMaxWords) return false;
    const std::string text = unnumbered(l.text);
    if (auto m = figure_label_re().search(text)) {
      if (auto n = util::parse_u32(m->str(text, 1))) {
        page.number = n;
        page.panel = panel_of(*m, text, 2);
      }
    } else if (caption_re().test(text)) {
      return false;
    }
  }
  page.top = top;
  return true;
}

}  // namespace

std::string unnumbered(std::string_view text) {
  static const Regex margin_number(R"(^\s*\d{1,4}\s+(\p{L}))");
  return margin_number.replace_first(text, "$1");
}

bool is_furniture(std::string_view text) {
  static const Regex page_number(R"((?i)copyright holder|^\s*\d+\s*$|^\s*(?:page\s+)?\d{1,4}\s*(?:/|of)\s*\d{1,4}\s*$)");
  return furniture::is_page_furniture(text) || page_number.test(util::trim(text)) || is_attachment_stamp(text);
}

bool is_attachment_stamp(std::string_view text) {
  static const Regex stamp(
      R"((?i)click here to\b|\((?:pdf|tiff?|eps|ps|jpe?g|png|docx?)(?:,\s*(?:or\s+)?(?:pdf|tiff?|eps|ps|jpe?g|png|docx?))*\s+only\))");
  return stamp.test(util::trim(text));
}

std::vector<Plate> find(const pages::Runs& pages, uint32_t first_page, const MentionTest& mentioned) {
  std::vector<Plate> out;
  for_each_page(pages, first_page, [&](uint32_t page, std::vector<Line> lines) {
    std::vector<Line> body;
    for (Line& l : lines) {
      if (is_furniture(l.text)) continue;
      l.text = unnumbered(l.text);
      if (is_text_line(l.text)) body.push_back(std::move(l));
    }
    if (!body.empty() && legend_heading_re().test(body.front().text)) body.erase(body.begin());
    if (body.empty()) return;
    auto first = read_caption(body.front().text);
    if (!first) return;
    std::vector<Caption> captions;
    for (size_t i = 0; i < body.size(); ++i)
      if (auto c = read_caption(body[i].text)) captions.push_back({i, std::move(*c)});
    if (legend_list(body, captions))
      read_legends(body, captions, page, mentioned, out);
    else
      read_plate(body, *first, page, mentioned, out);
  });
  return out;
}

std::vector<ArtworkPage> artwork_pages(const pages::Runs& pages, uint32_t first_page, const ArtworkList& artwork) {
  std::vector<ArtworkPage> out;
  for_each_page(pages, first_page, [&](uint32_t page, const std::vector<Line>& lines) {
    if (!carries_artwork(artwork, page)) return;
    ArtworkPage a;
    a.page = page;
    if (read_artwork_lines(lines, a)) out.push_back(a);
  });
  return out;
}

std::vector<ArtworkPage> attachment_pages(const pages::Runs& pages, uint32_t first_page) {
  std::vector<ArtworkPage> out;
  for_each_page(pages, first_page, [&](uint32_t page, const std::vector<Line>& lines) {
    if (!std::ranges::any_of(lines, [](const Line& l) { return is_attachment_stamp(l.text); })) return;
    const bool own_text = std::ranges::any_of(lines, [](const Line& l) {
      return !is_furniture(l.text) && !file_label(l.text) && alnum_count(l.text) >= 3;
    });
    if (own_text) return;
    ArtworkPage a;
    a.page = page;
    std::string joined;
    for (const Line& l : lines) {
      if (!is_attachment_stamp(l.text) && !file_label(l.text)) continue;
      if (!joined.empty()) joined += ' ';
      joined += l.text;
      a.top = std::max(a.top, bottom(l) + 0.01f);
    }
    if (auto m = figure_in_name_re().search(joined)) {
      a.number = util::parse_u32(m->str(joined, 1));
      if (a.number) a.panel = panel_of(*m, joined, 2);
    }
    out.push_back(a);
  });
  return out;
}

}  // namespace vantorel::native::plates
