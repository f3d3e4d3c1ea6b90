// Figure and table sections from the page texts' caption lines, and supplementary sections.
#include "structure/captions.h"

#include <algorithm>
#include <map>
#include <optional>

#include "native/furniture.h"
#include "native/text/text.h"
#include "native/trace.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::structure {
namespace {

// Group 1 the caption, 2 the label word, 3 the number, 4 the text after the punctuation.
const util::Regex& caption_line() {
  static const util::Regex re(R"((?im)^\s*(?:\d+\s+)?((fig(?:ure)?|tab(?:le)?)\.?\s+(\d+)\s*[.:|—–]([ \t]*[^\s][^\n]{0,55})?))");
  return re;
}

const util::Regex& legends_head() {
  static const util::Regex re(R"((?im)^\s*(?:\d+\s+)?(?:(?:figure|fig\.?|table)s?\s+)?(?:legends?|captions?)\s*:?\s*$)");
  return re;
}

// A line that holds more than a number and is not a running head, stamp or page number.
bool is_text_line(std::string_view line) {
  const auto t = util::trim(line);
  bool other = false;
  util::for_each_char(t, [&](char32_t c, size_t, size_t) {
    if (!util::is_ascii_digit(c) && !util::is_white_space(c)) other = true;
  });
  return other && !furniture::is_page_furniture(t);
}

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

std::optional<std::string_view> first_text_line(std::string_view text) {
  while (!text.empty()) {
    const auto end = std::ranges::find_if(text, is_line_break) - text.begin();
    const auto line = text.substr(0, end);
    if (is_text_line(line)) return line;
    text.remove_prefix(std::min(text.size(), static_cast<size_t>(end) + 1));
  }
  return std::nullopt;
}

std::optional<std::string_view> last_text_line(std::string_view text) {
  while (!text.empty()) {
    const auto br = text.find_last_of("\r\n");
    const auto start = br == std::string_view::npos ? 0 : br + 1;
    if (is_text_line(text.substr(start))) return text.substr(start);
    text = text.substr(0, br == std::string_view::npos ? 0 : br);
  }
  return std::nullopt;
}

// A label and number alone on their line continue the sentence of a prose line before
// them (a cross-reference broken across lines) unless that line ended its sentence.
bool continues_prose(std::optional<std::string_view> before) {
  if (!before) return false;
  auto line = *before;
  while (!line.empty() && util::is_ascii_digit(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  line = util::trim(line);
  if (util::word_count(line) < 4) return false;
  const auto last = util::last_char(line);
  return last == U';' || last == U',' || util::is_alphabetic(last);
}

// Whether a "legends" heading stands before each caption of one page. Offsets must
// not decrease; a heading found before one caption stands before every later one, and
// a heading first seen before a later caption begins at or after the earlier caption's
// start, so each search resumes there.
class LegendsBefore {
 public:
  explicit LegendsBefore(std::string_view text) : text_(text) {}
  bool at(size_t start) {
    if (!seen_) seen_ = legends_head().search(text_.substr(0, start), from_).has_value();
    from_ = start;
    return seen_;
  }

 private:
  std::string_view text_;
  size_t from_ = 0;
  bool seen_ = false;
};

struct CaptionHit {
  std::string text;
  uint32_t page = 0;
  bool legend = false;
};

// (is a table, number) orders the figures before the tables.
using DisplayKey = std::pair<bool, uint32_t>;

void keep(std::vector<CaptionHit>& hits, CaptionHit hit) {
  if (!hits.empty() && hits.back().page == hit.page)
    hits.back() = std::move(hit);
  else
    hits.push_back(std::move(hit));
}

std::map<DisplayKey, std::vector<CaptionHit>> caption_hits(const pages::Texts& texts) {
  std::map<DisplayKey, std::vector<CaptionHit>> hits;
  bool carry = false;  // the previous page ended inside a list of legends
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto text = texts[i].text;
    const bool page_legend = carry && [&] {
      const auto first = first_text_line(text);
      return first && caption_line().test(*first);
    }();
    carry = false;
    LegendsBefore legends(text);
    for (const auto& m : caption_line().find_all(text)) {
      if (!m.has(4)) {
        auto before = last_text_line(text.substr(0, m.start()));
        if (!before && i > 0) before = last_text_line(texts[i - 1].text);
        if (continues_prose(before)) continue;
      }
      const auto number = util::digits_u32(m.str(text, 3));
      if (!number) continue;
      const bool table = util::to_lower(m.str(text, 2)).starts_with("tab");
      const bool legend = page_legend || legends.at(m.start());
      carry = legend;
      keep(hits[{table, *number}], {util::collapse_ws(m.str(text, 1)), texts[i].page, legend});
    }
  }
  return hits;
}

bool artwork_page(const std::vector<std::pair<uint32_t, pdf::Artwork>>& artwork, uint32_t page) {
  const auto it = std::ranges::find(artwork, page, &std::pair<uint32_t, pdf::Artwork>::first);
  return it != artwork.end() && pdf::carries_artwork(it->second);
}

size_t chosen_caption(const std::vector<CaptionHit>& hits,
                      const std::vector<std::pair<uint32_t, pdf::Artwork>>& artwork) {
  if (hits.size() == 1) return 0;
  native::trace::fire("displays.caption-twice");
  const auto last_where = [&](auto&& pred) -> std::optional<size_t> {
    for (size_t i = hits.size(); i-- > 0;)
      if (pred(hits[i])) return i;
    return std::nullopt;
  };
  if (auto i = last_where([&](const CaptionHit& h) { return artwork_page(artwork, h.page); })) {
    native::trace::fire("displays.caption-twice-artwork");
    return *i;
  }
  return last_where([](const CaptionHit& h) { return !h.legend; }).value_or(hits.size() - 1);
}

// The caption's first sentence without its label and number, as a heading key.
std::string caption_key(std::string_view text) {
  static const util::Regex label(R"((?i)^\s*(?:\d+\s+)?(?:fig(?:ure)?|tab(?:le)?)\.?\s*\d+\s*[.:]\s*)");
  auto rest = label.replace_first(text, "");
  // A stop within the first eight bytes is an abbreviation or a panel letter, not a sentence end.
  if (const auto stop = rest.find_first_of(".:"); stop != std::string::npos && stop >= 8) rest.resize(stop);
  return native::text::heading_key(rest);
}

}  // namespace

std::vector<DisplayEntry> display_entries(const pages::Texts& texts,
                                          const std::vector<std::pair<uint32_t, pdf::Artwork>>& artwork) {
  std::vector<DisplayEntry> entries;
  for (auto& [key, hits] : caption_hits(texts)) {
    const auto chosen = chosen_caption(hits, artwork);
    DisplayEntry e;
    e.label = (key.first ? "Table " : "Figure ") + std::to_string(key.second);
    e.caption = std::move(hits[chosen].text);
    e.page = hits[chosen].page;
    for (size_t i = 0; i < hits.size(); ++i)
      if (i != chosen) e.others.emplace_back(hits[i].page, std::move(hits[i].text));
    entries.push_back(std::move(e));
  }
  return entries;
}

void add_caption_sections(std::vector<types::Section>& sections, std::set<std::string>& keys,
                          const StructureInput& input, const pages::Texts& texts) {
  const auto last_is = [&](std::string_view label) { return !sections.empty() && sections.back().label == label; };
  for (auto& e : display_entries(texts, input.artwork)) {
    add_located(sections, keys, e.label, e.page, std::move(e.caption));
    if (e.others.empty() || !last_is(e.label)) continue;
    auto& s = sections.back();
    for (const auto& [page, caption] : e.others)
      s.also.push_back({.page = page, .at = std::nullopt, .differs = !same_caption(caption, s.locate)});
  }
  for (const auto& item : input.supplementary) {
    add_located(sections, keys, item.label, item.page, snippet_words(item.caption));
    // A label printed again on another page is not added again; its box belongs to that page.
    if (last_is(item.label) && sections.back().page == item.page)
      sections.back().at = types::Anchor{item.l, item.t, item.w, item.h};
  }
}

bool same_caption(std::string_view a, std::string_view b) {
  const auto ka = caption_key(a), kb = caption_key(b);
  const bool a_shorter = ka.size() <= kb.size();
  const auto& s = a_shorter ? ka : kb;
  const auto& t = a_shorter ? kb : ka;
  return s.size() <= 5 || s == t || t.starts_with(util::first_chars(s, 24));
}

}  // namespace vantorel::structure
