/*
 * Finds in-text citation markers for a numbered reference list of entry_count entries and places
 * each one on its page. markers() builds column-assigned lines for every page and keys each line
 * by its lower-cased letters and digits to detect running lines. For each page up to the list
 * page, kept_lines keeps only body lines and joins them into one text with per-line offsets.
 * read_page finds spans in that text, and marker_of maps each span back to a line, an x range and
 * the preceding context words. Parenthesised numbers join only through adopt_parenthesised, and
 * raised-digit citations are added only when the markers still fall short.
 */
#include "native/citations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "article/article_citations.h"
#include "crosscheck/citation_text.h"
#include "crosscheck/raised_digits.h"
#include "native/citations/spans.h"
#include "native/furniture.h"
#include "native/lines/columns.h"
#include "native/text/text.h"
#include "native/trace.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::citations {
namespace {

namespace u = util;
using lines::Line;

// context_of gathers up to this many words before a citation and keeps the last ones.
constexpr size_t kContextWords = 16;
constexpr size_t kShortLine = 5;      // words: a shorter line above ends the context
constexpr size_t kMinKeyBytes = 6;    // running keys shorter than this never count
constexpr size_t kRunningPages = 3;   // a line repeated on this many pages is a running line
// Tolerance in column_at, so a line starting just left of a column edge still falls in that
// column.
constexpr float kColumnSlack = 0.02f;

std::vector<Line> page_lines(const lines::PageRuns& p) {
  if (!p.runs) return {};
  auto out = lines::lines_of_page(p.page, *p.runs);
  lines::assign_columns(out);
  return out;
}

const lines::PageRuns* find_page(std::span<const lines::PageRuns> pages, uint32_t page) {
  const auto it = std::ranges::find(pages, page, &lines::PageRuns::page);
  return it == pages.end() ? nullptr : &*it;
}

// Records the least x0 per column number, listed in column order; a NaN stored first is replaced
// by any later value. With no lines there is a single edge at 0.
std::vector<float> edges_of(const std::vector<Line>& lines) {
  std::map<uint8_t, float> least;
  for (const Line& l : lines) {
    const auto [it, fresh] = least.try_emplace(l.column, l.x0);
    if (!fresh && (l.x0 < it->second || std::isnan(it->second))) it->second = l.x0;
  }
  if (least.empty()) return {0.0f};
  std::vector<float> out;
  for (const auto& [column, x] : least) out.push_back(x);
  return out;
}

// Picks the rightmost edge at or left of x plus slack. With edges {0.1, 0.52}, x = 0.51 gives
// column 1, since 0.52 <= 0.53. A position left of every edge gives 0.
uint8_t column_at(const std::vector<float>& edges, float x) {
  for (size_t i = edges.size(); i-- > 0;)
    if (edges[i] <= x + kColumnSlack) return static_cast<uint8_t>(i);
  return 0;
}

const std::pair<uint8_t, float>* start_of(const ListStart& s, uint8_t column) {
  const auto it = std::ranges::find(s.starts, column, &std::pair<uint8_t, float>::first);
  return it == s.starts.end() ? nullptr : &*it;
}

// On the list page, with the page's column edges.
bool head_at(const ListStart& s, const std::vector<float>& edges, float left, float top) {
  // A column with a recorded start is in the list from its top downwards. A column without one
  // belongs to the list when there are no starts at all or when it lies right of the first started
  // column.
  const uint8_t column = column_at(edges, left);
  if (const auto* start = start_of(s, column)) return top >= start->second;
  return s.starts.empty() || column >= s.starts.front().first;
}

// A line on the list page that stands in front of the list.
bool before_list(const ListStart& s, const Line& line) {
  // The mirror of head_at for lines. With no starts, no line stands before the list, so kept_lines
  // drops the whole list page.
  if (const auto* start = start_of(s, line.column)) return line.y < start->second;
  return !s.starts.empty() && line.column < s.starts.front().first;
}

// Keeps only lower-cased letters and digits, so "Vol. 3, No. 2" gives "vol3no2" and spacing or
// punctuation differences don't split a running line's key.
std::string running_key(std::string_view text) {
  std::string key;
  u::for_each_char(text, [&](char32_t c, size_t, size_t) {
    if (u::is_alphanumeric(c)) key += u::lower_char(c);
  });
  return key;
}

// The kept lines of one page, their text joined with a line break after each.
struct PageRecord {
  uint32_t page = 0;
  std::string text;
  std::vector<Line> lines;
  std::vector<size_t> offsets;  // where each line starts in `text`

  // Offsets stay ascending, which the binary search in marker_of relies on.
  void add(Line line) {
    offsets.push_back(text.size());
    text += line.text;
    text += '\n';
    lines.push_back(std::move(line));
  }
};

struct Keys {
  std::vector<std::vector<std::string>> of_page;  // one key per line, by page and line
  std::unordered_map<std::string, std::set<uint32_t>> pages;

  // A key shorter than kMinKeyBytes never counts. A longer one counts when it appears on at least
  // kRunningPages distinct pages, including pages after the list.
  bool running(const std::string& key) const {
    if (key.size() < kMinKeyBytes) return false;
    const auto it = pages.find(key);
    return it != pages.end() && it->second.size() >= kRunningPages;
  }
};

std::vector<Span> parenthesised_spans(std::string_view text, uint32_t entry_count) {
  static const u::Regex kList(R"(\((\d{1,3}(?:\s*[,;–—-]\s*\d{1,3})*)\))");
  std::vector<Span> out;
  const auto add = [&](const u::Match& m, uint32_t n, bool dash_lost) {
    out.push_back({"(" + std::to_string(n) + ")", {n}, m.start(), m.end(), dash_lost});
  };
  for (const u::Match& m : kList.find_all(text)) {
    // A list that follows a quantity is skipped, as is any list with a number outside
    // 1..entry_count. Each number of an accepted list becomes its own span covering the whole
    // bracket, with text "(n)".
    if (follows_quantity(text, m.start(), false)) continue;
    const auto numbers = article_citations::numbers_of(m.str(text, 1));
    if (!numbers || numbers->empty() ||
        std::ranges::any_of(*numbers, [&](uint32_t n) { return n < 1 || n > entry_count; }))
      continue;
    for (uint32_t n : *numbers) add(m, n, false);
  }
  // Lists whose range dash was lost are read separately and flagged dash_lost, which sends them
  // through confirmed.
  for (const u::Match& m : lost_dash_bracket(true).find_all(text)) {
    if (follows_quantity(text, m.start(), true)) continue;
    if (const auto numbers = lost_dash_group(m.str(text, 1), entry_count))
      for (uint32_t n : *numbers) add(m, n, true);
  }
  // The stable sort by start keeps spans from one bracket in their listed order.
  std::ranges::stable_sort(out, {}, &Span::start);
  return out;
}

// A lost-dash span stands only when the plain text of its page reads the same list.
bool confirmed(const Span& span, const pages::Texts& texts, uint32_t page, uint32_t entry_count) {
  // A page missing from texts confirms nothing. The pattern follows the span's opening bracket,
  // and the span's first number must appear in some group read from the plain text.
  const auto it = std::ranges::find(texts, page, &pages::Text::page);
  if (it == texts.end()) return false;
  const u::Regex& re = lost_dash_bracket(span.text.starts_with("("));
  for (const u::Match& m : re.find_all(it->text)) {
    const auto numbers = lost_dash_group(m.str(it->text, 1), entry_count);
    if (numbers && std::ranges::find(*numbers, span.numbers.front()) != numbers->end()) return true;
  }
  return false;
}

std::string joined_words(const std::vector<std::string_view>& words, size_t last) {
  std::string out;
  // Keeps the last `last` words joined by single spaces. marker_of passes the span's byte length,
  // which is never below its word count, so there every word is kept.
  for (size_t i = words.size() - std::min(words.size(), last); i < words.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

// The words before the citation on its line and the lines above it in the same column.
std::string context_of(const PageRecord& rec, size_t li, size_t before) {
  const Line& line = rec.lines[li];
  // before is a byte offset into the line, so only the words left of the citation are taken.
  std::vector<std::string_view> words = u::words(std::string_view(line.text).substr(0, before));
  for (size_t at = li; at > 0 && words.size() < kContextWords; --at) {
    const Line& up = rec.lines[at - 1];
    const auto up_words = u::words(up.text);
    // Whole lines above are prepended until 16 words are gathered. It stops at a short line, a
    // table-like cell, a caption start or a change of column.
    if (up_words.size() < kShortLine || text::cell_like(up.text) || text::caption_start(up.text) ||
        up.column != line.column)
      break;
    words.insert(words.begin(), up_words.begin(), up_words.end());
  }
  // When nothing was gathered, the line directly above is used if it shares the column and isn't a
  // caption, even when it is short.
  if (words.empty() && li > 0) {
    const Line& up = rec.lines[li - 1];
    if (up.column == line.column && !text::caption_start(up.text)) words = u::words(up.text);
  }
  return joined_words(words, kContextWords);
}

Marker marker_of(const Span& span, const PageRecord& rec) {
  // upper_bound finds the first line starting after the span, so the line before it holds the
  // span's start.
  const auto after = std::ranges::upper_bound(rec.offsets, span.start);
  const size_t li = static_cast<size_t>(after - rec.offsets.begin()) - 1;
  const Line& line = rec.lines[li];
  const std::string_view text = line.text;
  // from is clamped because a span may start on the '\n' that follows a line.
  const size_t from = std::min(span.start - rec.offsets[li], text.size());
  const size_t to = span.end - rec.offsets[li];
  // The x range is proportional to characters. A 40-character line from x 100 to 300 with the span
  // at characters 20–24 gives x 200 and width 20.
  const float chars = static_cast<float>(std::max<size_t>(u::char_count(text), 1));
  const float f_start = static_cast<float>(u::char_count(text.substr(0, from))) / chars;
  // A span running past the line's end is stretched to the line's right edge.
  const float f_end = to < text.size() ? static_cast<float>(u::char_count(text.substr(0, to))) / chars : 1.0f;
  const float width = line.x1 - line.x0;
  return {joined_words(u::words(span.text), span.text.size()), span.numbers, context_of(rec, li, from), rec.page,
          line.x0 + f_start * width, line.y, (f_end - f_start) * width, line.h};
}

PageRecord kept_lines(uint32_t page, std::vector<Line> lines, const std::vector<std::string>& keys,
                      const Keys& running, const std::optional<ListStart>& list_start) {
  PageRecord rec{.page = page};
  const bool list_page = list_start && page == list_start->page;
  if (list_page && list_start->starts.size() >= 2) trace::fire("citations.list-continues-in-next-column");
  // keys is parallel to lines. A line is dropped when it is running, when it is on the list page
  // but not in front of the list, or when it is page furniture.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (running.running(keys[i])) continue;
    if (list_page && !before_list(*list_start, lines[i])) continue;
    if (furniture::is_page_furniture(lines[i].text)) continue;
    rec.add(std::move(lines[i]));
  }
  return rec;
}

struct Found {
  std::vector<Marker> markers;        // the spans found by kind
  std::vector<Marker> parenthesised;  // held back unless the others are too few
  bool parenthesised_dash_lost = false;
};

void read_page(const PageRecord& rec, const pages::Texts& texts, uint32_t entry_count, Found& found) {
  if (rec.lines.empty()) return;
  // A span is usable only if none of its numbers exceed entry_count and, when its dash was lost,
  // the page's plain text confirms it.
  const auto usable = [&](const Span& s) {
    if (std::ranges::any_of(s.numbers, [&](uint32_t n) { return n > entry_count; })) return false;
    return !s.dash_lost || confirmed(s, texts, rec.page, entry_count);
  };
  for (const Span& s : find_spans_within(rec.text, entry_count)) {
    if (!usable(s)) continue;
    if (s.dash_lost) trace::fire("citations.range-dash-lost");
    found.markers.push_back(marker_of(s, rec));
  }
  for (const Span& s : parenthesised_spans(rec.text, entry_count)) {
    if (!usable(s)) continue;
    found.parenthesised_dash_lost = found.parenthesised_dash_lost || s.dash_lost;
    found.parenthesised.push_back(marker_of(s, rec));
  }
}

// Parenthesised numbers count only when the other markers are too few and they name enough entries.
void adopt_parenthesised(Found& found, uint32_t entry_count) {
  // Example with entry_count 30: adoption needs fewer than 15 markers and at least 10 distinct
  // numbers, since 3 × 10 = 30; 9 distinct numbers give 27 and are refused. The product is widened
  // to 64 bits.
  if (found.markers.size() >= entry_count / 2) return;
  std::set<uint32_t> distinct;
  for (const Marker& m : found.parenthesised) distinct.insert(m.numbers.begin(), m.numbers.end());
  if (distinct.size() < 3 || 3 * static_cast<uint64_t>(distinct.size()) < entry_count) return;
  if (found.parenthesised_dash_lost) trace::fire("citations.range-dash-lost");
  found.markers.insert(found.markers.end(), found.parenthesised.begin(), found.parenthesised.end());
}

void add_superscripts(std::span<const lines::PageRuns> pages, const std::optional<ListStart>& list_start,
                      uint32_t entry_count, std::optional<pages::PageTop> body_start, std::vector<Marker>& out) {
  std::set<uint32_t> citable;
  for (uint32_t i = 0; i < entry_count; ++i) citable.insert(citable.end(), i);
  const auto edges = list_start ? column_edges(pages, list_start->page) : std::vector<float>{};
  for (const auto& [n, mentions] : crosscheck::superscript_citations(pages, citable, body_start)) {
    for (const crosscheck::Mention& m : mentions) {
      // Raised-digit mentions after the list page, or inside the list head on the list page, are
      // skipped.
      if (list_start && (m.page > list_start->page ||
                         (m.page == list_start->page && head_at(*list_start, edges, m.l, m.t))))
        continue;
      out.push_back({"[" + std::to_string(n) + "]", {n}, m.snippet, m.page, m.l, m.t, m.w, m.h});
    }
  }
}

}  // namespace

Json to_json(const ListStart& s) {
  Json starts = Json::array();
  for (const auto& [column, top] : s.starts) starts.push_back(Json::array({column, util::f32(top)}));
  return {{"page", s.page}, {"starts", std::move(starts)}};
}

std::vector<float> column_edges(std::span<const lines::PageRuns> pages, uint32_t page) {
  const auto* p = find_page(pages, page);
  // A page not found in pages gives the single edge 0.
  return p ? edges_of(page_lines(*p)) : std::vector<float>{0.0f};
}

ListStart ListStart::from_entries(std::span<const lines::PageRuns> pages, uint32_t page,
                                  std::span<const bibliography::Entry> entries) {
  const auto edges = column_edges(pages, page);
  ListStart s{.starts = {}, .page = page};
  // Each column keeps the smallest top among the entries on the list page, with columns taken from
  // that page's edges. The starts are then sorted by column for head_at and before_list.
  for (const auto& e : entries) {
    if (e.page != page) continue;
    const uint8_t column = column_at(edges, e.l);
    const auto it = std::ranges::find(s.starts, column, &std::pair<uint8_t, float>::first);
    if (it == s.starts.end())
      s.starts.emplace_back(column, e.t);
    else
      it->second = std::min(it->second, e.t);
  }
  std::ranges::stable_sort(s.starts, {}, &std::pair<uint8_t, float>::first);
  return s;
}

bool in_list_head(const std::optional<ListStart>& list_start, std::span<const lines::PageRuns> pages, uint32_t page,
                  float left, float top) {
  if (!list_start || page != list_start->page) return false;
  return head_at(*list_start, column_edges(pages, page), left, top);
}

std::vector<Marker> markers(std::span<const lines::PageRuns> pages, const pages::Texts& texts,
                            const std::optional<ListStart>& list_start, uint32_t entry_count,
                            std::optional<pages::PageTop> body_start) {
  // No entries means nothing can be cited. Without a list start, list_page is the largest
  // uint32_t, so every page is read.
  if (entry_count == 0) return {};
  const uint32_t list_page = list_start ? list_start->page : std::numeric_limits<uint32_t>::max();
  // Running lines count over every page, those after the list too.
  std::vector<std::vector<Line>> lines;
  Keys keys;
  for (const auto& p : pages) {
    lines.push_back(page_lines(p));
    auto& page_keys = keys.of_page.emplace_back();
    for (const Line& l : lines.back()) {
      page_keys.push_back(running_key(l.text));
      // Only keys long enough to count are recorded, each with the set of pages it appears on.
      if (page_keys.back().size() >= kMinKeyBytes) keys.pages[page_keys.back()].insert(p.page);
    }
  }
  Found found;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].page > list_page) continue;
    // Each page's lines are moved in exactly once, and keys.of_page[i] stays aligned with them
    // because both come from the same page_lines result.
    read_page(kept_lines(pages[i].page, std::move(lines[i]), keys.of_page[i], keys, list_start), texts, entry_count,
              found);
  }
  adopt_parenthesised(found, entry_count);
  // Raised digits are added when the markers number fewer than half the entries, with a floor of
  // one. With entry_count 1, they are added only when nothing was found.
  if (found.markers.size() < std::max<size_t>(entry_count / 2, 1))
    add_superscripts(pages, list_start, entry_count, body_start, found.markers);
  return std::move(found.markers);
}

}  // namespace vantorel::native::citations
