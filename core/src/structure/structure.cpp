// The structure record: the abstract to believe, the located section list and the counts.
#include "structure/structure.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>

#include "native/abstract_scan.h"
#include "native/furniture.h"
#include "native/lines/lines.h"
#include "native/text/text.h"
#include "native/trace.h"
#include "pdf/soft_hyphen.h"
#include "structure/captions.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::structure {
namespace {

// Plain byte substring tests with no case folding; callers lower-case the text first, so every
// part passed in must be lower case.
bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::ranges::any_of(parts, [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::ranges::any_of(parts, [&](std::string_view p) { return text.starts_with(p); });
}

using native::text::alnum_key;
using native::text::heading_key;
using util::count_u32;
using util::first_chars;

// Joins with exactly one space, so line breaks or runs of spaces between the original words are
// lost; an empty span gives an empty string.
std::string join_words(std::span<const std::string_view> words) {
  std::string out;
  for (auto w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// Absolute difference without unsigned wrap-around: for 3 and 5 it gives 2 in either order rather
// than a huge value.
uint32_t page_distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Strips every trailing colon, so "Summary::" becomes "Summary"; trailing spaces are kept, so
// callers trim before this.
std::string_view without_trailing_colons(std::string_view k) {
  while (k.ends_with(':')) k.remove_suffix(1);
  return k;
}

// Any kind other than exactly "table" lands on figures.
crosscheck::DisplayUsage& usage_of_kind(crosscheck::CrossCheck& check, std::string_view kind) {
  return kind == "table" ? check.tables : check.figures;
}

// Appendix figures and tables are not the article's own displays.
void drop_appendix_displays(crosscheck::CrossCheck& check, const std::vector<native::displays::AppendixItem>& items) {
  for (const auto& item : items) {
    auto& usage = usage_of_kind(check, item.kind);
    // The number leaves all four lists and the mention map, so the figure and table counts in
    // build_from, which read defined.size(), forget it too.
    for (auto* list : {&usage.defined, &usage.referenced, &usage.defined_not_referenced, &usage.referenced_not_defined})
      std::erase(*list, item.number);
    usage.mentions.erase(item.number);
  }
}

// Each supplementary item with the text's mentions of its id.
void add_supplementary_usage(crosscheck::CrossCheck& check, const std::vector<crosscheck::SupplementaryItem>& items,
                             const parsed::DisplayMentions& mentions) {
  for (const auto& item : items) {
    // A copy with cleared mentions is filled, so the item's own mentions never carry over; only
    // the first entry with the same kind and a case-insensitively equal id is used.
    auto copy = item;
    copy.mentions.clear();
    const auto found = std::ranges::find_if(mentions.supplementary, [&](const auto& entry) {
      return entry.first.first == item.kind && util::equal_ascii_ci(entry.first.second, item.id);
    });
    if (found != mentions.supplementary.end())
      for (auto m : found->second) {
        // Soft hyphens left inside a snippet are healed before it is stored.
        m.snippet = soft_hyphen::heal_joined(m.snippet);
        copy.mentions.push_back(std::move(m));
      }
    usage_of_kind(check, item.kind).supplementary.push_back(std::move(copy));
  }
}

// A reading that is really cover-sheet or affiliation text.
bool unusable_abstract(std::string_view trimmed) {
  if (trimmed.empty()) return true;
  const auto lower = util::to_lower(trimmed);
  if (contains_any(lower, {"click here to view linked references", "click here to access", "click here to download",
                           "--manuscript draft--", "manuscript number"}))
    return true;
  if (starts_with_any(lower, {"affiliation", "department of", "faculty of", "school of", "corresponding author",
                              "e-mail", "email"}))
    return true;
  // Short text naming an institution reads as affiliation: 20 words containing "university" are
  // rejected, 25 such words are not.
  return util::word_count(trimmed) < 25 &&
         contains_any(lower, {"university", "department", "institute", "college", "faculty"});
}

// The settled abstract and its page; page 1 is the fallback whenever nothing locates the text.
struct Abstract {
  std::string text;
  uint32_t page = 1;
};

// The page the bibliography parse gave the abstract wins; otherwise the first page holding the
// text's opening letters and digits, else page 1.
uint32_t place_or_caption_page(const StructureInput& input, const pages::Texts& texts, std::string_view text) {
  if (const auto& at = input.parsed.bibliography.abstract_at) return at->page;
  return find_caption_page(texts, text).value_or(1);
}

// The text in front of the first heading, when it is abstract-sized.
std::optional<Abstract> guessed_from_body(const StructureInput& input, const pages::Texts& texts) {
  if (input.headings.empty()) return std::nullopt;
  const auto body = util::trim(input.body);
  // Only the first occurrence of the first heading's label is used, so a label that also appears
  // earlier in the body cuts the guess short.
  const auto at = body.find(input.headings.front().label);
  if (at == std::string_view::npos) return std::nullopt;
  const auto before = util::trim(body.substr(0, at));
  const auto words = util::word_count(before);
  // Between 20 and 400 words inclusive; outside that range no guess is made.
  if (words < 20 || words > 400) return std::nullopt;
  return Abstract{std::string(before), find_caption_page(texts, before).value_or(1)};
}

Abstract settle_abstract(const StructureInput& input, const pages::Texts& texts) {
  // An override is believed as given, untrimmed; only its page is searched for.
  if (input.abstract_override) return {input.abstract_text, place_or_caption_page(input, texts, input.abstract_text)};
  const auto a = util::trim(input.abstract_text);
  // The scan of the page texts runs before the usability check so it can stand in for an unusable
  // reading.
  auto scan = abstract_scan(texts, {}, false);
  // An unusable reading falls back to the scan, then to the text before the first heading, then to
  // an empty abstract on page 1.
  if (unusable_abstract(a)) {
    if (scan) return {std::move(scan->text), scan->page};
    return guessed_from_body(input, texts).value_or(Abstract{});
  }
  // With no scan to compare, the reading stands; its page comes from the bibliography placement,
  // then the first page holding its letters, then the heading-key search nearest page 1.
  if (!scan) {
    uint32_t page = 1;
    if (const auto& at = input.parsed.bibliography.abstract_at)
      page = at->page;
    else if (auto p = find_caption_page(texts, a))
      page = *p;
    else
      page = find_heading_page(texts, a, 1).value_or(1);
    return {std::string(a), page};
  }
  // Both exist: the reading is kept only when its key has at least 12 characters and the scan's
  // key contains its first 30; otherwise the scan's text replaces it. The scan's page is used
  // either way.
  const auto key = alnum_key(a);
  if (util::char_count(key) >= 12 && alnum_key(scan->text).find(first_chars(key, 30)) != std::string::npos)
    return {std::string(a), scan->page};
  return {std::move(scan->text), scan->page};
}

// A title printed again after the abstract is cut off it.
std::string without_trailing_title(std::string abstract, std::string_view title) {
  const auto title_words = util::word_count(title);
  const auto words = util::words(abstract);
  // Titles under four words and abstracts under three times the title's word count are left alone;
  // this also keeps the tail loop below inside the word list, since 3t is at least t + 2 for any t
  // of 1 or more.
  if (title_words < 4 || words.size() < 3 * title_words) return abstract;
  const auto title_key = alnum_key(title);
  std::string tail;
  // Words are prepended from the end, and the cut comes once the joined key starts with the
  // title's key, so up to two words may follow the repeated title. For a 5-word title ending the
  // abstract with two extra words, the cut is at i = 7. The rest is rejoined with single spaces.
  for (size_t i = 1; i <= title_words + 2; ++i) {
    tail = alnum_key(words[words.size() - i]) + tail;
    if (tail.starts_with(title_key)) {
      native::trace::fire("abstract.title-after-it-dropped");
      return join_words(std::span(words).first(words.size() - i));
    }
  }
  return abstract;
}

// Exact match against the names once trailing colons are gone; the caller passes lower-cased text.
bool ends_with_colon_stripped_in(std::string_view k, std::initializer_list<std::string_view> names) {
  return std::ranges::find(names, without_trailing_colons(k)) != names.end();
}

// Matches lower-cased labels such as "table 2" or "figure s1"; a digit must follow right after the
// optional "s".
bool is_display_label(std::string_view lower) {
  static const util::Regex re(R"(^(?:table|figure)\s+s?\d)");
  return re.test(lower);
}

// The Abstract, then the detected headings; a heading gives its box only to a section of
// its own label and page.
void open_sections(std::vector<types::Section>& sections, std::set<std::string>& keys,
                   const std::vector<types::Section>& headings, std::string_view abstract_text,
                   uint32_t abstract_page) {
  // The Abstract entry exists only when the settled abstract has text.
  if (!util::trim(abstract_text).empty()) add_located(sections, keys, "Abstract", abstract_page, {});
  for (const auto& h : headings) {
    add_located(sections, keys, h.label, h.page, {});
    // add_located may skip a repeated key, so the back section can be an earlier one; the page and
    // label test keeps this heading's box off it, and the first box set is never replaced.
    if (sections.empty()) continue;
    auto& last = sections.back();
    if (!last.at && last.page == h.page && util::equal_ascii_ci(util::trim(last.label), util::trim(h.label)))
      last.at = h.at;
  }
}

void drop_abstract_repeats(std::vector<types::Section>& sections, uint32_t abstract_page) {
  const auto on_abstract_page = [abstract_page](const types::Section& s) { return s.page == abstract_page; };
  // "Structured Abstract" and the like repeat the Abstract section.
  if (std::ranges::any_of(sections, [](const types::Section& s) { return s.label == "Abstract"; }))
    std::erase_if(sections, [&](const types::Section& s) {
      // Labels of two or more words on the abstract page ending in " abstract", such as
      // "Structured Abstract:", go; the plain "Abstract" entry stays.
      return on_abstract_page(s) && s.label != "Abstract" && util::word_count(s.label) >= 2 &&
             without_trailing_colons(util::trim(util::to_lower(s.label))).ends_with(" abstract");
    });
  // A printed Summary stands for the abstract; an Abstract found only by its text gives way.
  if (std::ranges::any_of(sections, [&](const types::Section& s) {
        return on_abstract_page(s) && util::equal_ascii_ci(without_trailing_colons(util::trim(s.label)), "summary");
      }))
    std::erase_if(sections, [&](const types::Section& s) {
      // Only an Abstract without a box on the abstract page gives way to a Summary on that page.
      return s.label == "Abstract" && on_abstract_page(s) && !s.at;
    });
}

// An introduction the heading detector missed, searched from the abstract page up to the
// first detected heading, at most six pages on.
void add_introduction(std::vector<types::Section>& sections, std::set<std::string>& keys,
                      const std::vector<types::Section>& headings, const pages::Texts& texts, uint32_t abstract_page) {
  // A numbered introduction heading counts too, or the fallback would find its own line again.
  static const util::Regex intro_head(R"((?i)^\s*(?:\d{1,4}\s+)?(?:\d{1,2}[.)]?\s+)?(introduction|background)\b)");
  static const util::Regex intro_line(
      R"((?im)^[ \t]*(?:\d{1,4}[ \t]+)?(?:\d{1,2}[.)]?[ \t]+)?(introduction|background)[ \t\r]*$)");
  // Any existing introduction or background section, numbered or not, ends the search.
  if (std::ranges::any_of(sections, [](const types::Section& s) { return intro_head.test(s.label); })) return;
  // The window end saturates at UINT32_MAX so a huge abstract page cannot wrap round to a small
  // one.
  const uint32_t window_end = abstract_page > UINT32_MAX - 6 ? UINT32_MAX : abstract_page + 6;
  // With headings, the search stops at the first heading's page: abstract page 2 with the first
  // heading on page 4 searches pages 2 to 4.
  const uint32_t last = headings.empty() ? window_end : std::min(window_end, headings.front().page);
  for (const auto& t : texts) {
    if (t.page < abstract_page || t.page > last) continue;
    // The first text in text order whose page is in range and holds a standalone introduction or
    // background line wins; the label is the canonical word whatever its printed case or
    // numbering.
    if (const auto m = intro_line.search(t.text)) {
      const bool intro = util::to_lower(m->str(t.text, 1)).starts_with('i');
      add_located(sections, keys, intro ? "Introduction" : "Background", t.page, {});
      return;
    }
  }
}

// True when any label is a reference-list heading on its own, optionally numbered and ending in a
// colon.
bool lists_references(const std::vector<types::Section>& sections) {
  static const util::Regex list_head(
      R"((?i)^\s*(?:\d{1,2}[.)]?\s+)?(?:references?(?:\s+(?:list|cited))?|reference\s+list|bibliography|literature\s+cited|works\s+cited)\s*:?\s*$)");
  return std::ranges::any_of(sections, [](const types::Section& s) { return list_head.test(s.label); });
}

// The printed heading word over the list, when the references page carries one.
std::string references_heading(const pages::Texts& texts, uint32_t page) {
  static const util::Regex line(
      R"((?im)^[ \t]*(?:\d{1,2}[.)]?[ \t]+)?(references?|reference list|bibliography|literature cited|works cited)[ \t\r]*$)");
  // Only the first text of that page is searched; a page with no text gives an empty heading.
  const auto text = std::ranges::find(texts, page, &pages::Text::page);
  if (text == texts.end()) return {};
  const auto m = line.search(text->text);
  // Group 1 is the heading word with its printed case; any numbering in front is left out.
  return m ? std::string(util::trim(m->str(text->text, 1))) : std::string{};
}

// The lowest-numbered reference that has a title (the earliest on a tie).
const crosscheck::Reference* first_titled(const std::vector<crosscheck::Reference>& references) {
  const crosscheck::Reference* first = nullptr;
  for (const auto& r : references)
    if (!util::trim(r.title).empty() && (!first || r.number < first->number)) first = &r;
  return first;
}

// A "References" section when the headings did not give one and the list has entries; it
// quotes the printed heading, else the first reference's title, boxed on that reference.
void add_references(std::vector<types::Section>& sections, std::set<std::string>& keys, const StructureInput& input,
                    const crosscheck::RefUsage& references, const pages::Texts& texts) {
  if (lists_references(sections)) {
    native::trace::fire("toc.list-heading-is-the-entry");
    return;
  }
  // An empty reference list adds no section.
  if (references.total == 0) return;
  // The page is the parsed references page, else the highest page among the sections so far, else
  // 1.
  uint32_t page = 1;
  if (input.parsed.references_page)
    page = *input.parsed.references_page;
  else if (!sections.empty())
    page = std::ranges::max(sections, {}, &types::Section::page).page;
  const auto heading = references_heading(texts, page);
  const auto* first = first_titled(references.references);
  // The quote is the printed heading, else the first 10 words of the first titled reference, else
  // empty, in which case add_boxes searches by the label.
  add_located(sections, keys, "References", page,
              !heading.empty() ? heading : first ? snippet_words(first->title) : std::string{});
  // The reference's own box is used only when no heading line was found, the entry sits on the
  // chosen page and add_located really appended the section; a repeated "references" key is
  // skipped, since that key carries no page.
  if (heading.empty() && first && first->bib && first->bib->page == page && !sections.empty() &&
      sections.back().label == "References") {
    const auto& b = *first->bib;
    sections.back().at = types::Anchor{b.l, b.t, b.w, b.h};
  }
}

using PageKeys = std::vector<std::pair<uint32_t, std::string>>;

// One heading key per page text, in text order, built once per search run.
PageKeys heading_keys_of(const pages::Texts& pages) {
  PageKeys out;
  out.reserve(pages.size());
  for (const auto& p : pages) out.emplace_back(p.page, heading_key(p.text));
  return out;
}

// The needle is the first 24 characters of the text's heading key; 7 or fewer are too weak to
// search for. Pages are tried closest first, ties kept in text order by the stable sort, so near 5
// tries 5, then 4 and 6 in the order they appear.
std::optional<uint32_t> nearest_page_holding(const PageKeys& pages, std::string_view text, uint32_t near) {
  const std::string key(first_chars(heading_key(text), 24));
  if (util::char_count(key) <= 7) return std::nullopt;
  std::vector<const PageKeys::value_type*> order;
  order.reserve(pages.size());
  for (const auto& p : pages) order.push_back(&p);
  std::ranges::stable_sort(order, {}, [near](const auto* p) { return page_distance(p->first, near); });
  for (const auto* p : order)
    if (p->second.find(key) != std::string::npos) return p->first;
  return std::nullopt;
}

// A section whose label is printed one or two pages off its recorded page moves there; its
// box belonged to the old page.
void correct_pages(std::vector<types::Section>& sections, const pages::Texts& texts, uint32_t abstract_page) {
  const auto keys = heading_keys_of(texts);
  for (auto& s : sections) {
    // The settled Abstract keeps its page.
    if (s.label == "Abstract" && s.page == abstract_page) continue;
    const auto found = nearest_page_holding(keys, s.label, s.page);
    if (!found) continue;
    const auto gap = page_distance(*found, s.page);
    // Only moves of 1 or 2 pages are made; a match on the same page or farther away changes
    // nothing. The box is dropped because it was measured on the old page, and add_boxes looks for
    // it again.
    if (gap == 1 || gap == 2) {
      s.page = *found;
      s.at.reset();
    }
  }
}

// A line from a page's runs, keyed for matching, with a box of x0, y, width and height.
struct KeyedLine {
  std::string key;  // heading key without the leading enumerators
  types::Anchor box;
};

std::vector<KeyedLine> keyed_lines(uint32_t page, const std::vector<pdf::TextRun>& runs) {
  static const util::Regex enumerator(R"(^(\d+(\.\d+)*\.?|[IVXivx]+\.|\([a-z0-9]\))$)");
  std::vector<KeyedLine> out;
  for (const auto& line : native::lines::lines_of_page(page, runs)) {
    const auto words = util::words(line.text);
    size_t lead = 0;
    while (lead < words.size() && enumerator.test(words[lead])) ++lead;
    out.push_back({heading_key(join_words(std::span(words).subspan(lead))), {line.x0, line.y, line.x1 - line.x0, line.h}});
  }
  return out;
}

// A line fits when it starts with the prefix, or, when both are at least 12 bytes, when the line
// is the prefix's start, as with a long heading whose first line alone is printed on that line.
bool line_fits(std::string_view line_key, std::string_view prefix) {
  return line_key.starts_with(prefix) ||
         (prefix.size() >= 12 && line_key.size() >= 12 && prefix.starts_with(line_key));
}

// A box for each section still without one: the only line of its page that starts with
// its quote (or label).
void add_boxes(std::vector<types::Section>& sections, const pages::Runs& runs) {
  std::map<uint32_t, std::vector<KeyedLine>> lines_by_page;
  for (auto& s : sections) {
    if (s.at) continue;
    // The prefix is at most 40 characters of the quote's heading key, or of the label's when there
    // is no quote; under 4 characters nothing is boxed.
    const std::string prefix(first_chars(heading_key(s.locate.empty() ? s.label : s.locate), 40));
    if (util::char_count(prefix) < 4) continue;
    const auto* page_runs = pages::runs_on(runs, s.page);
    if (!page_runs) continue;
    // A page's lines are keyed once and shared by every section on that page.
    auto [lines, fresh] = lines_by_page.try_emplace(s.page);
    if (fresh) lines->second = keyed_lines(s.page, *page_runs);
    const types::Anchor* only = nullptr;
    size_t fitting = 0;
    for (const auto& line : lines->second)
      if (line_fits(line.key, prefix) && ++fitting == 1) only = &line.box;
    if (fitting == 1) s.at = *only;
  }
}

}  // namespace

void add_located(std::vector<types::Section>& sections, std::set<std::string>& keys, std::string_view label,
                 uint32_t page, std::string locate) {
  const auto trimmed = util::trim(label);
  const auto k = util::to_lower(trimmed);
  // Empty labels and running-title or reviewer-PDF stamps never become sections.
  if (trimmed.empty() || k.starts_with("running title") || k.starts_with("reviewer pdf")) return;
  // Abstract, summary, keywords, reference-list and display labels are keyed without the page, so
  // each appears once per document; other labels get "@page", so "Methods" on pages 3 and 9 gives
  // two sections.
  const bool page_free = ends_with_colon_stripped_in(k, {"summary", "abstract", "keywords", "key words", "references",
                                                         "bibliography", "reference list"}) ||
                         is_display_label(k);
  auto key = page_free ? k : k + "@" + std::to_string(page);
  // A duplicate key leaves the list unchanged, and nothing tells the caller.
  if (!keys.insert(std::move(key)).second) return;
  types::Section s;
  s.label = std::string(trimmed);
  s.page = page;
  s.confidence = 1.0f;
  s.locate = std::move(locate);
  sections.push_back(std::move(s));
}

std::optional<uint32_t> find_caption_page(const pages::Texts& pages, std::string_view text) {
  // A key of 7 bytes or fewer is too short to locate; the first page in text order holding it
  // wins, not the nearest one.
  const std::string key(first_chars(alnum_key(text), 40));
  if (key.size() <= 7) return std::nullopt;
  for (const auto& p : pages)
    if (alnum_key(p.text).find(key) != std::string::npos) return p.page;
  return std::nullopt;
}

std::optional<uint32_t> find_heading_page(const pages::Texts& pages, std::string_view text, uint32_t near) {
  return nearest_page_holding(heading_keys_of(pages), text, near);
}

DocStructure build_from(const StructureInput& input, const pages::Texts& texts, const pages::Runs& runs) {
  DocStructure doc;
  // Cross-checking runs first: its reference total and defined displays feed add_references and
  // the counts below.
  doc.crosscheck = crosscheck::cross_check(input.parsed, pages::whole_text(texts), input.captions.figures,
                                           input.captions.tables, runs, texts);
  // Appendix removal and supplementary usage must follow cross_check and come before the counts
  // read the lists.
  drop_appendix_displays(doc.crosscheck, input.captions.appendix);
  add_supplementary_usage(doc.crosscheck, input.supplementary, input.parsed.display_mentions);

  auto abstract = settle_abstract(input, texts);
  // Page stamps are stripped before the trailing title is cut, since a stamp after a repeated
  // title would otherwise stop the tail from matching it.
  doc.abstract_text = without_trailing_title(furniture::strip_page_stamps(abstract.text), input.title);

  std::set<std::string> keys;
  // All section steps share one key set. Correction must come before the sort, and boxes come last
  // because correction drops boxes and box lookup needs the final pages.
  open_sections(doc.sections, keys, input.headings, doc.abstract_text, abstract.page);
  drop_abstract_repeats(doc.sections, abstract.page);
  add_introduction(doc.sections, keys, input.headings, texts, abstract.page);
  add_caption_sections(doc.sections, keys, input, texts);
  add_references(doc.sections, keys, input, doc.crosscheck.references, texts);
  correct_pages(doc.sections, texts, abstract.page);
  // Stable, so sections on one page keep the order they were added in.
  std::ranges::stable_sort(doc.sections, {}, &types::Section::page);
  add_boxes(doc.sections, runs);

  doc.title = input.title;
  doc.body = furniture::strip_page_stamps(input.body);
  auto& c = doc.counts;
  // Abstract words are counted on the cleaned abstract, while body words come from the input as
  // given.
  c.abstract_words = count_u32(util::word_count(doc.abstract_text));
  c.body_words = input.body_words;
  c.references = doc.crosscheck.references.total;
  c.figures = count_u32(doc.crosscheck.figures.defined.size());
  c.tables = count_u32(doc.crosscheck.tables.defined.size());
  // The sum of figures and tables defined once appendix items are removed.
  c.display_items = c.figures + c.tables;
  c.authors = count_u32(doc.crosscheck.authors.authors.size());
  return doc;
}

std::string snippet_words(std::string_view text) {
  const auto words = util::words(text);
  return join_words(std::span(words).first(std::min<size_t>(words.size(), 10)));
}

}  // namespace vantorel::structure
