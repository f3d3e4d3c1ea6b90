/*
 * Measures and filters shared by the reading view. They cover page lines cleaned of furniture,
 * line pitches, gaps and column bounds, the dominant left edge of wide lines, sections from
 * located headings, and abstract repeats to drop. They also cover figure and display-item
 * selection and order, and the caption blocks and artwork crops of a page. Positions are page
 * fractions with tops growing downwards. Most functions take spans and return new vectors, and
 * caption_blocks gives crop_boxes the other captions a crop must keep clear of.
 */
#include "native/article/view_measures.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "native/furniture.h"
#include "native/lines/columns.h"
#include "native/text/text.h"
#include "util/floats.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::native::article {
namespace {

using lines::Line;

// A line with at least eight words counts as prose.
constexpr size_t kProseWords = 8;  // "more than seven words"
// Paragraph ends are compared with the abstract as eight-word phrases.
constexpr size_t kPhraseWords = 8;

bool prose(const Line& line) { return util::word_count(line.text) >= kProseWords; }

size_t prose_count(std::span<const Line> lines) {
  return static_cast<size_t>(std::ranges::count_if(lines, prose));
}

template <class Keep>
std::vector<Line> lines_where(std::span<const Line> lines, Keep keep) {
  std::vector<Line> out;
  for (const Line& line : lines)
    if (keep(line)) out.push_back(line);
  return out;
}

// Keeps only items of kind "figure"; the stable sort on number keeps input order among equal
// numbers.
std::vector<size_t> figures_where(std::span<const ArticleDisplayItem> items, auto keep) {
  std::vector<size_t> out;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].kind == "figure" && keep(items[i])) out.push_back(i);
  std::ranges::stable_sort(out, {}, [&](size_t i) { return items[i].number; });
  return out;
}

std::vector<uint32_t> rotated_numbers(std::span<const displays::Rotated> rotated, std::string_view kind) {
  std::vector<uint32_t> out;
  for (const displays::Rotated& r : rotated)
    if (r.kind == kind) out.push_back(r.number);
  return out;
}

// The words joined by single spaces, with one space before and after.
std::string padded_phrase(std::span<const std::string> words) {
  // The padding makes containment whole-word, so " a b " cannot match inside " xa b ".
  std::string out = " ";
  for (size_t i = 0; i < words.size(); ++i) out += (i ? " " : "") + words[i];
  return out + " ";
}

// Whether line `next` carries on the caption block opened by `open` after line `prev`.
bool extends_caption(const Line& open, const Line& prev, const Line& next) {
  // The block carries on when the next line lies above 0 and at most 0.025 below the previous one,
  // in the opening line's column, within 12% of its height, and opens no caption itself.
  const float dy = next.y - prev.y;
  return dy > 0 && dy <= 0.025f && next.column == open.column && std::fabs(next.h - open.h) <= 0.12f * open.h &&
         !text::caption_start(next.text);
}

bool in_margin(const Box& b) {
  // Boxes lying wholly above 0.045 or wholly below 0.955 are margin, and so are boxes under 0.05
  // tall that start below 0.92 or end above 0.08. Example: a box from 0.93 to 0.96 passes the
  // first test but is margin by the second.
  if (!(b.top < 0.955f && b.bottom > 0.045f)) return true;
  return b.bottom - b.top < 0.05f && (b.top > 0.92f || b.bottom < 0.08f);
}

bool touches(float top, float bottom, const CaptionBlock& block) {
  // A box touches a block when it starts within 0.03 of the block's bottom or ends 0 to 0.06 above
  // the block's top.
  const float below = block.top - bottom;
  return std::fabs(top - block.bottom) <= 0.03f || (below >= 0 && below <= 0.06f);
}

}  // namespace

std::vector<PageLines> view_page_lines(const pages::Runs& pages, uint32_t last_page,
                                       vantorel::article::TypesettingLog& log) {
  std::vector<PageLines> out;
  for (const lines::PageRuns& p : pages) {
    // Pages after last_page are skipped. Pages without runs stay as empty entries, so every page
    // up to last_page keeps its place.
    if (p.page > last_page) continue;
    std::vector<Line> lines = p.runs ? lines::lines_of_page(p.page, *p.runs) : std::vector<Line>{};
    // Columns are assigned before furniture is dropped, so furniture lines still take part in the
    // column split.
    lines::assign_columns(lines);
    // A page counts as columned when any line is in column 1.
    if (std::ranges::any_of(lines, [](const Line& l) { return l.column == 1; })) ++log.columned_pages;
    const size_t before = lines.size();
    furniture::drop_furniture_lines(lines);
    log.furniture_lines += static_cast<uint32_t>(before - lines.size());
    out.push_back({p.page, std::move(lines)});
  }
  return out;
}

std::vector<std::vector<Line>> running_line_input(std::span<const PageLines> pages) {
  std::vector<std::vector<Line>> out;
  out.reserve(pages.size());
  for (const PageLines& p : pages) out.push_back(p.lines);
  return out;
}

std::vector<Line> drop_running_lines(std::span<const Line> lines, std::span<const std::string> running_keys) {
  const std::set<std::string_view> keys(running_keys.begin(), running_keys.end());
  // A line is dropped when its letter key equals any running key.
  return lines_where(lines, [&](const Line& l) { return !keys.contains(text::letter_key(l.text)); });
}

std::vector<float> long_line_heights(const pages::Runs& pages) {
  std::vector<float> heights;
  for (const lines::PageRuns& p : pages) {
    if (!p.runs) continue;
    // Read from the raw runs, without column assignment or furniture removal.
    for (const Line& line : lines::lines_of_page(p.page, *p.runs))
      if (prose(line)) heights.push_back(line.h);
  }
  return heights;
}

std::vector<float> page_pitches(std::span<const PageLines> pages) {
  std::vector<float> out;
  // Only pages with more than three prose lines give a pitch.
  for (const PageLines& p : pages)
    if (prose_count(p.lines) > 3) out.push_back(pitch_of(p.lines));
  return out;
}

std::vector<Line> prose_lines(std::span<const Line> lines) { return lines_where(lines, prose); }

std::vector<float> line_gaps(std::span<const Line> lines) {
  std::vector<float> gaps;
  for (size_t k = 1; k < lines.size(); ++k) {
    const float gap = lines[k].y - lines[k - 1].y;
    // Gaps of 0.004 or less, which include same-line and reversed pairs, are left out, and so are
    // gaps of 0.06 or more.
    if (gap > 0.004f && gap < 0.06f) gaps.push_back(gap);
  }
  return gaps;
}

std::pair<float, float> column_bounds(std::span<const Line> lines, uint8_t column) {
  std::vector<float> lefts, rights;
  for (const Line& l : lines) {
    if (l.column != column) continue;
    lefts.push_back(l.x0);
    rights.push_back(l.x1);
  }
  if (lefts.empty()) return {0.0f, 1.0f};
  util::sort_total(lefts);
  util::sort_total(rights);
  const size_t n = lefts.size();
  // Takes the tenth-percentile left and the ninetieth-percentile right by index: with ten lines
  // these are lefts[1] and rights[9], and with one line both come from that line.
  return {lefts[n / 10], rights[9 * n / 10]};
}

std::vector<Line> wide_lines(std::span<const Line> lines) {
  // Keeps lines wider than 0.6 of the page.
  return lines_where(lines, [](const Line& l) { return l.x1 - l.x0 > 0.6f; });
}

std::map<int32_t, uint32_t> left_edge_counts(std::span<const Line> lines) {
  std::map<int32_t, uint32_t> counts;
  // Buckets are 1/200 page width; sat_i32 converts the scaled edge to a bucket index.
  for (const Line& l : wide_lines(lines)) ++counts[util::sat_i32(l.x0 * 200.0f)];
  return counts;
}

std::optional<int32_t> dominant_left_edge(const std::map<int32_t, uint32_t>& counts) {
  std::optional<int32_t> best;
  uint32_t best_count = 0;
  for (const auto& [bucket, count] : counts)
    if (!best || count >= best_count) {
      best = bucket;
      best_count = count;
    }
  return best;
}

std::vector<LocatedHead> located_heads(std::span<const types::Section> headings, const HeadLocator& locate) {
  std::vector<LocatedHead> out;
  for (const types::Section& s : headings)
    if (auto head = locate(s)) out.push_back(std::move(*head));
  return out;
}

std::vector<ArticleSection> sections_from_heads(std::span<const LocatedHead> heads) {
  std::vector<ArticleSection> out;
  out.reserve(heads.size());
  // Section i is made for head i with no paragraphs, the pairing that text_flow's FlowInput relies
  // on.
  for (const LocatedHead& h : heads) out.push_back({.head = h.head, .enumeration = {}, .paragraphs = {}});
  return out;
}

bool abstract_or_summary_head(std::string_view head) {
  if (text::is_abstract_heading(head)) return true;
  std::string_view h = util::trim(head);
  while (h.ends_with(':')) h.remove_suffix(1);
  return util::equal_ascii_ci(h, "summary");
}

bool keep_section(const ArticleSection& section) {
  // Only empty abstract or summary sections are dropped; other empty sections remain.
  return !section.paragraphs.empty() || !abstract_or_summary_head(section.head);
}

std::vector<std::string> paragraph_words(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view w : util::words(text))
    if (std::string key = text::alnum_key(w); !key.empty()) out.push_back(std::move(key));
  return out;
}

std::string abstract_key(std::string_view abstract_text) {
  return padded_phrase(paragraph_words(abstract_text));
}

std::vector<std::string> drop_abstract_paragraphs(std::span<const std::string> paragraphs,
                                                  std::string_view abstract_key) {
  std::vector<std::string> out;
  for (const std::string& p : paragraphs) {
    const std::vector<std::string> words = paragraph_words(p);
    // A paragraph is a repeat when it has at least eight words and both its first and last eight
    // appear as whole-word phrases in the abstract key. Shorter paragraphs are always kept, and a
    // 20-word paragraph whose last eight words do not appear in the abstract is kept too.
    const bool repeats = words.size() >= kPhraseWords &&
                         abstract_key.contains(padded_phrase(std::span(words).first(kPhraseWords))) &&
                         abstract_key.contains(padded_phrase(std::span(words).last(kPhraseWords)));
    if (!repeats) out.push_back(p);
  }
  return out;
}

std::vector<size_t> figures_by_number(std::span<const ArticleDisplayItem> items) {
  return figures_where(items, [](const ArticleDisplayItem&) { return true; });
}

std::vector<size_t> figures_without_artwork(std::span<const ArticleDisplayItem> items,
                                            std::span<const std::pair<uint32_t, pdf::Artwork>> artwork) {
  std::set<uint32_t> pages;
  for (const auto& [page, art] : artwork)
    if (pdf::carries_artwork(art)) pages.insert(page);
  return figures_where(items, [&](const ArticleDisplayItem& d) { return !pages.contains(d.page); });
}

std::optional<uint32_t> last_figure_page(std::span<const ArticleDisplayItem> items) {
  std::optional<uint32_t> last;
  for (const ArticleDisplayItem& d : items)
    if (d.kind == "figure") last = std::max(last.value_or(d.page), d.page);
  return last;
}

std::vector<uint32_t> rotated_figure_numbers(std::span<const displays::Rotated> rotated) {
  return rotated_numbers(rotated, "figure");
}

std::vector<uint32_t> rotated_table_numbers(std::span<const displays::Rotated> rotated) {
  return rotated_numbers(rotated, "table");
}

std::vector<ArticleDisplayItem> drop_appendix_items(std::span<const ArticleDisplayItem> items,
                                                    std::span<const displays::AppendixItem> appendix) {
  std::vector<ArticleDisplayItem> out;
  for (const ArticleDisplayItem& d : items)
    if (std::ranges::none_of(appendix, [&](const auto& a) { return a.kind == d.kind && a.number == d.number; }))
      out.push_back(d);
  return out;
}

std::vector<ArticleDisplayItem> display_item_order(std::span<const ArticleDisplayItem> items) {
  std::vector<ArticleDisplayItem> out(items.begin(), items.end());
  // Kinds sort as strings, so "figure" comes before "table", then by number, stable among ties.
  std::ranges::stable_sort(out, {}, [](const ArticleDisplayItem& d) { return std::tie(d.kind, d.number); });
  return out;
}

std::vector<CaptionBlock> caption_blocks(std::span<const Line> lines, IndexRange skip) {
  std::vector<CaptionBlock> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Skipped indices cannot open a block, but a block may extend over them.
    if (skip.contains(i) || !text::caption_start(lines[i].text)) continue;
    size_t last = i;
    while (last + 1 < lines.size() && extends_caption(lines[i], lines[last], lines[last + 1])) ++last;
    // A block spans from its first line's top to the bottom of its last line.
    out.push_back({lines[i].y, lines[last].y + lines[last].h});
    // Continues after the block's last line, so lines already in a block open no further block.
    i = last;
  }
  return out;
}

std::vector<float> caption_line_tops(std::span<const Line> lines, IndexRange skip) {
  std::vector<float> out;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!skip.contains(i) && text::caption_start(lines[i].text)) out.push_back(lines[i].y);
  return out;
}

// Example: a box from 0.10 to 0.60, with this caption at 0.50–0.55 and another at 0.05–0.12,
// becomes the crop 0.124 to 0.496. It touches both captions, so it is kept.
std::vector<Box> crop_boxes(std::span<const Box> artwork, float caption_top, float caption_bottom,
                            std::span<const CaptionBlock> other_captions) {
  const float ct = caption_top, cb = caption_bottom;
  std::vector<Box> out;
  for (const Box& box : artwork) {
    if (in_margin(box)) continue;
    float t = box.top;
    // A box starting more than 0.02 above this caption's top and reaching below it is cut 0.004
    // above the caption.
    float e = t < ct - 0.02f && box.bottom > ct ? ct - 0.004f : box.bottom;
    for (const CaptionBlock& c : other_captions) {
      // Another caption that ends inside the box, above this caption, pushes the top below it. One
      // that starts inside the box, below this caption, cuts the bottom above it.
      if (t < c.bottom && c.bottom <= ct && c.bottom < e) t = c.bottom + 0.004f;
      if (t < c.top && c.top >= cb && c.top < e) e = c.top - 0.004f;
    }
    // Crops under 0.03 tall are dropped.
    if (e - t < 0.03f) continue;
    const bool near_other = std::ranges::any_of(other_captions, [&](const CaptionBlock& c) { return touches(t, e, c); });
    // A crop that touches another caption but not this one is dropped.
    if (near_other && !touches(t, e, CaptionBlock{ct, cb})) continue;
    out.push_back({box.left, t, box.right, e});
  }
  return out;
}

std::vector<Line> lines_in_item_span(std::span<const Line> lines, const ArticleDisplayItem& item) {
  return lines_where(lines, [&](const Line& l) {
    // A line belongs when its vertical centre lies between the item's top and top plus height,
    // ends included.
    const float centre = l.y + 0.5f * l.h;
    return item.t <= centre && centre <= item.t + item.h;
  });
}

std::vector<std::string> caption_follow_lines(std::span<const Line> after, size_t max_count,
                                              const util::Regex& caption_re) {
  std::vector<std::string> out;
  for (const Line& l : after.first(std::min(max_count, after.size()))) {
    const std::string_view t = util::trim(l.text);
    // Stops at the first empty, cell-like or caption-matching line, or after max_count lines.
    if (t.empty() || text::cell_like(l.text) || caption_re.test(l.text)) break;
    out.emplace_back(t);
  }
  return out;
}

std::vector<std::string> caption_lines_to_end(std::optional<std::string> first, std::span<const Line> after) {
  std::vector<std::string> out;
  if (first) out.push_back(std::move(*first));
  // Every following line is kept, trimmed, without any stop test.
  for (const Line& l : after) out.emplace_back(util::trim(l.text));
  return out;
}

std::vector<float> prose_line_heights(std::span<const Line> lines) {
  std::vector<float> out;
  for (const Line& l : lines)
    if (prose(l) && !text::cell_like(l.text)) out.push_back(l.h);
  return out;
}

std::vector<float> group_line_gaps(std::span<const Line> lines, std::span<const size_t> group) {
  std::vector<float> out;
  for (size_t k = 1; k < group.size(); ++k) {
    const float d = lines[group[k]].y - lines[group[k - 1]].y;
    // group holds indices into lines; gaps of 0.004 or less between consecutive members are left
    // out.
    if (d > 0.004f) out.push_back(d);
  }
  return out;
}

namespace continued {
const util::Regex& re() {
  // Case-insensitive. It matches a parenthesised "continu…", "contd" or "cont'd" with an optional
  // dot, or the word "continued" on its own.
  static const util::Regex r(R"((?i)\(\s*cont(?:inu\w*|'?d)\.?\s*\)|\bcontinued\b)");
  return r;
}
}  // namespace continued

}  // namespace vantorel::native::article
