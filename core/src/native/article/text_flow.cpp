/*
 * Turns the page lines of the reading view into section paragraphs in one pass. text_flow builds a
 * Flow, and its run reads the pages in order, line by line through read_line. Reading stops at the
 * end of the body, at a back-matter line or at a second abstract. For each page it recomputes the
 * line pitch, the column bounds and any wide band, and these set the margins used to decide
 * paragraph breaks. Flow carries state from one line to the next: whether the body has started,
 * the current section, the previous line's top and right edge, caption mode and the paragraph
 * being built. flush moves that paragraph into the current section or into the pre-section list,
 * and PlaceSet answers exact position lookups for the set-aside and prose sets.
 */
#include "native/article/text_flow.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "native/headings/headings.h"
#include "native/measures.h"
#include "native/text/text.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::native::article {
namespace {

using lines::Line;
using vantorel::article::ArticleSection;
using vantorel::article::TypesettingLog;

// Two tops count as the same line only within this tolerance. Heads, continuations and PlaceSet
// all match lines by their measured tops, so only rounding-level differences pass.
constexpr float kSameTop = 0.000001f;
constexpr float kIndent = 0.012f, kIndentMax = 0.08f, kShortBy = 0.08f;
// Example: with a pitch of 0.02, a gap above 0.027 starts a new paragraph.
constexpr float kBreakGap = 1.35f;  // times the page pitch

bool same_top(float a, float b) { return std::fabs(a - b) < kSameTop; }

// Trailing whitespace is trimmed first, so "end.  " counts as ending in '.'; an empty or all-space
// text never matches.
bool ends_with_any(std::string_view text, std::string_view chars) {
  const std::string_view t = util::trim_end(text);
  return !t.empty() && chars.find(t.back()) != std::string_view::npos;
}

bool ends_sentence(std::string_view text) { return ends_with_any(text, ".?!"); }

// The page's text column: (left, right) from the tenth and ninetieth percentile edges.
struct Columns {
  std::vector<std::pair<float, float>> bounds;
  // A column index with no entry falls back to the full page width, (0, 1).
  std::pair<float, float> of(uint8_t column) const {
    return column < bounds.size() ? bounds[column] : std::pair{0.0f, 1.0f};
  }
};

// Bounds are computed for every index up to the highest column seen, so a column with no lines in
// between gets column_bounds' (0, 1).
Columns columns_of(std::span<const Line> lines) {
  uint8_t highest = 0;
  for (const Line& l : lines) highest = std::max(highest, l.column);
  Columns out;
  for (uint8_t c = 0; c <= highest; ++c) out.bounds.push_back(column_bounds(lines, c));
  return out;
}

// Lines set across both columns (an abstract or a wide table note on a two-column page).
struct WideBand {
  float left = 0, right = 1, top = 0, bottom = 0;
  bool holds(float y) const { return top <= y && y <= bottom; }
};

// A band is sought only on pages with at least six narrow lines of more than five words and more
// than two wide lines. Its left edge is the most common left-edge bucket of the wide lines (1/200
// page width each), and its right edge is their ninetieth-percentile right edge. Vertically it
// runs from 0.01 above the first wide top to 0.02 below the last; tops of 0.10, 0.12 and 0.14 give
// a band from 0.09 to 0.16.
std::optional<WideBand> wide_band_of(std::span<const Line> lines) {
  const auto narrow_prose = std::ranges::count_if(
      lines, [](const Line& l) { return l.x1 - l.x0 < 0.5f && util::word_count(l.text) > 5; });
  if (narrow_prose < 6) return std::nullopt;
  const std::vector<Line> wide = wide_lines(lines);
  if (wide.size() <= 2) return std::nullopt;
  const auto bucket = dominant_left_edge(left_edge_counts(lines));
  std::vector<float> rights, tops;
  for (const Line& l : wide) {
    rights.push_back(l.x1);
    tops.push_back(l.y);
  }
  util::sort_total(rights);
  return WideBand{.left = static_cast<float>(bucket.value_or(0)) / 200.0f,
                  .right = rights[9 * rights.size() / 10],
                  .top = util::nan_min(tops).value_or(0.0f) - 0.01f,
                  .bottom = util::nan_max(tops).value_or(0.0f) + 0.02f};
}

// Reads lines strictly in order, and its members carry the state that links each line to the one
// before it. read_line must therefore see the lines of a page in page order.
class Flow {
 public:
  Flow(const FlowInput& in, std::vector<ArticleSection>& sections, TypesettingLog& log)
      : in_(in), sections_(sections), log_(log) {
    // With no located heading but a known abstract text, nothing else could start the body, so
    // reading starts at once.
    started_ = in.heads.empty() && !util::trim(in.abstract_text).empty();
  }

  FlowResult run() {
    for (const PageLines& p : in_.pages) {
      if (ended_) break;
      read_page(p);
    }
    // The last open paragraph is flushed even when reading stopped early, so text read before the
    // end is kept.
    flush();
    return std::move(result_);
  }

 private:
  // Per page.
  struct Page {
    float pitch = 0.02f;
    Columns columns;
    std::optional<WideBand> wide;
  };

  void read_page(const PageLines& p) {
    // Boilerplate pages are skipped whole, which leaves the previous page's measures and line
    // state in place.
    if (headings::em_boilerplate_page(p.lines)) {
      ++log_.boilerplate_pages;
      return;
    }
    // The pitch, column bounds and wide band used for break decisions come only from this page's
    // lines.
    page_ = Page{.pitch = pitch_of(p.lines), .columns = columns_of(p.lines), .wide = wide_band_of(p.lines)};
    // Reset so that a short last line on the previous page cannot make this page's first line a
    // new paragraph.
    lines_in_paragraph_ = false;
    // A caption never runs on over a page without text (one a sideways display fills).
    if (p.lines.empty()) caption_mode_ = false;
    // On the end page, the first line at or below the reference entry's top that reaches right of
    // its left edge stops the loop, so lines listed after it on that page are not read.
    for (size_t i = 0; i < p.lines.size() && !ended_; ++i) {
      const Line& line = p.lines[i];
      // A column wholly left of the first reference entry still belongs to the body,
      // also below the entry's top.
      if (p.page == in_.end.page && line.y >= in_.end.top && line.x1 > in_.end_left) break;
      read_line(p.lines, i);
    }
  }

  void read_line(std::span<const Line> lines, size_t i) {
    const Line& line = lines[i];
    std::string t(util::trim(line.text));
    // starts_body returns true only for a heading line. Every other line before the start is
    // dropped, including the abstract's last line, which only sets started_.
    if (!started_ && !starts_body(line, t)) return;
    if (ends_article(line, t)) return;
    // Later lines of wrapped headings are dropped without touching the previous top, so the next
    // line's gap is still measured from the line above them.
    if (std::ranges::any_of(in_.continuations,
                            [&](const pages::PageTop& m) { return m.page == line.page && same_top(m.top, line.y); }))
      return;
    if (auto head = head_at(line)) {
      open_section(*head, line, t);
      return;
    }
    // The first line read has no previous top and counts as a gap of 0, which can never break by
    // gap.
    const float gap = prev_top_ ? line.y - *prev_top_ : 0.0f;
    // Caption state is updated before the line is classified. A line that opens a caption is
    // therefore itself kept out of the text, and the line that closes one goes into the text.
    follow_caption(lines, i, t, gap);
    const bool cell = text::cell_like(t);
    // Table cells leave the sentence flag as it was, so a caption's end is judged on its last
    // non-cell line.
    if (!cell) prev_ended_sentence_ = ends_sentence(t);

    const bool on_prose = in_.prose && in_.prose->contains(line.page, line.y, line.x0);
    const bool in_wide = page_.wide && page_.wide->holds(line.y);
    // Lines inside the page's wide band measure their indent against the band; all others measure
    // against their own column.
    const auto [m, r] = in_wide ? std::pair{page_.wide->left, page_.wide->right} : page_.columns.of(line.column);
    const bool indented = m + kIndent < line.x0 && line.x0 < m + kIndentMax;
    const bool short_above = line.x0 <= m + kIndent && lines_in_paragraph_ && prev_right_ < r - kShortBy;
    // On lines listed as prose, a break also needs the paragraph so far to end a sentence, so a
    // gap inside a sentence does not split it.
    const bool base = on_prose ? ends_sentence(paragraph_) : true;
    // Example: with m = 0.1, a line at x0 = 0.13 is indented (0.112 < 0.13 < 0.18) and starts a
    // new paragraph, while one at 0.2 does not count as indented.
    const bool breaks = base && (gap > kBreakGap * page_.pitch || indented ||
                                 (short_above && ends_with_any(paragraph_, ".!?:")));
    // Set before the caption check, so caption and cell lines also become the right edge seen by
    // the next line.
    prev_right_ = line.x1;
    const bool aside = in_.set_aside && in_.set_aside->contains(line.page, line.y, line.x0);
    if (in_.debug_page == line.page)
      diag::raw(fmt::format(
          "  p{} t={:.3f} l={:.3f} gap={:.3f} pitch={:.3f} cap={} cell={} para={} wide={} m={:.3f} r={:.3f} ind={} short={} "
          "aside={} prose={} | {}",
          line.page, line.y, line.x0, gap, page_.pitch, caption_mode_, cell, breaks, in_wide, m, r, indented,
          short_above, aside, on_prose, util::first_chars(t, 50)));

    // Captions and cells stay out of the text, but still count as the line above the
    // next one: they set the previous top, right edge and "a line on this page", add no
    // words and leave the hyphen flag as it was.
    if (caption_mode_ || (cell && !on_prose) || aside) {
      // An aside line outside caption mode is counted as a cell line.
      ++(caption_mode_ ? log_.caption_lines : log_.cell_lines);
      prev_top_ = line.y;
      lines_in_paragraph_ = true;
      return;
    }
    prev_top_ = line.y;
    // The break flushes before the join, so this line opens the next paragraph.
    if (breaks) flush();
    join(t);
    close_abstract(t);
    body_words_ += util::word_count(t);
    lines_in_paragraph_ = true;
    // Checked on the untrimmed text, where the marker sits at the very end; join uses this flag
    // for the next line.
    prev_hyphen_marker_ = line.text.ends_with('\x02');
  }

  // Before the body starts: the abstract's opening words arm the start, a located
  // heading starts it, and the abstract's last line starts it after itself.
  bool starts_body(const Line& line, std::string_view t) {
    // Only arms the start. This line and later ones are still skipped until the abstract's end or
    // a heading.
    if (!in_.abstract_head_words.empty() && util::to_lower(t).starts_with(in_.abstract_head_words))
      abstract_seen_ = true;
    if (head_at(line)) {
      started_ = true;
      return true;
    }
    // The line that matches the abstract's end is not returned as body, so the body begins on the
    // next line.
    if (abstract_seen_ && text::abstract_ends_here(in_.abstract_text, t)) started_ = true;
    return false;
  }

  bool ends_article(const Line& line, std::string_view t) {
    // Compared as (page, top) pairs, so a later page wins before tops are compared.
    const bool after_last_head = std::pair(line.page, line.y) > std::pair(in_.last_body_heading.page,
                                                                          in_.last_body_heading.top);
    // Back matter ends the article only after at least 200 body words and past the last body
    // heading, so an early line that reads like back matter stays in.
    const bool back_matter = body_words_ >= 200 && after_last_head && text::ends_article(t);
    const bool second_abstract =
        in_.late_abstract_bound && line.page > *in_.late_abstract_bound && util::equal_ascii_ci(t, "abstract");
    if (!back_matter && !second_abstract) return false;
    ended_ = true;
    if (in_.debug_page)
      diag::raw(fmt::format("  article ended at p{} t={:.3f} by {}", line.page, line.y,
                            util::debug_quoted(util::first_chars(t, 60))));
    return true;
  }

  // A linear scan that returns the first head at the line's page and top; heads are matched by
  // position, not by text.
  std::optional<size_t> head_at(const Line& line) const {
    for (size_t i = 0; i < in_.heads.size(); ++i)
      if (in_.heads[i].page == line.page && same_top(in_.heads[i].top, line.y)) return i;
    return std::nullopt;
  }

  void open_section(size_t head, const Line& line, std::string_view t) {
    if (in_.debug_page)
      diag::raw(fmt::format("  heading matched p{} t={:.3f} {} (started={})", line.page, line.y,
                            util::debug_quoted(util::first_chars(t, 50)), started_));
    // Flushed first so the open paragraph stays in the previous section; the heading text itself
    // never enters a paragraph.
    flush();
    section_ = head;
    caption_mode_ = false;
    lines_in_paragraph_ = false;
    // The next line's gap is measured from the heading.
    prev_top_ = line.y;
  }

  // Opens, continues or closes a caption; a caption ends at a wide gap, or at an
  // indented or flush line after a finished sentence that is no table cell.
  void follow_caption(std::span<const Line> lines, size_t i, std::string_view t, float gap) {
    // A caption-opening line that continues a sentence opens nothing. A label-only opener turns
    // caption mode off instead of on.
    if (text::caption_open::re().test(t) && !continues_sentence(lines, i)) {
      caption_mode_ = !text::label_only::re().test(t);
      caption_pitch_.reset();
      return;
    }
    if (!caption_mode_) return;
    const Line& line = lines[i];
    // Until a caption pitch is known, the limit is 1.5 times the smaller of the page and document
    // pitch; after that it is 1.6 times the caption's own pitch. Pitches of 0.02 and 0.018 give
    // 0.027, and a caption pitch of 0.015 gives 0.024.
    const float limit = caption_pitch_ ? 1.6f * *caption_pitch_ : 1.5f * std::min(page_.pitch, in_.document_pitch);
    const bool cell = text::cell_like(t);
    const float left = page_.columns.of(line.column).first;
    const bool indented = line.x0 > left + kIndent;
    bool closes = gap > limit;
    // A gap or indent that would break a paragraph ends the caption only after a finished
    // sentence, and only for a non-cell line that is not indented 0.08 or more.
    if (!closes && (gap > kBreakGap * page_.pitch || indented))
      closes = prev_ended_sentence_ && (!indented || line.x0 < left + kIndentMax) && !cell;
    if (closes) {
      caption_mode_ = false;
      return;
    }
    // The first gap after the opener fixes the caption pitch at no less than 0.004, so a zero or
    // negative gap cannot make the limit zero.
    if (!caption_pitch_ && prev_top_ && !cell) caption_pitch_ = std::max(gap, 0.004f);
  }

  // Appends the line, healing a hyphen left at the end of the paragraph so far.
  void join(std::string& t) {
    // '\x02' marks a hyphen at a line end. Every marker is removed and counted as healed.
    const auto markers = std::ranges::count(t, '\x02');
    std::erase(t, '\x02');
    log_.hyphens_healed += util::count_u32(static_cast<size_t>(markers));
    const std::string_view so_far = util::trim_end(paragraph_);
    const bool lower_start = util::is_lowercase(util::first_char(t));
    // The trailing space is cut so the next line joins right after the hyphen, which is kept. This
    // happens only when the next line starts in lower case.
    if (so_far.ends_with('-') && lower_start) {
      paragraph_.resize(so_far.size());
      ++log_.hyphens_healed;
    } else if (prev_hyphen_marker_ && lower_start) {
      paragraph_.resize(so_far.size());
    }
    paragraph_ += t;
    paragraph_ += ' ';
    ++log_.lines_joined;
  }

  void close_abstract(std::string_view t) {
    // Runs at most once and only in the abstract section; it records that section's paragraph
    // count at the abstract's last line.
    if (result_.abstract_closed || !section_ || section_ != in_.abstract_section) return;
    if (!text::abstract_ends_here(in_.abstract_text, t)) return;
    flush();
    result_.abstract_paragraphs = sections_[*section_].paragraphs.size();
    result_.abstract_closed = true;
  }

  void flush() {
    std::string text = util::collapse_ws(paragraph_);
    paragraph_.clear();
    // Paragraphs of fewer than three words are dropped. Text before any heading goes to
    // pre_section.
    if (util::word_count(text) < 3) return;
    (section_ ? sections_[*section_].paragraphs : result_.pre_section).push_back(std::move(text));
    ++log_.paragraphs;
  }

  const FlowInput& in_;
  std::vector<ArticleSection>& sections_;
  TypesettingLog& log_;
  FlowResult result_;
  Page page_;

  bool started_ = false, abstract_seen_ = false, ended_ = false;
  std::optional<size_t> section_;
  std::optional<float> prev_top_;
  float prev_right_ = 0;
  bool lines_in_paragraph_ = false;
  bool prev_ended_sentence_ = false;
  bool caption_mode_ = false;
  std::optional<float> caption_pitch_;
  bool prev_hyphen_marker_ = false;
  size_t body_words_ = 0;
  std::string paragraph_;
};

}  // namespace

PlaceSet::PlaceSet(std::span<const text::Place> places) : places_(places.begin(), places.end()) {
  // The sort is stable, so places at the same page and top keep their input order;
  // util::total_less orders the tops.
  std::ranges::stable_sort(places_, [](const text::Place& a, const text::Place& b) {
    return a.page != b.page ? a.page < b.page : util::total_less(a.top, b.top);
  });
}

bool PlaceSet::contains(uint32_t page, float top, float left) const {
  // Starts at the first place not before (page, top − tolerance) and scans only while the page is
  // equal and the top lies within the tolerance. A match also needs the left edge within the same
  // tolerance.
  auto it = std::ranges::lower_bound(places_, std::pair(page, top - kSameTop), std::less{},
                                     [](const text::Place& p) { return std::pair(p.page, p.top); });
  for (; it != places_.end() && it->page == page && it->top < top + kSameTop; ++it)
    if (same_top(it->top, top) && std::fabs(it->left - left) < kSameTop) return true;
  return false;
}

FlowResult text_flow(const FlowInput& in, std::vector<ArticleSection>& sections, TypesettingLog& log) {
  return Flow(in, sections, log).run();
}

// An absent value gives no page; parse_u32 decides which strings give one.
std::optional<uint32_t> debug_page_of(std::optional<std::string_view> value) {
  return value ? util::parse_u32(*value) : std::nullopt;
}

}  // namespace vantorel::native::article
