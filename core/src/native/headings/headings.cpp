#include "native/headings/headings.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "native/displays/extents.h"
#include "native/lines/columns.h"
#include "native/measures.h"
#include "native/text/text.h"
#include "native/trace.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::headings {
namespace {

constexpr size_t kProseWords = 8;

bool prose(const lines::Line& line) { return util::word_count(line.text) >= kProseWords; }

bool ends_sentence(std::string_view text) {
  std::string_view t = util::trim_end(text);
  return !t.empty() && (t.back() == '.' || t.back() == ':' || t.back() == '?' || t.back() == '!');
}

bool holds(const LabelRegion& r, uint32_t page, const lines::Line& l) {
  return r.page == page && l.y >= r.top && l.y + l.h <= r.bottom + 0.002f && l.x0 >= r.left - 0.01f &&
         l.x1 <= r.right + 0.01f;
}

std::vector<LabelRegion> regions_of(const pages::Runs& pages, const std::vector<uint32_t>& artwork_pages) {
  std::vector<LabelRegion> out;
  for (const article::PageBox& b : article::figure_artwork(pages))
    if (std::ranges::find(artwork_pages, b.page) != artwork_pages.end())
      out.push_back({b.box.left, b.box.top, b.box.right, b.box.bottom, b.page, false});
  for (const article::PageBox& b : article::table_extents(pages))
    out.push_back({b.box.left, b.box.top, b.box.right, b.box.bottom, b.page, true});
  return out;
}

// The lines whose key starts with k; else those containing it; else those whose
// key (of at least 5 characters) lies inside k.
std::vector<size_t> candidates(std::span<const lines::Line> lines, const std::string& k) {
  std::vector<std::string> keys;
  keys.reserve(lines.size());
  for (const lines::Line& l : lines) keys.push_back(text::alnum_key(l.text));
  std::vector<size_t> out;
  auto pick = [&](auto&& accept) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (accept(keys[i])) out.push_back(i);
  };
  pick([&](const std::string& key) { return key.starts_with(k); });
  if (out.empty()) pick([&](const std::string& key) { return key.find(k) != std::string::npos; });
  if (out.empty())
    pick([&](const std::string& key) { return util::char_count(key) >= 5 && k.find(key) != std::string::npos; });
  return out;
}

// "abstract" and "summary" labels stand for the abstract itself, whatever their number.
bool names_the_abstract(const std::string& label) {
  size_t start = 0;
  while (start < label.size()) {
    size_t at = start;
    char32_t c = util::next_char(label, at);
    if (!util::is_ascii_digit(c) && c != '.' && !util::is_white_space(c)) break;
    start = at;
  }
  const std::string key = text::alnum_key(std::string_view(label).substr(start));
  return key.starts_with("abstract") || key.starts_with("summary");
}

bool above(const types::Section& s, const AbstractStart& start) {
  const auto [page, y] = start;
  return s.page < page || (s.page == page && s.at && s.at->t + s.at->h <= y + 0.002f);
}

}  // namespace

FigureLabels::FigureLabels(const pages::Runs& pages, const std::vector<uint32_t>& artwork_pages)
    : FigureLabels(regions_of(pages, artwork_pages), article::text_height(pages)) {}

FigureLabels::FigureLabels(std::vector<LabelRegion> regions, float text_height)
    : regions_(std::move(regions)), text_height_(text_height) {}

const LabelRegion* FigureLabels::region_of(uint32_t page, const lines::Line& line) const {
  auto r = std::ranges::find_if(regions_, [&](const LabelRegion& g) { return holds(g, page, line); });
  return r == regions_.end() ? nullptr : &*r;
}

// The nearest line above in the column is body prose that does not end its sentence.
bool FigureLabels::continues_prose_above(std::span<const lines::Line> lines, size_t i) const {
  const lines::Line& l = lines[i];
  for (size_t j = i; j-- > 0;) {
    const lines::Line& above = lines[j];
    if (above.column != l.column) continue;
    const bool body = prose(above) && above.h >= 0.9f * text_height_ && l.y - above.y <= 2 * text_height_;
    return body && !ends_sentence(above.text);
  }
  return false;
}

// One of the next three lines of the column (inside the artwork for a figure) is body prose.
bool FigureLabels::leads_into_prose(std::span<const lines::Line> lines, size_t i, const LabelRegion& region) const {
  const lines::Line& l = lines[i];
  size_t seen = 0;
  for (size_t j = i + 1; j < lines.size() && seen < 3; ++j) {
    const lines::Line& next = lines[j];
    if (next.column != l.column || (!region.table && next.y >= region.bottom)) continue;
    ++seen;
    if (prose(next) && next.h >= 0.9f * text_height_ && !text::caption_start(next.text)) return true;
  }
  return false;
}

bool FigureLabels::label_at(uint32_t page, std::span<const lines::Line> lines, size_t i, bool strict) const {
  const lines::Line& l = lines[i];
  const LabelRegion* region = region_of(page, l);
  if (!region) return false;
  const float th = text_height_;
  // Body-size type inside a figure is not a label.
  if (strict && !region->table && 0.9f * th <= l.h && l.h <= 1.5f * th) return false;
  if (l.h <= 1.2f * th && continues_prose_above(lines, i)) return false;
  return !leads_into_prose(lines, i, *region);
}

bool FigureLabels::is_label_text(const pages::Runs& pages, uint32_t page, std::string_view text) const {
  const std::vector<pdf::TextRun>* runs = pages::runs_on(pages, page);
  if (!runs) return false;
  const std::string k = text::alnum_key(text);
  if (k.empty()) return false;
  std::vector<lines::Line> lines = lines::lines_of_page(page, *runs);
  lines::assign_columns(lines);
  const std::vector<size_t> found = candidates(lines, k);
  return !found.empty() && std::ranges::all_of(found, [&](size_t c) { return label_at(page, lines, c, false); });
}

bool in_table(std::span<const LabelRegion> regions, uint32_t page, const lines::Line& l) {
  return std::ranges::any_of(regions, [&](const LabelRegion& r) { return r.table && holds(r, page, l); });
}

bool em_boilerplate_page(std::span<const lines::Line> lines) {
  static const util::Regex re(
      R"((?im)manuscript number:|\bcover letter\b|authorship form|revision notes|instruction to typesetter|)"
      R"(conflict of interest statement form|disclosure form|your name:|past 36 months|add rows as needed|)"
      R"(order of authors:|opposed reviewers:|suggested reviewers:|response to reviewers|^journal:|^full title:|)"
      R"(^article type:|^take home messages?\s*$|editorial section manager|finalize publishing|^embargo|)"
      R"(^dear (?:dr|prof|mr|ms|mrs)\b|kind regards|click here to (?:view|access|download))");
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += lines[i].text;
  }
  std::vector<std::string> found;
  size_t clicks = 0;
  for (const util::Match& m : re.find_all(joined)) {
    found.emplace_back(m.str(joined));
    clicks += util::to_lower(found.back()).starts_with("click here");
  }
  const size_t k = found.size() - clicks;
  const size_t score = k + (clicks > 0 ? 1 : 0);
  const bool boilerplate = score >= 2 || (k == 1 && clicks == 0 && lines.size() < 25);
  if (boilerplate && diag::enabled("TEXT_DEBUG"))
    diag::raw(fmt::format("  boilerplate page p{}: {}", lines.front().page, util::debug_list(found)));
  return boilerplate;
}

std::vector<types::Section> without_title_page_heads(std::vector<types::Section> sections,
                                                     std::optional<AbstractStart> abstract_start) {
  static const util::Regex body(
      R"((?i)^\s*(?:\d+(?:\.\d+)*\.?\s+)?(introduction|background|(?:materials?|patients?)?\s*(?:and\s+)?methods?|methodology|results?|discussion|conclusions?)\b)");
  if (!abstract_start || abstract_start->first > 3) return sections;
  auto is_head = [&](const types::Section& s) { return !names_the_abstract(s.label) && above(s, *abstract_start); };
  std::vector<std::string> heads;
  bool body_heading = false;
  for (const types::Section& s : sections) {
    if (!is_head(s)) continue;
    heads.push_back(fmt::format("({}, {})", s.page, util::debug_quoted(s.label)));
    body_heading = body_heading || body.test(s.label);
  }
  if (heads.empty() || body_heading) return sections;
  trace::fire("headings.title-page-heads-dropped");
  if (diag::enabled("HEADINGS_DEBUG"))
    diag::raw(fmt::format("  title-page heads above the abstract (p{} {:.3f}): [{}]", abstract_start->first,
                          abstract_start->second, fmt::join(heads, ", ")));
  std::erase_if(sections, is_head);
  return sections;
}

}  // namespace vantorel::native::headings
