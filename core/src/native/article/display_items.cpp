/*
 * Builds the figure and table items of the reading view from caption lines, plates, rotated
 * displays and artwork-only pages. display_items runs one Builder through a fixed order, so later
 * stages can find, refine or replace the items earlier ones made. The order is: captions before
 * the reference page, plates, captions from the reference page on, sideways displays, attachment
 * pages, then figure and table crops. The Builder caches each page's cleaned lines and holds the
 * items, the mention set and the rotated displays that the crop stages skip. At the end orphans
 * are linked, appendix items dropped and the rest ordered.
 */
#include "native/article/display_items.h"

#include <algorithm>
#include <map>
#include <set>

#include "article/display_mentions.h"
#include "native/article/view_measures.h"
#include "native/displays/extents.h"
#include "native/plates.h"
#include "native/text/text.h"
#include "pdf/soft_hyphen.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::article {
namespace {

using lines::Line;
using vantorel::article::DisplayPlacement;
using vantorel::article::TypesettingLog;

// How many lines after a bare label line are searched for its caption text.
constexpr size_t kLabelFollowLines = 12;

const util::Regex& cap_re() {
  // Group 1 is the kind word and group 2 a one- or two-digit number; a trailing panel letter is
  // dropped. Group 3 is an optional separator and group 4 the rest of the line, so "Fig. 3: Flow"
  // gives figure, 3, a separator and "Flow".
  static const util::Regex re(R"((?i)^\s*(fig(?:ure)?|tab(?:le)?)\s*\.?\s*(\d{1,2})[a-z]?(\s*[.:|—–-])?\s*(.*)$)");
  return re;
}

const util::Regex& panel_re() {
  // Panel references such as "a)" or "b–d)" at the start of a label's rest.
  static const util::Regex re(R"(^[A-Za-z](?:\s*[-–,]\s*[A-Za-z])*\s*\))");
  return re;
}

// 1 to 30 written the usual way, so that "IIII" reads as no numeral.
std::string roman_numeral(uint32_t n) {
  // Greedy from the largest value: 14 takes X, then IV from the remaining 4, giving "XIV".
  static constexpr std::pair<uint32_t, const char*> kSymbols[] = {{10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
  std::string out;
  for (const auto& [value, symbol] : kSymbols)
    for (; n >= value; n -= value) out += symbol;
  return out;
}

// Any kind other than "table" is labelled as a figure.
std::string kind_word(std::string_view kind) { return kind == "table" ? "Table" : "Figure"; }
std::string label_of(std::string_view kind, uint32_t number) { return kind_word(kind) + " " + std::to_string(number); }
// A zero or negative height gives aspect 1 instead of a division.
float aspect_of(float w, float h) { return h > 0 ? w / h : 1.0f; }

void set_box(ArticleDisplayItem& d, const Box& b) {
  d.l = b.left;
  d.t = b.top;
  d.w = b.right - b.left;
  d.h = b.bottom - b.top;
  d.aspect = aspect_of(d.w, d.h);
}

Box box_of(const ArticleDisplayItem& d) { return {d.l, d.t, d.l + d.w, d.t + d.h}; }

struct Label {
  std::string kind;
  uint32_t number = 0;
  std::string rest;
  // Whether punctuation such as "." or ":" followed the number.
  bool separator = false;
};

std::optional<Label> cap_label(std::string_view text) {
  const auto m = cap_re().search(text);
  if (!m) return std::nullopt;
  const auto number = util::parse_u32(m->str(text, 2));
  if (!number) return std::nullopt;
  const bool table = util::to_lower(m->str(text, 1)).starts_with("tab");
  return Label{table ? "table" : "figure", *number, std::string(util::trim(m->str(text, 4))), m->has(3)};
}

std::optional<Label> label_of_line(std::string_view text) {
  // Roman table numbers are read only after upper-case "TABLE". The numeral must round-trip
  // through roman_numeral within 1 to 30, so "IIII" or "VX" fall through to the ordinary caption
  // pattern.
  static const util::Regex roman(R"(^\s*TABLE\s+([IVX]{1,5})(\s*[.:|—–-])?\s*(.*)$)");
  if (const auto m = roman.search(text)) {
    const std::string_view numeral = m->str(text, 1);
    const auto v = vantorel::article::roman_value(numeral);
    if (v && *v >= 1 && *v <= 30 && roman_numeral(*v) == numeral)
      return Label{"table", *v, std::string(util::trim(m->str(text, 3))), m->has(2)};
  }
  return cap_label(text);
}

// The rest of a label line opens a caption, not a sentence that mentions the display.
bool caption_rest(const Label& l) {
  if (l.rest.empty() || l.separator || l.rest.starts_with('(')) return true;
  size_t at = 0;
  const char32_t c = util::next_char(l.rest, at);
  // A capital is either an ASCII letter A–Z or an uppercase letter at or above U+00C0.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && util::is_uppercase(c))) return true;
  // A panel letter glued to the caption: "3aFlow chart".
  static const util::Regex panel_then_capital(R"(^\p{Ll}{1,3}\p{Lu})");
  return panel_then_capital.test(util::words(l.rest).front());
}

// The label of a caption line of that kind and number, found by the caption pattern.
bool caption_line_of(const Line& line, std::string_view kind, uint32_t number) {
  if (!text::caption_start(line.text)) return false;
  const auto l = cap_label(line.text);
  // Both text::caption_start and the caption pattern must accept the line, and the kind and number
  // must match.
  return l && l->kind == kind && l->number == number;
}

std::optional<size_t> caption_index(std::span<const Line> lines, std::string_view kind, uint32_t number) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (caption_line_of(lines[i], kind, number)) return i;
  return std::nullopt;
}

// The caption's last line, kept between the label line and the page's last line.
size_t caption_end(const Extent& e, size_t i, size_t count) { return std::clamp(e.caption_end, i, count - 1); }

// The tests are strict, so boxes that only touch at an edge do not overlap.
bool overlaps_x(const Box& a, const Box& b) { return a.left < b.right && b.left < a.right; }
bool overlaps_y(const Box& a, const Box& b) { return a.top < b.bottom && b.top < a.bottom; }
Box join(const Box& a, const Box& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
bool inside(const Box& b, const Box& r) {
  // A tolerance of 0.001 keeps rounding from putting a box outside the region.
  constexpr float e = 0.001f;
  return b.left >= r.left - e && b.top >= r.top - e && b.right <= r.right + e && b.bottom <= r.bottom + e;
}

bool prose_line(const Line& l) {
  // Prose means more than seven words, not cell-like and not a caption start.
  return util::word_count(l.text) > 7 && !text::cell_like(l.text) && !text::caption_start(l.text);
}

// The caption of one figure on its page and what surrounds it.
struct FigureCaption {
  // top and bottom span the caption's lines; window is their horizontal extent widened by 0.05 on
  // each side.
  float top = 0, bottom = 0;
  Box window;
  IndexRange lines;
  // others are the page's other caption blocks, and barriers are the tops of other caption lines,
  // which no crop may reach across.
  std::vector<CaptionBlock> others;
  std::vector<float> barriers;

  bool barrier_between(float a, float b) const {
    return std::ranges::any_of(barriers, [&](float t) { return std::min(a, b) < t && t < std::max(a, b); });
  }
  // A slack of 0.006 lets a box that touches the caption still count as being on that side.
  bool on_side(const Box& b, bool above) const { return above ? b.bottom <= top + 0.006f : b.top >= bottom - 0.006f; }
};

// Picks the nearest box above and the nearest below within the caption's window, with no other
// caption line in between. Below wins if its gap is at most 0.08 and at least 0.01 less than the
// gap above. Otherwise above wins if its gap is at most 0.12, else below. With gaps up 0.05 and
// down 0.03, below wins; with up 0.035 and down 0.03, above wins.
std::optional<Box> seed_box(std::span<const Box> boxes, const FigureCaption& c, bool& above) {
  const Box* up = nullptr;
  const Box* down = nullptr;
  for (const Box& b : boxes) {
    if (!overlaps_x(b, c.window)) continue;
    if (c.on_side(b, true) && !c.barrier_between(b.bottom, c.top) && (!up || b.bottom >= up->bottom)) up = &b;
    if (c.on_side(b, false) && !c.barrier_between(c.bottom, b.top) && (!down || b.top < down->top)) down = &b;
  }
  const float gap_up = up ? c.top - up->bottom : 0, gap_down = down ? down->top - c.bottom : 0;
  const bool down_ok = down && gap_down <= 0.08f, up_ok = up && gap_up <= 0.12f;
  // The comma operator sets the side and then returns the chosen box.
  if (down_ok && (!up || gap_down < gap_up - 0.01f)) return above = false, *down;
  if (up_ok) return above = true, *up;
  if (down_ok) return above = false, *down;
  return std::nullopt;
}

// Whether some prose line has its centre in the gap between the region and the box.
bool prose_between(std::span<const Line> lines, const Box& r, const Box& b) {
  const Box span = join(r, b);
  // When the boxes share columns, the gap is the vertical strip between them across both widths;
  // otherwise it is the horizontal strip between them. Boxes that overlap both ways give an empty
  // gap, so no line is found.
  const Box gap = overlaps_x(r, b) ? Box{span.left, std::min(r.bottom, b.bottom), span.right, std::max(r.top, b.top)}
                                   : Box{std::min(r.right, b.right), span.top, std::max(r.left, b.left), span.bottom};
  return std::ranges::any_of(lines, [&](const Line& l) {
    const float cx = 0.5f * (l.x0 + l.x1), cy = l.y + 0.5f * l.h;
    return prose_line(l) && gap.left < cx && cx < gap.right && gap.top < cy && cy < gap.bottom;
  });
}

// Repeatedly joins boxes on the artwork's side that lie within 0.12 vertically while sharing
// columns, or within 0.2 horizontally while sharing rows. A box is skipped if a caption line or
// prose lies between. Since the region only grows, the loop ends once a full sweep adds nothing.
Box grow(Box region, std::span<const Box> boxes, std::span<const Line> lines, const FigureCaption& c, bool above) {
  for (bool changed = true; changed;) {
    changed = false;
    for (const Box& b : boxes) {
      if (inside(b, region) || !c.on_side(b, above)) continue;
      // Negative when the box and the region already overlap on that axis.
      const float dy = std::max(b.top - region.bottom, region.top - b.bottom);
      const float dx = std::max(b.left - region.right, region.left - b.right);
      const bool near = (overlaps_x(b, region) && dy <= 0.12f) || (overlaps_y(b, region) && dx <= 0.2f);
      const bool barred = above ? c.barrier_between(b.bottom, c.top) : c.barrier_between(c.bottom, b.top);
      if (!near || barred || prose_between(lines, region, b)) continue;
      region = join(region, b);
      changed = true;
    }
  }
  return region;
}

// A line of a paragraph: a prose line starts at its left edge just above or below it.
bool paragraph_line(std::span<const Line> lines, const Line& l) {
  return std::ranges::any_of(lines, [&](const Line& o) {
    const float dy = std::fabs(o.y - l.y);
    // dy > 0 leaves out the line itself and any line on the same row. The neighbour must be within
    // two line heights, with a left edge within 0.02 and at least eight words.
    return dy > 0 && dy <= 2 * std::max(o.h, l.h) && std::fabs(o.x0 - l.x0) <= 0.02f &&
           util::word_count(o.text) >= 8 && !text::cell_like(o.text);
  });
}

// Panel letters, axis labels and legends beside the drawing. A line overlaps the region
// vertically when it lies inside it or straddles its top or bottom edge; every line
// must overlap it or lie within 0.012 of it, and a short line must not end a paragraph,
// so that the prose of the next column and the headings further up stay out.
Box add_labels(Box region, std::span<const Line> lines, const FigureCaption& c, bool above) {
  // The second pass picks up lines that became close only after the first pass grew the region.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < lines.size(); ++k) {
      const Line& l = lines[k];
      const float cy = l.y + 0.5f * l.h, bottom = l.y + l.h;
      // Skips the caption's own lines and lines whose centre falls inside another caption block.
      if (c.lines.contains(k) ||
          std::ranges::any_of(c.others, [&](const CaptionBlock& b) { return b.top <= cy && cy <= b.bottom; }))
        continue;
      const bool crosses = l.y < region.bottom && bottom > region.top;
      const bool close = (bottom <= region.top && region.top - bottom <= 0.012f) ||
                         (l.y >= region.bottom && l.y - region.bottom <= 0.012f);
      if (!crosses && !close) continue;
      // Long non-cell lines count only within the region's width, give or take 0.02, and only as a
      // crossing labels row or a close line. Short lines count unless they belong to a paragraph.
      if (util::word_count(l.text) >= 8 && !text::cell_like(l.text)) {
        const bool within = l.x0 >= region.left - 0.02f && l.x1 <= region.right + 0.02f;
        if (!within || !((labels_row(l.text) && crosses) || close)) continue;
      } else if (paragraph_line(lines, l)) {
        continue;
      }
      // The line must stay on the artwork's side of the caption and within 0.08 of the region
      // horizontally.
      const bool side = above ? bottom <= c.top : l.y >= c.bottom;
      if (side && l.x0 < region.right + 0.08f && l.x1 >= region.left - 0.08f)
        region = join(region, Box{l.x0, l.y, l.x1, bottom});
    }
  }
  return region;
}

// Pads the region by 0.006, clamps it to the page and keeps it off the caption and the nearest
// other caption blocks, with a 0.002 gap. For artwork above, it is bounded by the page top and the
// caption's top.
Box final_crop(const Box& r, const FigureCaption& c, bool above) {
  float upper = above ? 0.0f : c.bottom, lower = above ? c.top : 1.0f;
  for (const CaptionBlock& b : c.others) {
    if (b.bottom <= r.top) upper = std::max(upper, b.bottom);
    if (b.top >= r.bottom) lower = std::min(lower, b.top);
  }
  if (upper > 0) upper += 0.002f;
  if (lower < 1) lower -= 0.002f;
  return {std::max(r.left - 0.006f, 0.0f), std::max(r.top - 0.006f, upper), std::min(r.right + 0.006f, 1.0f),
          std::min(r.bottom + 0.006f, lower)};
}

// The artwork regions recorded for this page in the structure input.
std::vector<Box> page_artwork(const vantorel::structure::StructureInput& input, uint32_t page) {
  std::vector<Box> out;
  for (const auto& [p, art] : input.artwork)
    if (p == page)
      for (const pdf::Box& b : art.regions) out.push_back({b.left, b.top, b.right, b.bottom});
  return out;
}

// A prose row has eight or more words and is not cell-like. A numeric row counts only if it is
// over 1.05 times the first line's height. When a body text height is known, the row must be at
// least 0.92 of it.
bool is_prose_row(const Line& l, const Line& first, float th) {
  return util::word_count(l.text) >= 8 && !text::cell_like(l.text) && (!numeric_row(l.text) || l.h > 1.05f * first.h) &&
         (th <= 0 || l.h >= 0.92f * th);
}

// Index of the last row of a table that runs on at the top of the next page.
size_t last_row(std::span<const Line> next, uint32_t number, float th) {
  for (size_t k = 1; k < next.size(); ++k)
    if (caption_line_of(next[k], "table", number) && continued::re().test(next[k].text)) return k - 1;
  for (size_t k = 1; k < next.size(); ++k) {
    if (text::caption_start(next[k].text)) return k - 1;
    if (k + 1 < next.size() && is_prose_row(next[k], next[0], th) && is_prose_row(next[k + 1], next[0], th))
      return k - 1;
  }
  return next.size() - 1;
}

// Holds the items and the per-page line cache across the stages that display_items calls in order.
class Builder {
 public:
  Builder(const vantorel::structure::StructureInput& input, const pages::Runs& runs, uint32_t reference_page,
          vantorel::article::MentionSet mentioned, TypesettingLog& log)
      : input_(input), runs_(runs), refs_(reference_page), mentioned_(std::move(mentioned)), log_(log),
        th_(text_height(runs)) {}

  bool mentioned(std::string_view kind, uint32_t n) const { return mentioned_.contains({std::string(kind), n}); }

  // Displays before the reference page stay in context; later ones go to the end if mentioned,
  // else are marked unmentioned.
  DisplayPlacement placement(std::string_view kind, uint32_t n, uint32_t page) const {
    if (page < refs_) return DisplayPlacement::in_context;
    return mentioned(kind, n) ? DisplayPlacement::end_of_document : DisplayPlacement::unmentioned;
  }

  ArticleDisplayItem new_item(std::string kind, uint32_t number, uint32_t page) const {
    ArticleDisplayItem d;
    d.placement = placement(kind, number, page);
    d.label = label_of(kind, number);
    d.kind = std::move(kind);
    d.number = number;
    d.page = page;
    d.aspect = 1.0f;
    return d;
  }

  // The pointer is into items_ and is used before any push_back, which may reallocate.
  ArticleDisplayItem* find(std::string_view kind, uint32_t number) {
    const auto it = std::ranges::find_if(items_, [&](const auto& d) { return d.kind == kind && d.number == number; });
    return it == items_.end() ? nullptr : &*it;
  }

  // Lines are cleaned once per page. References stay valid when later pages are added, since
  // std::map never moves its elements.
  const std::vector<Line>& lines(uint32_t page) {
    auto [it, fresh] = lines_.try_emplace(page);
    if (fresh) it->second = clean_lines({page, pages::runs_on(runs_, page)});
    return it->second;
  }
  bool has_runs(uint32_t page) const { return pages::runs_on(runs_, page) != nullptr; }

  void caption_pass(bool after_references);
  void plates();
  void sideways();
  void attachments();
  void figure_crops();
  void table_crops();

  // Moves the items out, leaving the builder's list empty.
  std::vector<ArticleDisplayItem> take() { return std::move(items_); }

 private:
  void caption_line(uint32_t page, std::span<const Line> lines, size_t i);
  void give_page(ArticleDisplayItem& d, const plates::ArtworkPage& r);
  void figure_crop(ArticleDisplayItem& d);
  void table_crop(ArticleDisplayItem& d);

  const vantorel::structure::StructureInput& input_;
  const pages::Runs& runs_;
  uint32_t refs_;
  vantorel::article::MentionSet mentioned_;
  TypesettingLog& log_;
  // The text height taken from the runs, used by the extents and the prose-row test.
  float th_;
  std::map<uint32_t, std::vector<Line>> lines_;
  std::vector<ArticleDisplayItem> items_;
  // Filled by sideways() and read by the crop stages, so sideways must run first.
  std::vector<displays::Rotated> rotated_;
};

void Builder::caption_pass(bool after_references) {
  for (const lines::PageRuns& p : runs_) {
    // false walks pages before the reference page, true walks the rest; pages without runs are
    // skipped.
    if ((p.page < refs_) == after_references || !p.runs) continue;
    const std::vector<Line>& ls = lines(p.page);
    for (size_t i = 0; i < ls.size(); ++i) caption_line(p.page, ls, i);
  }
}

void Builder::caption_line(uint32_t page, std::span<const Line> ls, size_t i) {
  const auto label = label_of_line(ls[i].text);
  if (!label || !caption_rest(*label) || continues_sentence(ls, i)) return;
  // Without a separator, a rest that opens with a panel reference like "a)" is panel text, not a
  // caption.
  if (!label->separator && panel_re().test(label->rest)) return;
  const Extent crop = artwork_extent(ls, i, label->kind == "figure", th_);
  // A bare label takes up to 12 following lines; otherwise the rest is joined with the lines down
  // to the clamped caption end.
  const std::vector<std::string> parts =
      label->rest.empty() ? caption_follow_lines(ls.subspan(i + 1), kLabelFollowLines, cap_re())
                          : caption_lines_to_end(label->rest, ls.subspan(i + 1, caption_end(crop, i, ls.size()) - i));
  std::string joined;
  for (const std::string& s : parts) joined += (joined.empty() ? "" : " ") + s;
  std::string caption = soft_hyphen::heal_joined(joined);

  // An existing empty caption is filled. A caption under four words gives way to a separated one
  // of more than three, and a "continued" caption gives way to one without. Either replacement
  // also moves the item to this page and box.
  if (ArticleDisplayItem* d = find(label->kind, label->number)) {
    if (util::trim(d->caption).empty()) {
      if (!util::trim(caption).empty()) d->caption = std::move(caption);
      return;
    }
    const bool fuller = util::word_count(d->caption) < 4 && label->separator && util::word_count(caption) > 3;
    const bool unmarked = continued::re().test(d->caption) && !continued::re().test(caption);
    if (!fuller && !unmarked) return;
    d->caption = std::move(caption);
    d->page = page;
    set_box(*d, crop.box);
    return;
  }
  ArticleDisplayItem d = new_item(label->kind, label->number, page);
  d.caption = std::move(caption);
  set_box(d, crop.box);
  d.artwork_inferred = true;
  // Only new items before the reference page are counted as in context.
  if (page < refs_) ++log_.items_in_context;
  items_.push_back(std::move(d));
}

void Builder::plates() {
  const auto is_mentioned = [&](std::string_view kind, uint32_t n) { return mentioned(kind, n); };
  for (const plates::Plate& p : plates::find(runs_, refs_, is_mentioned)) {
    // A plate for an existing item changes only its placement.
    if (ArticleDisplayItem* d = find(p.kind, p.number)) {
      d->placement = p.placement;
      continue;
    }
    ArticleDisplayItem d = new_item(p.kind, p.number, p.page);
    d.label = p.label;
    d.caption = p.caption;
    set_box(d, {p.l, p.t, p.l + p.w, p.t + p.h});
    d.placement = p.placement;
    d.artwork_inferred = p.plate_page;
    // Plate pages count as plates and the rest as legend captions.
    ++(p.plate_page ? log_.items_from_plates : log_.legend_captions);
    items_.push_back(std::move(d));
  }
}

void Builder::sideways() {
  rotated_ = displays::rotated(runs_);
  for (const displays::Rotated& r : rotated_) {
    ArticleDisplayItem d = new_item(r.kind, r.number, r.page);
    d.caption = util::trim(cap_re().replace_first(r.text, "$4"));
    set_box(d, {r.left, r.top, r.right, r.bottom});
    d.rotate = 90;
    // A rotated display replaces any item of the same kind and number; only new ones are counted.
    if (ArticleDisplayItem* old = find(r.kind, r.number)) {
      *old = std::move(d);
      continue;
    }
    if (r.page < refs_) ++log_.items_in_context;
    items_.push_back(std::move(d));
  }
}

// The page of its own that holds a figure's artwork, below the artwork area's top.
void Builder::give_page(ArticleDisplayItem& d, const plates::ArtworkPage& r) {
  d.page = r.page;
  // Kept on the page: the table stage and the front end crop page images with it.
  set_box(d, {0.03f, r.top, 0.97f, r.top + std::min(std::max(0.97f - r.top, 0.1f), 1.0f - r.top)});
  d.artwork_inferred = true;
  ++log_.items_from_attachments;
}

// Attachment pages come first and artwork pages only when there are none. With every page
// numbered, each goes to its figure number and creates figures that are missing. When pages are
// attached or some are numbered, they map by order only if counts match and figures run 1..n.
// Unnumbered artwork pages go to figures without artwork only if counts match and every page
// follows the last figure page.
void Builder::attachments() {
  std::vector<plates::ArtworkPage> records = plates::attachment_pages(runs_, refs_);
  const bool attached = !records.empty();
  if (!attached) records = plates::artwork_pages(runs_, refs_, input_.artwork);
  if (records.empty()) return;
  const std::vector<size_t> figures = figures_by_number(items_);
  const auto labelled = [](const plates::ArtworkPage& r) { return r.number.has_value(); };

  if (std::ranges::all_of(records, labelled)) {
    std::map<uint32_t, size_t> chosen;
    for (size_t k = 0; k < records.size(); ++k) {
      const auto [at, fresh] = chosen.try_emplace(*records[k].number, k);
      const auto& held = records[at->second];
      // Under one number, panel "a" or no panel replaces a page held for a later panel: "b" then
      // "a" keeps "a".
      if (!fresh && held.panel && *held.panel != U'a' && (!records[k].panel || *records[k].panel == U'a'))
        at->second = k;
    }
    for (size_t f : figures)
      if (const auto r = chosen.find(items_[f].number); r != chosen.end()) give_page(items_[f], records[r->second]);
    for (const auto& [number, k] : chosen) {
      if (find("figure", number)) continue;
      ArticleDisplayItem d = new_item("figure", number, records[k].page);
      // Created figures are never in context, whatever their page.
      d.placement = mentioned("figure", number) ? DisplayPlacement::end_of_document : DisplayPlacement::unmentioned;
      give_page(d, records[k]);
      items_.push_back(std::move(d));
    }
    return;
  }
  if (attached || std::ranges::any_of(records, labelled)) {
    if (records.size() != figures.size()) return;
    for (size_t k = 0; k < figures.size(); ++k)
      if (items_[figures[k]].number != k + 1) return;
    for (size_t k = 0; k < figures.size(); ++k) give_page(items_[figures[k]], records[k]);
    return;
  }
  const std::vector<size_t> bare = figures_without_artwork(items_, input_.artwork);
  const uint32_t last = last_figure_page(items_).value_or(0);
  if (records.size() != bare.size() || std::ranges::any_of(records, [&](const auto& r) { return r.page <= last; }))
    return;
  for (size_t k = 0; k < bare.size(); ++k) give_page(items_[bare[k]], {records[k].page, {}, {}, records[k].top});
}

void Builder::figure_crops() {
  const std::vector<uint32_t> sideways = rotated_figure_numbers(rotated_);
  for (ArticleDisplayItem& d : items_)
    if (d.kind == "figure" && std::ranges::find(sideways, d.number) == sideways.end() && has_runs(d.page)) figure_crop(d);
}

void Builder::figure_crop(ArticleDisplayItem& d) {
  const std::vector<Line>& ls = lines(d.page);
  const auto i = caption_index(ls, "figure", d.number);
  if (!i) return;
  const size_t end = caption_end(extent(ls, *i, kFigureMode, th_), *i, ls.size());
  FigureCaption c{.top = ls[*i].y, .bottom = ls[end].y + ls[end].h, .window = {}, .lines = {*i, end + 1}, .others = {},
                  .barriers = {}};
  // The window starts inverted so that the min and max over the caption lines set it.
  c.window = {1.0f, c.top, 0.0f, c.bottom};
  for (size_t k = *i; k <= end; ++k) {
    c.window.left = std::min(c.window.left, ls[k].x0 - 0.05f);
    c.window.right = std::max(c.window.right, ls[k].x1 + 0.05f);
  }
  c.others = caption_blocks(ls, c.lines);
  c.barriers = caption_line_tops(ls, c.lines);
  const std::vector<Box> boxes = crop_boxes(page_artwork(input_, d.page), c.top, c.bottom, c.others);
  bool above = true;
  const auto seed = seed_box(boxes, c, above);
  // Without a seed, the box from the caption pass stays.
  if (!seed) return;
  const Box region = add_labels(grow(*seed, boxes, ls, c, above), ls, c, above);
  set_box(d, final_crop(region, c, above));
}

void Builder::table_crops() {
  const std::vector<uint32_t> sideways = rotated_table_numbers(rotated_);
  for (ArticleDisplayItem& d : items_)
    if (d.kind == "table" && std::ranges::find(sideways, d.number) == sideways.end() && has_runs(d.page) && has_runs(d.page + 1))
      table_crop(d);
}

void Builder::table_crop(ArticleDisplayItem& d) {
  const std::vector<Line>& ls = lines(d.page);
  const auto i = caption_index(ls, "table", d.number);
  if (!i) return;
  const Line& cap = ls[*i];
  const size_t end = caption_end(artwork_extent(ls, *i, false, th_), *i, ls.size());
  const Box crop = box_of(d);
  for (const Box& b : page_artwork(input_, d.page)) {
    // The box must start between 0.03 above and 0.005 below the caption's top. It must not start
    // more than 0.02 right of the caption's left edge, and must reach more than 0.02 past the
    // current crop's bottom.
    if (b.top < cap.y - 0.03f || b.top > cap.y + 0.005f || b.left > cap.x0 + 0.02f || b.bottom <= crop.bottom + 0.02f)
      continue;
    // A caption starting after this one and above the box's bottom means the box belongs to
    // another display.
    if (std::any_of(ls.begin() + static_cast<ptrdiff_t>(end) + 1, ls.end(),
                    [&](const Line& l) { return text::caption_start(l.text) && l.y < b.bottom; }))
      continue;
    // Widens the crop and extends it to the box's bottom only when the crop starts at or below the
    // caption's top; the first matching box ends the search either way.
    if (crop.top >= cap.y)
      set_box(d, {std::min(crop.left, b.left), crop.top, std::max(crop.right, b.right), std::min(b.bottom + 0.002f, 1.0f)});
    return;
  }
  const std::vector<Line>& next = lines(d.page + 1);
  // A run-on needs the caption below 0.8, the next page's first line within 0.15 of the top and
  // not a caption, and nothing after the caption above 0.95.
  if (cap.y <= 0.8f || next.empty() || next[0].y > 0.15f || text::caption_start(next[0].text)) return;
  if (std::any_of(ls.begin() + static_cast<ptrdiff_t>(end) + 1, ls.end(), [](const Line& l) { return l.y <= 0.95f; }))
    return;
  const std::vector<Line> held = lines_in_item_span(ls, d);
  const auto inside_crop = [&](const Line& l) {
    const float cx = 0.5f * (l.x0 + l.x1);
    return d.l <= cx && cx <= d.l + d.w;
  };
  const auto rows = std::ranges::count_if(held, [&](const Line& l) { return inside_crop(l) && numeric_row(l.text); });
  // The crop is thin if it is under 0.06 high, centres no held line, or holds fewer than two
  // numeric rows.
  const bool thin = d.h < 0.06f || std::ranges::none_of(held, inside_crop) || rows < 2;
  if (!thin) return;
  const size_t last = last_row(next, d.number, th_);
  // Rows spanning less than 0.1 of the page are not worth moving to.
  if (next[last].y + next[last].h - next[0].y < 0.1f) return;
  Box rows_box{1.0f, next[0].y, 0.0f, next[last].y + next[last].h};
  for (size_t k = 0; k <= last; ++k) {
    rows_box.left = std::min(rows_box.left, next[k].x0);
    rows_box.right = std::max(rows_box.right, next[k].x1);
  }
  // The item moves to the next page, boxed around rows 0 through last.
  d.page += 1;
  set_box(d, rows_box);
}

}  // namespace

std::vector<ArticleDisplayItem> display_items(const vantorel::structure::StructureInput& input,
                                              const pages::Texts& texts, const pages::Runs& runs,
                                              uint32_t reference_page, TypesettingLog& log) {
  // Mentions are read from the page texts relative to the reference page.
  Builder b(input, runs, reference_page, vantorel::article::display_mention_pages(texts, reference_page), log);
  b.caption_pass(false);
  b.plates();
  b.caption_pass(true);
  b.sideways();
  b.attachments();
  b.figure_crops();
  b.table_crops();
  std::vector<ArticleDisplayItem> items = b.take();
  vantorel::article::link_orphans(items, texts);
  return display_item_order(drop_appendix_items(items, input.captions.appendix));
}

}  // namespace vantorel::native::article
