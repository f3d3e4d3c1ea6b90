// The structure record: the abstract to believe, the located section list and the counts.
#include "structure.h"

#include <algorithm>
#include <climits>
#include <set>
#include <span>

#include "furniture.h"
#include "native/text.h"
#include "native/trace.h"
#include "structure_abstract.h"
#include "structure_captions.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::structure {
namespace {

// Clamps a size to the uint32 range, so a count above UINT32_MAX reads as UINT32_MAX instead of
// wrapping.
uint32_t count_u32(size_t n) { return static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX)); }

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::ranges::any_of(parts, [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::ranges::any_of(parts, [&](std::string_view p) { return text.starts_with(p); });
}

using native::text::alnum_key;
using native::text::heading_key;
using util::first_chars;

// Joins words with single spaces; an empty span gives an empty string, so any original spacing or
// line breaks are lost.
std::string join_words(std::span<const std::string_view> words) {
  std::string out;
  for (auto w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// Until the cross-check lands: the reference total and the caption numbers as defined.
crosscheck::CrossCheck cross_check(const StructureInput& input) {
  // Fills only the reference total and availability and the defined figure and table lists; every
  // other part of the check keeps its default value.
  crosscheck::CrossCheck check;
  const auto& entries = input.parsed.bibliography.entries;
  check.references.total = count_u32(entries.size());
  check.references.available = !entries.empty();
  check.figures.defined = input.captions.figures;
  check.tables.defined = input.captions.tables;
  return check;
}

// A reading that is really cover-sheet or affiliation text.
bool unusable_abstract(std::string_view trimmed) {
  // Matching runs on a lowercased copy. The last test rejects short institutional text: a 10-word
  // line naming a university fails, while a 30-word paragraph that mentions an institute passes.
  if (trimmed.empty()) return true;
  const auto lower = util::to_lower(trimmed);
  if (contains_any(lower, {"click here to view linked references", "click here to access", "click here to download",
                           "--manuscript draft--", "manuscript number"}))
    return true;
  if (starts_with_any(lower, {"affiliation", "department of", "faculty of", "school of", "corresponding author",
                              "e-mail", "email"}))
    return true;
  return util::word_count(trimmed) < 25 &&
         contains_any(lower, {"university", "department", "institute", "college", "faculty"});
}

struct Abstract {
  std::string text;
  uint32_t page = 1;
};

// The page comes from the bibliography's abstract position when one was parsed, else the first
// page holding the text's opening characters, else page 1.
uint32_t place_or_caption_page(const StructureInput& input, const pages::Texts& texts, std::string_view text) {
  if (const auto& at = input.parsed.bibliography.abstract_at) return at->page;
  return find_caption_page(texts, text).value_or(1);
}

// The text in front of the first heading, when it is abstract-sized.
std::optional<Abstract> guessed_from_body(const StructureInput& input, const pages::Texts& texts) {
  // Looks for the first heading's label in the trimmed body. The text before it counts only at 20
  // to 400 words, so a 15-word preamble is not taken.
  if (input.headings.empty()) return std::nullopt;
  const auto body = util::trim(input.body);
  const auto at = body.find(input.headings.front().label);
  if (at == std::string_view::npos) return std::nullopt;
  const auto before = util::trim(body.substr(0, at));
  const auto words = util::word_count(before);
  if (words < 20 || words > 400) return std::nullopt;
  return Abstract{std::string(before), find_caption_page(texts, before).value_or(1)};
}

// An override is kept verbatim and untrimmed; only its page is looked up.
Abstract settle_abstract(const StructureInput& input, const pages::Texts& texts) {
  if (input.abstract_override) return {input.abstract_text, place_or_caption_page(input, texts, input.abstract_text)};
  const auto a = util::trim(input.abstract_text);
  auto scan = abstract_scan(texts, {}, false);
  // When the given reading is cover-sheet text, the page scan wins. Without a scan the body guess
  // is used, and without that an empty abstract on page 1.
  if (unusable_abstract(a)) {
    if (scan) return {std::move(scan->text), scan->page};
    return guessed_from_body(input, texts).value_or(Abstract{});
  }
  // With no scan the given text stands. Its page is tried by bibliography position, then caption
  // search, then heading search outward from page 1.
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
  // The two readings agree when the given key has at least 12 characters and its first 30 occur in
  // the scan's key. Then the given text is kept with the scan's page; otherwise the scan's text
  // replaces it.
  const auto key = alnum_key(a);
  if (util::char_count(key) >= 12 && alnum_key(scan->text).find(first_chars(key, 30)) != std::string::npos)
    return {std::string(a), scan->page};
  return {std::move(scan->text), scan->page};
}

// A title printed again after the abstract is cut off it.
std::string without_trailing_title(std::string abstract, std::string_view title) {
  const auto title_words = util::word_count(title);
  const auto words = util::words(abstract);
  // Applies only to titles of four or more words and abstracts at least three times as long, e.g.
  // 15 words for a 5-word title. This also keeps words[size - i] in range for every i below.
  if (title_words < 4 || words.size() < 3 * title_words) return abstract;
  const auto title_key = alnum_key(title);
  std::string tail;
  // Builds a key from the last words backwards, up to two words past the title's length. The cut
  // is made where that tail begins with the title, so up to two trailing words after a repeated
  // title are dropped with it.
  for (size_t i = 1; i <= title_words + 2; ++i) {
    tail = alnum_key(words[words.size() - i]) + tail;
    if (tail.starts_with(title_key)) {
      native::trace::fire("abstract.title-after-it-dropped");
      return join_words(std::span(words).first(words.size() - i));
    }
  }
  return abstract;
}

// Trailing colons are removed before an exact match, so "abstract:" matches "abstract".
bool ends_with_colon_stripped_in(std::string_view k, std::initializer_list<std::string_view> names) {
  while (k.ends_with(':')) k.remove_suffix(1);
  return std::ranges::find(names, k) != names.end();
}

bool is_display_label(std::string_view lower) {
  // Matches a lowercased label opening with "table" or "figure", then an optional "s" and a digit,
  // e.g. "figure s2".
  static const util::Regex re(R"(^(?:table|figure)\s+s?\d)");
  return re.test(lower);
}

bool lists_references(const std::vector<types::Section>& sections) {
  // Accepts a whole label such as "7. References", "Works cited:" or "Bibliography", in any case.
  static const util::Regex list_head(
      R"((?i)^\s*(?:\d{1,2}[.)]?\s+)?(?:references?(?:\s+(?:list|cited))?|reference\s+list|bibliography|literature\s+cited|works\s+cited)\s*:?\s*$)");
  return std::ranges::any_of(sections, [](const types::Section& s) { return list_head.test(s.label); });
}

// The printed heading word over the list, when the references page carries one.
std::string references_heading(const pages::Texts& texts, uint32_t page) {
  // Finds a line holding only such a word, optionally numbered. It returns the word trimmed, or an
  // empty string when the page is absent or has no such line.
  const util::Regex line(
      R"((?im)^[ \t]*(?:\d{1,2}[.)]?[ \t]+)?(references?|reference list|bibliography|literature cited|works cited)[ \t\r]*$)");
  const auto text = std::ranges::find(texts, page, &pages::Text::page);
  if (text == texts.end()) return {};
  const auto m = line.search(text->text);
  return m ? std::string(util::trim(m->str(text->text, 1))) : std::string{};
}

// A "References" section when the headings did not give one and the list has entries.
void add_references(std::vector<types::Section>& sections, std::set<std::string>& keys, const StructureInput& input,
                    const crosscheck::RefUsage& references, const pages::Texts& texts) {
  // An existing list heading already stands for the references, so no second entry is added.
  if (lists_references(sections)) {
    native::trace::fire("toc.list-heading-is-the-entry");
    return;
  }
  if (references.total == 0) return;
  // The page is the parsed references page, else the highest page among the sections so far, else
  // 1.
  uint32_t page = 1;
  if (input.parsed.references_page)
    page = *input.parsed.references_page;
  else if (!sections.empty())
    page = std::ranges::max(sections, {}, &types::Section::page).page;
  add_located(sections, keys, "References", page, references_heading(texts, page));
}

}  // namespace

void add_located(std::vector<types::Section>& sections, std::set<std::string>& keys, std::string_view label,
                 uint32_t page, std::string locate) {
  const auto trimmed = util::trim(label);
  const auto k = util::to_lower(trimmed);
  // Empty labels, running titles and reviewer stamps are never added. Matching uses the lowercased
  // label, while the stored label keeps its case.
  if (trimmed.empty() || k.starts_with("running title") || k.starts_with("reviewer pdf")) return;
  const bool page_free = ends_with_colon_stripped_in(k, {"summary", "abstract", "keywords", "key words", "references",
                                                         "bibliography", "reference list"}) ||
                         is_display_label(k);
  // Page-free labels are keyed by text alone, so only their first occurrence anywhere is kept.
  // Other labels are keyed per page, e.g. "introduction@3", so the same heading on another page is
  // still added.
  auto key = page_free ? k : k + "@" + std::to_string(page);
  if (!keys.insert(std::move(key)).second) return;
  types::Section s;
  s.label = std::string(trimmed);
  s.page = page;
  s.confidence = 1.0f;
  s.locate = std::move(locate);
  sections.push_back(std::move(s));
}

std::optional<uint32_t> find_caption_page(const pages::Texts& pages, std::string_view text) {
  // Uses the first 40 characters of the alphanumeric key; a key of 7 bytes or fewer is too weak to
  // place text. The first page in list order that contains it wins.
  const std::string key(first_chars(alnum_key(text), 40));
  if (key.size() <= 7) return std::nullopt;
  for (const auto& p : pages)
    if (alnum_key(p.text).find(key) != std::string::npos) return p.page;
  return std::nullopt;
}

std::optional<uint32_t> find_heading_page(const pages::Texts& pages, std::string_view text, uint32_t near) {
  const std::string key(first_chars(heading_key(text), 24));
  // Unlike the caption search, this length check counts characters, not bytes.
  if (util::char_count(key) <= 7) return std::nullopt;
  std::vector<const pages::Text*> order;
  for (const auto& p : pages) order.push_back(&p);
  const auto distance = [near](const pages::Text* p) { return p->page > near ? p->page - near : near - p->page; };
  // Pages are tried nearest to `near` first, and the stable sort keeps list order on ties. With
  // near 3, page 3 is tried, then pages 2 and 4 in list order. The distance is computed without
  // unsigned underflow.
  std::ranges::stable_sort(order, {}, distance);
  for (const auto* p : order)
    if (heading_key(p->text).find(key) != std::string::npos) return p->page;
  return std::nullopt;
}

DocStructure build_from(const StructureInput& input, const pages::Texts& texts, const pages::Runs&) {
  DocStructure doc;
  doc.crosscheck = cross_check(input);

  auto abstract = settle_abstract(input, texts);
  doc.abstract_text = without_trailing_title(furniture::strip_page_stamps(abstract.text), input.title);

  std::set<std::string> keys;
  // The Abstract section is added before any heading, so it claims its key first. Headings,
  // captions and references follow, and all share one key set, so later repeats are dropped.
  if (!util::trim(doc.abstract_text).empty()) add_located(doc.sections, keys, "Abstract", abstract.page, {});
  for (const auto& h : input.headings) {
    add_located(doc.sections, keys, h.label, h.page, {});
    if (doc.sections.empty()) continue;
    auto& last = doc.sections.back();
    // After a skipped duplicate, `last` may be an earlier section. Its missing anchor is filled
    // only when that section has the same page and the same label ignoring case.
    if (!last.at && last.page == h.page &&
        util::equal_ascii_ci(util::trim(last.label), util::trim(h.label)))
      last.at = h.at;
  }
  add_caption_sections(doc.sections, keys, input, texts);
  add_references(doc.sections, keys, input, doc.crosscheck.references, texts);
  // The stable sort keeps insertion order within a page; finalize reorders each page later.
  std::ranges::stable_sort(doc.sections, {}, &types::Section::page);

  doc.title = input.title;
  doc.body = furniture::strip_page_stamps(input.body);
  auto& c = doc.counts;
  c.abstract_words = count_u32(util::word_count(doc.abstract_text));
  c.body_words = input.body_words;
  c.references = doc.crosscheck.references.total;
  c.figures = count_u32(doc.crosscheck.figures.defined.size());
  c.tables = count_u32(doc.crosscheck.tables.defined.size());
  c.display_items = c.figures + c.tables;
  c.authors = count_u32(doc.crosscheck.authors.authors.size());
  return doc;
}

// Takes at most the first ten words, joined by single spaces.
std::string snippet_words(std::string_view text) {
  const auto words = util::words(text);
  return join_words(std::span(words).first(std::min<size_t>(words.size(), 10)));
}

}  // namespace vantorel::structure
