/*
 * Assembles an Article from the structure input: front-matter blocks, sections opened at located
 * headings, and the page text flowed into those sections up to the start of the references.
 * build_inner runs the steps in a fixed order. Headings are first located on the page runs, then
 * text_flow fills the sections and reports where the abstract closed. After that, the abstract
 * section is split or cleared, repeats of the abstract are dropped, text before the first heading
 * is placed, and display items are added. Paragraphs that journal_re recognises as journal
 * information are gathered into an "Article information" front block.
 */
#include "native/article/article.h"

#include <algorithm>
#include <limits>

#include "article/front_matter.h"
#include "article/refs_page.h"
#include "authors/author_llm.h"
#include "native/article/artwork_under_head.h"
#include "native/article/display_items.h"
#include "native/article/text_flow.h"
#include "native/article/view_measures.h"
#include "native/lines/lines.h"
#include "native/text/text.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::article {
namespace {

using lines::Line;
using vantorel::article::ArticleSection;
using vantorel::article::FrontBlock;

// Marks that no reference page is known; no page number exceeds it.
constexpr uint32_t kNoPage = std::numeric_limits<uint32_t>::max();
constexpr size_t kHeadWords = 6;
// An unheaded introduction needs a first paragraph of 20 words and 150 words in all.
constexpr size_t kIntroWords = 20, kIntroTotalWords = 150;
// Repeats of the abstract are searched only when its key holds at least 40 words.
constexpr size_t kAbstractKeyWords = 40;
constexpr char kArticleInformation[] = "Article information";

const util::Regex& journal_re() {
  static const util::Regex re(
      R"((?i)^\s*(?:citation|(?:academic )?editor|received|copyright|©\s*\d{4}|funding|competing interests|conflicts? of interest|data availability(?: statement)?|\*?\s*e-?mail|\*?\s*corresponding author|\d{4}-\d{3}[\dx]\s*/|☯|¶|these authors contributed))");
  return re;
}

// True for an empty span, so callers test for emptiness first.
bool all_journal(std::span<const std::string> paragraphs) {
  return std::ranges::all_of(paragraphs, [](const std::string& p) { return journal_re().test(p); });
}

// Phase A: the front blocks, a graphical abstract given its picture when the page
// under its head carries artwork; blocks left with nothing are dropped.
std::vector<FrontBlock> front_blocks(const vantorel::structure::StructureInput& input, const pages::Texts& texts,
                                     const pages::Runs& runs, const std::vector<std::string>& abstract_paragraphs) {
  std::vector<FrontBlock> blocks = vantorel::article::front_matter(texts, abstract_paragraphs);
  for (FrontBlock& b : blocks) {
    if (!vantorel::article::is_artwork_head(b.head)) continue;
    const auto region = artwork_under_head(runs, b.head);
    // The picture replaces the block only when input.artwork lists the region's page as carrying
    // artwork; otherwise the block keeps its text.
    if (!region || std::ranges::none_of(input.artwork, [&](const auto& a) {
          return a.first == region->page && pdf::carries_artwork(a.second);
        }))
      continue;
    b.paragraphs.clear();
    b.items.clear();
    b.figure = region;
  }
  std::erase_if(blocks, [](const FrontBlock& b) { return b.paragraphs.empty() && b.items.empty() && !b.figure; });
  return blocks;
}

// at is the page and top where reading stops; left is the horizontal start of the first reference
// entry, 0 when only the page is known.
struct BodyEnd {
  pages::PageTop at;
  float left = 0.0f;
};

uint32_t reference_page(const vantorel::structure::StructureInput& input, const pages::Texts& texts) {
  // Prefers the parsed references page, else one found in the page texts, else kNoPage.
  const auto page = input.parsed.references_page ? input.parsed.references_page
                                                 : vantorel::article::refs_page_from_text(texts);
  return page.value_or(kNoPage);
}

// Where the reading stops: the first reference entry, else the top of the reference page.
BodyEnd body_end(const vantorel::structure::StructureInput& input, uint32_t reference_page) {
  const auto& entries = input.parsed.bibliography.entries;
  // Only the first entry is consulted; when it has no position, the end falls back to the top of
  // the reference page.
  if (!entries.empty() && entries.front().position) {
    const bib::Place& at = *entries.front().position;
    return {{at.page, at.t}, at.l};
  }
  return {{reference_page, 0.0f}, 0.0f};
}

struct Located {
  std::vector<LocatedHead> heads;
  std::vector<pages::PageTop> continuations;
};

// The line where the label starts: equal to it, or a proper prefix of it that the next
// lines of the same column complete (a heading wrapped over several lines).
std::optional<LocatedHead> locate(std::span<const Line> lines, const types::Section& s,
                                  std::vector<pages::PageTop>& continuations) {
  const std::string_view label = util::trim(s.label);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = util::trim(lines[i].text);
    if (t == label) return LocatedHead{s.page, lines[i].y, s.label};
    // A candidate first line must be shorter than the label, be its prefix, and end at a word gap
    // of the label: for "Materials and Methods", the line "Materials and" qualifies.
    if (t.empty() || t.size() >= label.size() || !label.starts_with(t) || label[t.size()] != ' ') continue;
    std::string joined(t);
    std::vector<pages::PageTop> further;
    for (size_t j = i + 1; j < lines.size(); ++j) {
      // Lines of other columns are passed over, so a heading wrapped in one column is joined
      // across interleaved lines of another.
      if (lines[j].column != lines[i].column) continue;
      joined += ' ';
      joined += util::trim(lines[j].text);
      // The join fails as soon as it stops being a prefix, and the search moves on to the next
      // line i.
      if (!label.starts_with(joined)) break;
      further.push_back({s.page, lines[j].y});
      // Continuation lines are recorded only on a full match, so a failed join leaves
      // continuations untouched.
      if (joined.size() == label.size()) {
        continuations.insert(continuations.end(), further.begin(), further.end());
        return LocatedHead{s.page, lines[i].y, s.label};
      }
    }
  }
  return std::nullopt;
}

Located locate_headings(std::span<const types::Section> headings, const pages::Runs& runs) {
  Located out;
  // continuations gathers the wrapped lines of every located heading on every page; a page without
  // runs locates nothing.
  out.heads = located_heads(headings, [&](const types::Section& s) -> std::optional<LocatedHead> {
    const auto* page_runs = pages::runs_on(runs, s.page);
    if (!page_runs) return std::nullopt;
    return locate(lines::lines_of_page(s.page, *page_runs), s, out.continuations);
  });
  return out;
}

pages::PageTop last_body_heading(std::span<const LocatedHead> heads) {
  // The greatest (page, top) pair among the headings that text::is_body_heading accepts; {0, 0}
  // when there is none.
  pages::PageTop last{0, 0.0f};
  for (const LocatedHead& h : heads)
    if (text::is_body_heading(h.head) && std::pair(h.page, h.top) > std::pair(last.page, last.top))
      last = {h.page, h.top};
  return last;
}

std::string head_words(std::string_view abstract_text) {
  const auto words = util::words(abstract_text);
  std::string out;
  // The first six words, joined by single spaces and lower-cased.
  for (size_t i = 0; i < std::min(words.size(), kHeadWords); ++i) out += (i ? " " : "") + std::string(words[i]);
  return util::to_lower(out);
}

// The page after the first non-cover page with a line "Abstract": a second abstract
// after it is a second manuscript in the same file.
std::optional<uint32_t> late_abstract_bound(const pages::Texts& texts) {
  for (const pages::Text& t : texts) {
    if (author_llm::is_cover_page(t.text)) continue;
    for (std::string_view line : util::lines(t.text)) {
      line = util::trim(line);
      // Leading spaces and digits are stripped, so "1 Abstract" counts; cover pages were skipped
      // above.
      line.remove_prefix(std::min(line.find_first_not_of(" 0123456789"), line.size()));
      // The page after it is the bound handed to text_flow.
      if (util::equal_ascii_ci(line, "abstract")) return t.page + 1;
    }
  }
  return std::nullopt;
}

// Phase C: the page lines to read, furniture and running lines removed.
std::vector<PageLines> flow_pages(const pages::Runs& runs, uint32_t end_page, vantorel::article::TypesettingLog& log) {
  std::vector<PageLines> pages = view_page_lines(runs, end_page, log);
  // Running lines are found over all viewed pages at once, then removed page by page, with the
  // count added to the typesetting log.
  const std::vector<std::string> running = text::running_lines(running_line_input(pages));
  for (PageLines& p : pages) {
    const size_t before = p.lines.size();
    p.lines = drop_running_lines(p.lines, running);
    log.furniture_lines += util::count_u32(before - p.lines.size());
  }
  return pages;
}

size_t words_in(std::span<const std::string> paragraphs) {
  size_t n = 0;
  for (const std::string& p : paragraphs) n += util::word_count(p);
  return n;
}

// An introduction printed without its heading ran on into the abstract section.
void split_unheaded_introduction(std::vector<ArticleSection>& sections, std::span<const LocatedHead> heads,
                                 size_t abstract_section, size_t abstract_paragraphs) {
  static const util::Regex intro(R"((?i)^\s*(?:[\divx]+\.?\s+)?(?:general\s+)?(?:introduction|background)\b)");
  static const util::Regex labelled(R"(^\s*[^.:]{1,40}:)");
  // A located introduction or background heading means the introduction already has its own
  // section.
  if (std::ranges::any_of(heads, [](const LocatedHead& h) { return intro.test(h.head); })) return;
  std::vector<std::string>& paragraphs = sections[abstract_section].paragraphs;
  // Starts after the abstract's own paragraphs, which the section still holds here;
  // clear_abstract_section removes them later.
  for (size_t i = abstract_paragraphs; i < paragraphs.size(); ++i) {
    const std::string& p = paragraphs[i];
    // Empty paragraphs, those not starting with a capital, and "label:" paragraphs are skipped;
    // the first other paragraph decides.
    if (p.empty() || !text::capital_start(p) || labelled.test(p)) continue;
    const std::span<const std::string> rest(paragraphs.begin() + static_cast<ptrdiff_t>(i), paragraphs.end());
    // A 25-word paragraph followed by 130 more words (155 in all) is split off; a 15-word one ends
    // the search with no split.
    if (util::word_count(p) < kIntroWords || words_in(rest) < kIntroTotalWords) return;
    ArticleSection introduction{.head = "Introduction", .enumeration = {}, .paragraphs = {rest.begin(), rest.end()}};
    paragraphs.resize(i);
    // The new section goes right after the abstract section and takes every paragraph from i on.
    sections.insert(sections.begin() + static_cast<ptrdiff_t>(abstract_section) + 1, std::move(introduction));
    return;
  }
}

FrontBlock text_block(std::string head, std::vector<std::string> paragraphs) {
  return {.head = std::move(head), .paragraphs = std::move(paragraphs), .items = {}, .figure = {},
          .before_abstract = false};
}

// A labelled summary paragraph ("Plain language summary: ...") becomes a front block
// placed before the first block printed after the abstract.
void move_summary(std::vector<std::string>& paragraphs, std::vector<FrontBlock>& front) {
  static const util::Regex summary(
      R"(^\s*((?i:patient summary|lay summary|plain language summary|take[- ]home messages?|author summary))\s*:\s*(\S.*)$)");
  for (auto p = paragraphs.begin(); p != paragraphs.end(); ++p) {
    const auto m = summary.search(*p);
    if (!m) continue;
    // A trailing rights notice, a year followed by "published by" or "all rights", is cut from the
    // summary text.
    static const util::Regex rights(R"((?i)\s(?:©\s*)?(?:19|20)\d{2}\s+.{0,60}?\b(?:published\s+by|all\s+rights))");
    std::string_view text = m->str(*p, 2);
    if (const auto notice = rights.search(text)) text = text.substr(0, notice->start());
    FrontBlock block = text_block(std::string(m->str(*p, 1)), {std::string(util::trim(text))});
    paragraphs.erase(p);
    // Inserted before the first block not marked before_abstract, or at the end when every block
    // is; only the first summary paragraph moves.
    const auto at = std::ranges::find_if(front, [](const FrontBlock& b) { return !b.before_abstract; });
    front.insert(at, std::move(block));
    return;
  }
}

// Phase E, on the abstract section once the abstract closed in it: the abstract's own
// paragraphs go (it is shown from "abstractParagraphs"), then a summary and journal
// information move to the front matter.
void clear_abstract_section(vantorel::article::Article& a, size_t abstract_section, size_t abstract_paragraphs) {
  std::vector<std::string>& paragraphs = a.sections[abstract_section].paragraphs;
  // The count is clamped to the section's size, so a larger count empties the section.
  paragraphs.erase(paragraphs.begin(),
                   paragraphs.begin() + static_cast<ptrdiff_t>(std::min(abstract_paragraphs, paragraphs.size())));
  move_summary(paragraphs, a.front_matter);
  // The remaining paragraphs move only when every one is journal information. A section left empty
  // is erased, which shifts the indices of later sections.
  if (!paragraphs.empty() && all_journal(paragraphs))
    a.front_matter.push_back(text_block(kArticleInformation, std::exchange(paragraphs, {})));
  if (paragraphs.empty()) a.sections.erase(a.sections.begin() + static_cast<ptrdiff_t>(abstract_section));
}

void drop_abstract_repeats(std::vector<ArticleSection>& sections, std::string_view abstract_text) {
  const std::string key = abstract_key(abstract_text);
  if (util::word_count(key) < kAbstractKeyWords) return;
  for (ArticleSection& s : sections)
    if (abstract_or_summary_head(s.head)) s.paragraphs = drop_abstract_paragraphs(s.paragraphs, key);
  std::erase_if(sections, [](const ArticleSection& s) { return !keep_section(s); });
}

// Text before the first heading: journal information joins the front matter, the rest
// becomes an untitled first section.
void place_pre_section(vantorel::article::Article& a, std::vector<std::string> pre_section) {
  if (pre_section.empty()) return;
  if (all_journal(pre_section)) {
    // Joins the first "Article information" block, creating one when none exists.
    auto info = std::ranges::find(a.front_matter, std::string_view(kArticleInformation), &FrontBlock::head);
    if (info == a.front_matter.end()) {
      a.front_matter.push_back(text_block(kArticleInformation, {}));
      info = std::prev(a.front_matter.end());
    }
    std::ranges::move(pre_section, std::back_inserter(info->paragraphs));
    return;
  }
  // Non-journal text becomes an untitled section placed first.
  a.sections.insert(a.sections.begin(), ArticleSection{.head = {}, .enumeration = {}, .paragraphs = std::move(pre_section)});
}

}  // namespace

vantorel::article::Article build_inner(const vantorel::structure::StructureInput& input, const pages::Texts& texts,
                                       const pages::Runs& runs) {
  vantorel::article::Article a;
  // A trimmed, non-empty abstract text becomes the single abstract paragraph handed to
  // front_matter.
  if (const std::string_view abstract = util::trim(input.abstract_text); !abstract.empty())
    a.abstract_paragraphs.emplace_back(abstract);
  a.front_matter = front_blocks(input, texts, runs, a.abstract_paragraphs);

  const uint32_t refs = reference_page(input, texts);
  const BodyEnd end = body_end(input, refs);
  const Located located = locate_headings(input.headings, runs);
  a.sections = sections_from_heads(located.heads);
  std::optional<size_t> abstract_section;
  // The first located abstract heading's index is used below as its section's index in a.sections.
  for (size_t i = 0; i < located.heads.size() && !abstract_section; ++i)
    if (text::is_abstract_heading(located.heads[i].head)) abstract_section = i;

  const std::vector<PageLines> pages = flow_pages(runs, end.at.page, a.typesetting);
  const PlaceSet set_aside(input.display_lines), prose(input.number_heavy_lines);
  // document_pitch falls back to 0.02 when no page yields a pitch.
  const FlowInput flow{
      .pages = pages,
      .heads = located.heads,
      .continuations = located.continuations,
      .end = end.at,
      .end_left = end.left,
      .last_body_heading = last_body_heading(located.heads),
      .late_abstract_bound = late_abstract_bound(texts),
      .abstract_text = input.abstract_text,
      .abstract_head_words = head_words(input.abstract_text),
      .abstract_section = abstract_section,
      .document_pitch = util::upper_median(page_pitches(pages)).value_or(0.02f),
      .set_aside = &set_aside,
      .prose = &prose,
      .debug_page = debug_page_of(diag::env("ARTICLE_DEBUG")),
  };
  FlowResult r = text_flow(flow, a.sections, a.typesetting);

  // The split runs before clearing because it counts the abstract paragraphs still held in the
  // section. The introduction it inserts lands after the section that clearing may erase.
  if (r.abstract_closed) {
    split_unheaded_introduction(a.sections, located.heads, *abstract_section, r.abstract_paragraphs);
    clear_abstract_section(a, *abstract_section, r.abstract_paragraphs);
  }
  // Runs on every build, using the input abstract text.
  drop_abstract_repeats(a.sections, input.abstract_text);
  // Runs after clearing, so journal information before the first heading joins any "Article
  // information" block made there.
  place_pre_section(a, std::move(r.pre_section));
  a.display_items = display_items(input, texts, runs, refs, a.typesetting);
  return a;
}

}  // namespace vantorel::native::article
