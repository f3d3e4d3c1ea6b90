// Caption numbers, the appendix and its captions, and captions set at 90 degrees.
#include "native/displays/displays.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "native/displays/common.h"
#include "native/lines/rotated.h"
#include "native/measures.h"
#include "pdf/soft_hyphen.h"
#include "util/floats.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::displays {
namespace {

// Group 1 is the label word and group 2 a one- or two-digit number. After the number the label
// needs punctuation, "(", a capital or the end of the line, so "Figure 3. Results" and "Figure 3
// Results" match but "Figure 3 shows" does not. An optional leading number and a
// "Figures"/"Tables" prefix are allowed.
const util::Regex& caption_number_re() {
  static const util::Regex re(
      R"((?i)^\s*(?:\d{1,4}\s+)?(?:(?:figures?|tables?|figure legends?)\s+)?(fig(?:ure)?|tab(?:le)?)\s*\.?\s*(\d{1,2})(?:\s*[.:|—–-]|\s+(?:\(|(?-i:\p{Lu})|(?-i:[a-z]{1,3}\p{Lu}))|\s*$))");
  return re;
}
const util::Regex& roman_table_re() {
  // Only uppercase "TABLE", followed by one to five of the letters I, V and X.
  static const util::Regex re(R"(^\s*TABLE\s+([IVX]{1,5})(?:\s*[.:]|\s+\S|\s*$))");
  return re;
}
const util::Regex& appendix_heading_re() {
  static const util::Regex re(
      R"((?i)^\s*(?:[A-Z]\d?\.?\s+)?(?:online\s+|supplementary\s+)?(?:appendix|appendices)\b(?:\s+[A-Z]?\d{0,2}\b)?(?:\s*[.:–—-]\s*\S.*)?$)");
  return re;
}
const util::Regex& appendix_letter_heading_re() {
  static const util::Regex re(R"(^\s*A\s+\p{Lu}[\p{L}-]*(?:\s+\S+){0,6}\s*(?:\d{1,4})?\s*$)");
  return re;
}
const util::Regex& appendix_first_subhead_re() {
  static const util::Regex re(R"(^\s*A\.1\s+\p{Lu})");
  return re;
}
const util::Regex& rotated_caption_re() {
  static const util::Regex re(R"((?i)^\s*(fig(?:ure)?|tab(?:le)?)\s*\.?\s*(\d{1,2}))");
  return re;
}

constexpr uint32_t kMaxRomanTable = 30;
constexpr size_t kMaxHeadingWords = 12;
constexpr float kLetterHeadingHeight = 1.2f;  // times the page's median line height
constexpr size_t kSubheadReach = 6;           // lines after a letter heading that may hold "A.1"

int roman_symbol(char c) { return c == 'I' ? 1 : c == 'V' ? 5 : c == 'X' ? 10 : 0; }

// Read from the right: a symbol not smaller than its right-hand neighbour adds, a smaller
// one subtracts, so "IV" is 4 and "IIII" is 4 as well.
std::optional<uint32_t> roman_value(std::string_view numeral) {
  int total = 0, right = 0;
  for (auto it = numeral.rbegin(); it != numeral.rend(); ++it) {
    const int v = roman_symbol(*it);
    if (v == 0) return std::nullopt;
    total += v >= right ? v : -v;
    if (total < 0) return std::nullopt;
    right = v;
  }
  return static_cast<uint32_t>(total);
}

// A submission system's download stamp, or a sentence that wraps before a label.
bool never_caption(std::span<const lines::Line> page, size_t i) {
  return util::to_lower(page[i].text).find("click here") != std::string::npos || article::continues_sentence(page, i);
}

std::optional<CaptionHit> caption_hit(const lines::Line& line) {
  // Roman TABLE labels are tried first; a value outside 1..30 falls through to the numeric
  // pattern.
  if (auto m = roman_table_re().search(line.text)) {
    auto value = roman_value(m->str(line.text, 1));
    if (value && *value >= 1 && *value <= kMaxRomanTable)
      return CaptionHit{"table", *value, line.page, line.x0, line.y};
  }
  auto m = caption_number_re().search(line.text);
  if (!m) return std::nullopt;
  auto number = util::parse_u32(m->str(line.text, 2));
  if (!number) return std::nullopt;
  return CaptionHit{kind_of(m->str(line.text, 1)), *number, line.page, line.x0, line.y};
}

void add_unique(std::vector<uint32_t>& numbers, uint32_t n) {
  // Keeps first-seen order; caption_numbers sorts the lists at the end.
  if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
}

std::vector<uint32_t>& list_of(CaptionNumbers& out, std::string_view kind) {
  return kind == "table" ? out.tables : out.figures;
}

// Whether a line is read for the appendix heading: everything after the list's start on
// its side of the page S, and the whole right-hand side when the start is on the left.
bool after_start(const lines::Line& line, const ReferenceStart& start) {
  // Every line on a later page is read; appendix_start never passes pages before the list's page.
  if (line.page != start.page) return true;
  const bool start_right = right_hand(start.left), line_right = right_hand(line.x0);
  // With the start on the left, a left-hand line with greater y is read, and so is every
  // right-hand line; with the start on the right, only right-hand lines with greater y are read.
  return (line_right == start_right && line.y > start.top) || (!start_right && line_right);
}

bool is_appendix_heading(std::span<const lines::Line> page, size_t j, float median_height) {
  const lines::Line& line = page[j];
  // A heading has at most 12 words and either matches the appendix pattern, or matches the "A
  // Title" pattern while being at least 1.2 times the median line height or followed within 6
  // lines by an "A.1" subhead.
  if (util::word_count(line.text) > kMaxHeadingWords) return false;
  if (appendix_heading_re().test(line.text)) return true;
  if (!appendix_letter_heading_re().test(line.text)) return false;
  if (line.h >= kLetterHeadingHeight * median_height) return true;
  const size_t end = std::min(page.size(), j + 1 + kSubheadReach);
  for (size_t k = j + 1; k < end; ++k)
    if (appendix_first_subhead_re().test(page[k].text)) return true;
  return false;
}

float median_height(std::span<const lines::Line> page) {
  std::vector<float> heights;
  heights.reserve(page.size());
  for (const lines::Line& line : page) heights.push_back(line.h);
  // When no median is found, it becomes 0.
  return util::upper_median(std::move(heights)).value_or(0.0f);
}

bool before_appendix(const CaptionHit& hit, const AppendixStart& app) {
  // Earlier pages come before the appendix. On the same page, with the appendix on the right,
  // every left-hand caption comes before it; on the same side, a caption comes before when its top
  // is at most the appendix's top. A right-hand caption never comes before a left-hand appendix.
  if (hit.page != app.page) return hit.page < app.page;
  const bool hit_right = right_hand(hit.left);
  return (app.right && !hit_right) || (app.right == hit_right && hit.top <= app.top);
}

void append_items(std::span<const CaptionHit> hits, const AppendixStart& app, std::string_view kind,
                  std::vector<AppendixItem>& out) {
  // Only numbers above the greatest of that kind before the appendix become items. With Tables 1
  // to 3 in the body, an appendix "Table 2" is ignored while "Table 4" is kept; with no caption of
  // that kind before the appendix, none becomes an item.
  std::optional<uint32_t> greatest_before;
  for (const CaptionHit& h : hits)
    if (h.kind == kind && before_appendix(h, app)) greatest_before = std::max(greatest_before.value_or(0), h.number);
  if (!greatest_before) return;
  for (const CaptionHit& h : hits)
    if (h.kind == kind && !before_appendix(h, app) && h.number > *greatest_before) out.push_back({h.kind, h.number});
}

}  // namespace

CaptionNumbers caption_numbers(const pages::Runs& pages, std::optional<AppendixStart> appendix) {
  CaptionNumbers out;
  std::vector<CaptionHit> hits;
  for (const lines::PageRuns& p : pages) {
    // Without columns: a wrapped sentence is joined across the whole page.
    const std::vector<lines::Line> page = lines_of(p, false);
    for (size_t i = 0; i < page.size(); ++i) {
      if (never_caption(page, i)) continue;
      if (auto hit = caption_hit(page[i])) {
        // A number seen on several lines is listed once, but every hit is kept for the appendix
        // test.
        add_unique(list_of(out, hit->kind), hit->number);
        hits.push_back(std::move(*hit));
      }
    }
  }
  // Rotated captions add numbers but take no part in the appendix test.
  for (const Rotated& r : rotated(pages)) add_unique(list_of(out, r.kind), r.number);
  out.appendix = appendix_items(hits, appendix);
  // Appendix numbers are taken out of the body lists, so Table 4 in the example above appears only
  // under appendix.
  for (const AppendixItem& item : out.appendix) std::erase(list_of(out, item.kind), item.number);
  std::sort(out.figures.begin(), out.figures.end());
  std::sort(out.tables.begin(), out.tables.end());
  return out;
}

std::optional<AppendixStart> appendix_start(const pages::Runs& pages, std::optional<ReferenceStart> references) {
  // Without a reference list start, no appendix is sought.
  if (!references) return std::nullopt;
  for (const lines::PageRuns& p : pages) {
    if (p.page < references->page) continue;
    // Lines are read with columns assigned here, while caption_numbers reads them without.
    const std::vector<lines::Line> page = lines_of(p, true);
    if (page.empty()) continue;  // an image-only page holds no heading
    const float median = median_height(page);
    // Pages are scanned in order, and the first heading found after the list start is the one
    // returned.
    for (size_t j = 0; j < page.size(); ++j)
      if (after_start(page[j], *references) && is_appendix_heading(page, j, median))
        return AppendixStart{p.page, right_hand(page[j].x0), page[j].y};
  }
  return std::nullopt;
}

std::vector<AppendixItem> appendix_items(std::span<const CaptionHit> hits, std::optional<AppendixStart> appendix) {
  std::vector<AppendixItem> out;
  if (!appendix) return out;
  append_items(hits, *appendix, "figure", out);
  append_items(hits, *appendix, "table", out);
  return out;
}

std::vector<Rotated> rotated(const pages::Runs& pages) {
  std::vector<Rotated> out;
  // The same kind and number on one page is kept once; on another page it is kept again.
  std::set<std::tuple<uint32_t, std::string, uint32_t>> seen;  // page, kind, number
  for (const lines::PageRuns& p : pages) {
    if (!p.runs) continue;
    for (const lines::RotatedRegion& region : lines::rotated_regions(*p.runs)) {
      auto m = rotated_caption_re().search(region.label);
      if (!m) continue;
      auto number = util::parse_u32(m->str(region.label, 2));
      if (!number) continue;
      std::string kind = kind_of(m->str(region.label, 1));
      if (!seen.emplace(p.page, kind, *number).second) continue;
      out.push_back({soft_hyphen::heal_joined(region.label), std::move(kind), *number, p.page, region.x0, region.y0,
                     region.x1, region.y1});
    }
  }
  return out;
}

Json to_json(const AppendixItem& a) { return {{"kind", a.kind}, {"number", a.number}}; }

Json to_json(const CaptionNumbers& c) {
  return {{"figures", c.figures}, {"tables", c.tables}, {"appendix", util::json_array(c.appendix)}};
}

}  // namespace vantorel::native::displays
