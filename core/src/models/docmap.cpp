/*
 * Builds a manuscript's page map from page images. Each page goes to the vision model once per
 * pass, and the JSON readings are merged: the first title found, the longest abstract, per-page
 * counts and headings that are also found in the page's own text. Merge holds this state across
 * pages, and headings are reported to the observer as each page is added. The text model then
 * weeds the merged headings. compute_counts measures the body between the abstract's tail and the
 * last "references" or "bibliography" match in the joined page text.
 */
#include "models/docmap.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "native/furniture.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::docmap {
namespace {

// Candidates this long are cut at their colon ("Methods: we enrolled …").
constexpr size_t kLongCandidateWords = 9;
// A long candidate is kept only if its text before the first colon has at most this many words;
// "Methods: we enrolled forty patients at two sites" is cut to "Methods".
constexpr size_t kMostLabelWords = 6;
// The body starts right after the first place the abstract's last 40 characters occur in the page
// text.
constexpr size_t kAbstractTailChars = 40;
constexpr size_t kDebugTextChars = 160;

// Asks for one page image; the reply's members are read by text_member, count_member and
// candidates.
constexpr std::string_view kPagePrompt =
    R"(This is ONE page from an Editorial Manager submission package. Read the page IMAGE and copy text VERBATIM. Return ONLY JSON:
{"page_type":"<manuscript|paperwork|supplement>",
 "title":"<article title if on this page, else empty>",
 "abstract":"<the FULL abstract text verbatim if the abstract is on this page (every word, including structured sub-labels), else empty>",
 "keywords":["<listed keywords on this page, if any>"],
 "section_headings":["<each section heading visible on THIS page, top-to-bottom, verbatim>"],
 "figure_count":<distinct figures on this page, else 0>,
 "table_count":<distinct tables on this page, else 0>,
 "reference_count":<numbered reference-list entries on this page, else 0>}
page_type: "manuscript" = the article itself (title page, abstract, body, references, back matter). "paperwork" = Editorial Manager machinery (cover/metadata sheet, cover letter, revision notes, authorship forms, "Click here to access/download"). "supplement" = appendices / supplementary material.
A section heading is a SHORT label (<=6 words) titling a block of the article — never a sentence, never submission paperwork. INCLUDE prominent body headings (Introduction, Background, Methods, Results, Discussion, Conclusions) AND short inline 'label:' sections (Keywords, Funding, Disclosures, Competing interests, Acknowledgments, Data availability, Author contributions, References). DO NOT include: form fields (Manuscript Number, Article Type, Corresponding Author...), author names/affiliations/word-count lines, sentences, or individual reference entries. List each heading once, in reading order.)";

// Sent with the merged heading labels as a JSON list; the reply's "headings" decides which ones
// verify keeps.
constexpr std::string_view kVerifyPrompt =
    R"(Below is an ordered list of candidate section headings from one manuscript. ALMOST ALL are real and MUST be kept. Return ONLY JSON {"headings":[...]} — the same list with ONLY the obvious non-headings removed: (a) sentence fragments, (b) metadata lines ("Word count", "Running title", "Corresponding author"). KEEP everything else (ALL-CAPS headings, back-matter labels, Keywords, Patient summary, Take-home message, named subsections). When unsure, KEEP. Preserve order and exact text.)";

// The member as trimmed text; empty when absent or not a string.
std::string text_member(const Json& reading, const char* key) {
  auto it = reading.find(key);
  return it != reading.end() && it->is_string() ? std::string(util::trim(it->get_ref<const std::string&>())) : "";
}

// The member as a count; anything but an unsigned integer counts 0.
uint64_t count_member(const Json& reading, const char* key) {
  auto it = reading.find(key);
  // A negative number, a fraction or a count written as a string all read as 0 here.
  return it != reading.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

// The heading candidates of one reading, trimmed; long ones cut at their colon or dropped.
std::vector<std::string> candidates(const Json& reading) {
  std::vector<std::string> out;
  auto it = reading.find("section_headings");
  if (it == reading.end() || !it->is_array()) return out;
  for (const auto& item : *it) {
    if (!item.is_string()) continue;
    std::string_view c = util::trim(item.get_ref<const std::string&>());
    if (c.empty()) continue;
    // With no colon, find gives npos and substr keeps the whole candidate, which then has more
    // than 6 words and is dropped.
    if (util::word_count(c) >= kLongCandidateWords) {
      c = util::trim(c.substr(0, c.find(':')));
      if (c.empty() || util::word_count(c) > kMostLabelWords) continue;
    }
    out.emplace_back(c);
  }
  return out;
}

// Prints each pass's page type and raw heading list, then the start of the page's text layer,
// which is the text the headings are grounded against.
void debug_page(const pdf::PageImage& page, const std::vector<Json>& readings) {
  for (size_t k = 0; k < readings.size(); ++k) {
    auto headings = readings[k].find("section_headings");
    diag::raw(fmt::format("[dbg] p{} pass{}: type={} headings={}\n", page.page, k + 1,
                          util::debug_quoted(text_member(readings[k], "page_type")),
                          headings == readings[k].end() ? std::string() : util::dump(*headings)));
  }
  diag::raw(fmt::format("[dbg] p{} text({} chars): {}\n", page.page, util::char_count(page.text),
                        util::debug_quoted(util::first_chars(page.text, kDebugTextChars))));
}

// The merge of every page read so far.
class Merge {
 public:
  // passes_ is the number of passes asked for, not the readings received, so a skipped pass lowers
  // every heading's confidence on that page.
  Merge(uint32_t passes, analysis::Observer& observer) : passes_(passes), observer_(observer) {}

  void add_page(const pdf::PageImage& page, const std::vector<Json>& readings) {
    uint64_t figures = 0, tables = 0, references = 0;
    for (const auto& r : readings) {
      // The first non-empty title over all pages and readings stays; later ones never replace it.
      if (title.empty()) title = text_member(r, "title");
      // The longest abstract reading over the whole document wins, so an abstract split over two
      // pages keeps only its longer part.
      if (std::string a = text_member(r, "abstract"); a.size() > abstract.size()) abstract = std::move(a);
      // Within a page the readings' largest count is taken, so passes that agree are not added up;
      // figures and tables then sum over pages, while references keep the largest single-page
      // value.
      figures = std::max(figures, count_member(r, "figure_count"));
      tables = std::max(tables, count_member(r, "table_count"));
      references = std::max(references, count_member(r, "reference_count"));
    }
    figures_ += figures;
    tables_ += tables;
    references_ = std::max(references_, references);
    ground_headings(page, readings);
  }

  uint32_t figures() const { return util::count_u32(figures_); }
  uint32_t tables() const { return util::count_u32(tables_); }
  uint32_t references() const { return util::count_u32(references_); }

  std::string title;
  std::string abstract;
  std::vector<types::Section> headings;

 private:
  // Headings printed on the page, each counted once per reading, sent as the page is merged.
  void ground_headings(const pdf::PageImage& page, const std::vector<Json>& readings) {
    // Candidates go through the same norm, so a heading is grounded when its collapsed,
    // lower-cased form is a substring of the page's collapsed, lower-cased text.
    const std::string text = norm(page.text);
    std::vector<std::string> forms;
    std::map<std::string, std::pair<std::string, uint32_t>> seen;  // form → (first text, readings)
    for (const auto& r : readings) {
      std::set<std::string> counted;
      for (auto& c : candidates(r)) {
        std::string form = norm(c);
        // Forms under 2 characters are skipped, since a single letter would be found in almost any
        // page text.
        if (form.size() < 2 || text.find(form) == std::string::npos) continue;
        // The first reading's spelling of a form becomes the label; later readings only add to its
        // count.
        auto [it, fresh] = seen.try_emplace(form, std::move(c), 0);
        if (fresh) forms.push_back(form);
        // Each reading adds at most 1 per form; with 3 passes, a heading listed by two readings
        // gets confidence 2/3, about 0.67.
        if (counted.insert(std::move(form)).second) ++it->second.second;
      }
    }
    for (const auto& form : forms) {
      // emitted_ spans the whole document, so a heading printed on several pages is reported and
      // kept only for the first page it is grounded on.
      if (!emitted_.insert(form).second) continue;
      const auto& [label, count] = seen.at(form);
      // The float is the share of passes that listed this heading on this page.
      types::Section s{label, page.page, {}, {}, static_cast<float>(count) / static_cast<float>(passes_), 0, "", ""};
      observer_.section(s);
      headings.push_back(std::move(s));
    }
  }

  uint32_t passes_;
  analysis::Observer& observer_;
  uint64_t figures_ = 0, tables_ = 0, references_ = 0;
  std::set<std::string> emitted_;
};

// Distinct list numbers ("1.", "2)", "+3.") opening the lines of the reference list.
uint32_t numbered_entries(std::string_view list) {
  std::set<uint64_t> numbers;
  for (auto line : util::lines(list)) {
    line = util::trim_start(line);
    // The text before the first '.' or ')' must be 1 to 3 characters and parse as a number: "12.
    // Smith J" gives 12, while "2023). Title" has a 4-character lead and is skipped.
    const size_t mark = line.find_first_of(".)");
    if (mark == std::string_view::npos) continue;
    std::string_view lead = line.substr(0, mark);
    const size_t chars = util::char_count(lead);
    if (chars < 1 || chars > 3) continue;
    if (auto n = util::parse_u64(lead)) numbers.insert(*n);
  }
  // Numbers are counted once each, so a repeated number or a wrapped entry does not add to the
  // count.
  return util::count_u32(numbers.size());
}

// Where the last match of the pattern starts.
std::optional<size_t> last_match(const util::Regex& re, std::string_view text) {
  // The last match is used so an earlier mention of the word in the body does not end the body
  // early.
  const auto all = re.find_all(text);
  if (all.empty()) return std::nullopt;
  return all.back().start();
}

}  // namespace

std::string norm(std::string_view text) { return util::to_lower(util::collapse_ws(text)); }

uint32_t word_count(std::string_view text) {
  size_t n = 0;
  // A piece counts only if it holds a letter or digit, so lone dashes or bullets add nothing.
  for (auto w : util::words(text))
    if (!util::alnum_runs(w).empty()) ++n;
  return util::count_u32(n);
}

CountsAndBody compute_counts(std::string_view text, std::string_view abstract, uint32_t references,
                             uint32_t figures, uint32_t tables) {
  // Case-insensitive and not tied to a line start, so the word anywhere in the text counts as a
  // match.
  static const util::Regex references_re("(?i)references");
  static const util::Regex bibliography_re("(?i)bibliography");
  size_t start = 0;
  if (!abstract.empty()) {
    const std::string_view tail = util::last_chars(abstract, kAbstractTailChars);
    // If the tail is not found, start stays 0 and the body begins at the top of the text.
    if (size_t at = text.find(tail); at != std::string_view::npos) start = at + tail.size();
  }
  std::optional<size_t> list = last_match(references_re, text);
  if (!list) list = last_match(bibliography_re, text);
  const size_t end = list.value_or(text.size());
  // When the abstract's tail lies after the last list match, say start 500 and end 300, the body
  // runs from 500 to the end of the text.
  const std::string_view body = start < end ? text.substr(start, end - start) : text.substr(start);

  CountsAndBody out;
  out.body = std::string(util::trim(body));
  out.counts.abstract_words = word_count(abstract);
  out.counts.body_words = word_count(body);
  // The model's count wins when non-zero; otherwise numbered lines are counted from the last list
  // match to the end, and 0 when there is no match.
  out.counts.references = references != 0 ? references : list ? numbered_entries(text.substr(*list)) : 0;
  out.counts.figures = figures;
  out.counts.tables = tables;
  // Summed in 64 bits before count_u32 converts it.
  out.counts.display_items = util::count_u32(uint64_t{figures} + tables);
  return out;
}

Result<std::vector<types::Section>> verify(const llm::VlmConfig& cfg, const std::vector<types::Section>& headings) {
  Json labels = Json::array();
  for (const auto& h : headings) labels.push_back(h.label);
  auto reply = llm::text_json(cfg, std::string(kVerifyPrompt) + "\n\nCANDIDATES:\n" + util::dump(labels));
  if (!reply) return fail(reply.error());
  std::set<std::string> kept;
  if (auto it = reply->find("headings"); it != reply->end() && it->is_array())
    for (const auto& item : *it)
      if (item.is_string()) kept.insert(norm(item.get_ref<const std::string&>()));
  // A reply with no usable "headings" is treated as no filtering, and every heading stays rather
  // than none.
  if (kept.empty()) return headings;
  std::vector<types::Section> out;
  for (const auto& h : headings)
    if (kept.contains(norm(h.label))) out.push_back(h);
  return out;
}

Result<DocMap> build(const std::vector<pdf::PageImage>& pages, const llm::VlmConfig& cfg,
                     analysis::Observer& observer) {
  // A configured pass count of 0 still reads each page once.
  const uint32_t passes = std::max<uint32_t>(cfg.passes, 1);
  const bool debug = diag::env("VANTOREL_DEBUG").has_value();
  Merge merge(passes, observer);
  for (const auto& page : pages) {
    std::vector<Json> readings;
    for (uint32_t pass = 1; pass <= passes; ++pass) {
      observer.status(fmt::format("Reading page {} of {} (pass {}/{})…", page.page, pages.size(), pass, passes));
      auto reading = llm::vision_json(cfg, page.png, std::string(kPagePrompt));
      // A failed call or a non-object reply skips only that pass; the page is merged from the
      // readings that did arrive.
      if (!reading || !reading->is_object()) {
        diag::raw(fmt::format("[docmap] page {} pass {} skipped: {}\n", page.page, pass,
                              reading ? "the reply is no JSON object" : reading.error()));
        continue;
      }
      readings.push_back(std::move(*reading));
    }
    // A page with no readings adds nothing, not even to the counts.
    if (readings.empty()) continue;
    if (debug) debug_page(page, readings);
    merge.add_page(page, readings);
  }

  // Verification runs only with two or more headings, and a failed or empty result keeps the
  // merged list.
  if (merge.headings.size() > 1)
    if (auto verified = verify(cfg, merge.headings); verified && !verified->empty())
      merge.headings = std::move(*verified);

  std::string full;
  // Pages are joined with newlines, so the abstract tail and the reference list can be found
  // across page breaks.
  for (size_t i = 0; i < pages.size(); ++i) full += (i ? "\n" : "") + pages[i].text;
  DocMap map;
  map.title = std::move(merge.title);
  // Page stamps are stripped from both the abstract and the full text, so the abstract's tail can
  // match the text it is searched in.
  map.abstract = furniture::strip_page_stamps(merge.abstract);
  auto counted = compute_counts(furniture::strip_page_stamps(full), map.abstract, merge.references(),
                                merge.figures(), merge.tables());
  map.headings = std::move(merge.headings);
  map.body = std::move(counted.body);
  map.counts = counted.counts;
  return map;
}

}  // namespace vantorel::docmap
