/*
 * Looks for section headings that the existing section list missed by asking a vision model to
 * read a few chosen pages. `suspect_pages` marks pages through three heuristics: jumps in
 * top-level heading numbers, long runs of pages with no heading, and the stretch before
 * References. `pages_to_read` keeps only pages whose text has a plausible unlisted heading line.
 * `recover` renders each kept page, sends it with `kPrompt`, and passes the JSON reply to
 * `take_headings`, which accepts a heading only if it matches the page text and passes
 * `reject_recovered`. A shared set of normalized labels (`norm`) stops any heading from being
 * added twice, and `merge` puts the results into page order.
 */
#include "structure/toc_vision.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "pdf/page.h"
#include "run/observer.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::toc_vision {

// The reply must be an object with a "headings" array of strings, since that is the only shape
// `take_headings` reads.
const std::string_view kPrompt = R"prompt(This is one page of an academic manuscript. List ONLY the section and subsection HEADINGS typeset as headings on this page — a heading is a short standalone line, usually bold or larger, that begins a numbered or named section of the article, e.g. "III. METHODS", "A. Data collection", "Discussion and conclusion", "ACKNOWLEDGMENTS".
Copy each heading EXACTLY as printed.
Do NOT include: figure or table CAPTIONS; anything inside a TABLE (column headers, row labels like "Characteristic" or "Comorbidities", or cell values); running headers or footers; page or line numbers; the paper title; author names; equations; or body sentences.
Only list headings actually printed on THIS page — never repeat the examples above.
Return JSON ONLY: {"headings": ["..."]}. If the page has no headings: {"headings": []})prompt";

namespace {

// Extended mode: white space and the "#" comments are not part of the pattern.
constexpr std::string_view kCitationPattern = R"re((?x)
            \b[A-Z][A-Za-z'’-]+,\s+[A-Z]\.        # Surname, X.
            | \((?:19|20)\d{2}[a-z]?\)\.?\s*$   # trailing (2005).
            | \bet\s+al\b                         # et al
        )re";

// `pages_to_read` stops once this many pages are chosen, so at most this many vision calls run per
// document.
constexpr size_t kMaxPages = 8;
// `duration_cast` truncates, so 119.9 elapsed seconds counts as 119 and one more page may still
// start.
constexpr std::chrono::seconds::rep kBudgetSecs = 119;  // no page starts after more whole seconds than this
// Passed to the renderer for each page image; the stored `page.png` is sent only when rendering is
// not possible.
constexpr float kRenderScale = 1.5f;
// Replaces the caller's timeout for each single vision call.
constexpr uint64_t kTimeoutSecs = 45;
constexpr float kRecoveredConfidence = 0.7f;
// For example, "2." on page 3 followed by "4." on page 20 spans 17 pages, so no pages are added.
constexpr uint32_t kNumberingSpan = 13;  // a numbering gap spread wider than this is no missed heading
// The last section before References must be at most this many pages earlier for that stretch to
// be read.
constexpr uint32_t kReferencesReach = 4;

// Characters around a section enumerator: "(1)", "§3", "2.", "a)", "3 –".
constexpr std::array<std::string_view, 3> kEnumOpeners = {"#", "(", "§"};
// The dashes "–" and "—" take several UTF-8 bytes, so they are matched as whole substrings and
// never byte by byte.
constexpr std::array<std::string_view, 7> kEnumClosers = {")", "-", ".", ":", "|", "–", "—"};

// An empty string counts as not numeric.
bool all_ascii_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// The text after its first word, trimmed at the start.
std::string_view after_first_word(std::string_view text, std::string_view first) {
  // `first` must view into `text`, because its offset comes from pointer subtraction.
  return util::trim_start(text.substr(static_cast<size_t>(first.data() - text.data()) + first.size()));
}

// Drops one leading piece from the set as long as one matches.
template <size_t N>
std::string_view strip_pieces(std::string_view s, const std::array<std::string_view, N>& pieces, bool front) {
  // After each cut the scan starts again at the first piece, so stacked marks are all removed. For
  // example, "2.)" stripped at the back loses ")" and then ".", leaving "2".
  for (bool cut = true; cut && !s.empty();) {
    cut = false;
    for (auto p : pieces) {
      if (front ? s.starts_with(p) : s.ends_with(p)) {
        s = front ? s.substr(p.size()) : s.substr(0, s.size() - p.size());
        cut = true;
        break;
      }
    }
  }
  return s;
}

// True for a word built only of closers, such as "–" or "--", which stands as the separator in "A
// – Data".
bool only_separators(std::string_view word) {
  return !word.empty() && strip_pieces(word, kEnumClosers, true).empty();
}

// Checks only the letters and a length of at most four; the order of the letters is not checked.
bool is_roman_letters(std::string_view s) {
  return !s.empty() && s.size() <= 4 &&
         std::ranges::all_of(s, [](char c) { return std::string_view("IVXLCivxlc").find(c) != std::string_view::npos; });
}

// One or two digits and dotted numbers like "2.1" always count. A lone letter or Roman letters
// count only when decorated, so a plain leading word such as "A" or "I" in a sentence is not
// stripped.
bool is_enumerator(std::string_view core, bool decorated) {
  if (all_ascii_digits(core) && core.size() <= 2) return true;
  const bool dotted = core.find('.') != std::string_view::npos &&
                      std::ranges::any_of(core, [](char c) { return c >= '0' && c <= '9'; }) &&
                      std::ranges::all_of(core, [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
  if (dotted) return true;
  if (!decorated) return false;
  const bool letter = core.size() == 1 && ((core[0] >= 'A' && core[0] <= 'Z') || (core[0] >= 'a' && core[0] <= 'z'));
  return letter || is_roman_letters(core);
}

// Lower-case letters and other characters give 0, which makes `roman_value` reject the whole
// string.
int roman_digit(char c) {
  switch (c) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    default: return 0;
  }
}

// An upper-case Roman numeral from 1 to 399; a single letter counts only below 50.
std::optional<uint64_t> roman_value(std::string_view s) {
  // A digit smaller than the one after it is subtracted: "XIV" gives 10 − 1 + 5 = 14.
  int64_t total = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const int v = roman_digit(s[i]);
    if (v == 0) return std::nullopt;
    const int next = i + 1 < s.size() ? roman_digit(s[i + 1]) : 0;
    total += v < next ? -v : v;
  }
  if (s.size() == 1 && total >= 50) return std::nullopt;
  if (total < 1 || total > 399) return std::nullopt;
  return static_cast<uint64_t>(total);
}

// The number of a heading whose first word is "2." or "IV.".
std::optional<uint64_t> heading_number(std::string_view label) {
  // Only top-level numbers count. "2.1." has head "2.1", which is neither all digits nor Roman, so
  // subsections give nothing.
  const auto ws = util::words(label);
  if (ws.empty() || !ws[0].ends_with('.')) return std::nullopt;
  const auto head = ws[0].substr(0, ws[0].size() - 1);
  if (all_ascii_digits(head)) return util::parse_u64(head);
  return roman_value(head);
}

// Collects page numbers clamped to 1..last without duplicates and returns them in ascending order.
class PageSet {
 public:
  explicit PageSet(uint32_t last) : last_(last) {}
  void add(uint64_t from, uint64_t to) {
    // Both ends are inclusive; when `to` is below `from`, nothing is added.
    for (uint64_t p = std::max<uint64_t>(from, 1); p <= std::min<uint64_t>(to, last_); ++p)
      pages_.insert(static_cast<uint32_t>(p));
  }
  std::vector<uint32_t> sorted() const { return {pages_.begin(), pages_.end()}; }

 private:
  uint32_t last_;
  std::set<uint32_t> pages_;
};

// Walks the numbered headings in list order. For example, "2." on page 4 followed by "4." on page
// 6 adds pages 4 through 6. `prev` moves on at every numbered heading, so a number that goes down
// or repeats adds nothing.
void add_numbering_gaps(const std::vector<types::Section>& sections, PageSet& out) {
  std::optional<std::pair<uint64_t, uint32_t>> prev;  // number, page
  for (const auto& s : sections) {
    const auto n = heading_number(s.label);
    if (!n) continue;
    // The `s.page >= prev->second` test comes first so that the unsigned subtraction after it
    // cannot wrap.
    if (prev && *n > prev->first + 1 && s.page >= prev->second && s.page - prev->second < kNumberingSpan)
      out.add(prev->second, s.page);
    prev = std::pair(*n, s.page);
  }
}

// Figure and table captions are left out. Headings on pages 3 and 7 differ by 4 and add pages 4
// through 7, while pages 3 and 5 (a difference of 2) add nothing.
void add_page_gaps(const std::vector<types::Section>& sections, PageSet& out) {
  std::set<uint32_t> pages;
  for (const auto& s : sections)
    if (!is_display(s.label)) pages.insert(s.page);
  for (auto it = pages.begin(); it != pages.end() && std::next(it) != pages.end(); ++it)
    if (*std::next(it) - *it > 2) out.add(uint64_t{*it} + 1, *std::next(it));
}

// Uses the first References section. Among the sections listed before it, it takes the highest
// page not past the References page and adds the span from there to the References page.
void add_before_references(const std::vector<types::Section>& sections, PageSet& out) {
  const auto refs = std::ranges::find_if(sections, [](const types::Section& s) { return is_references(s.label); });
  if (refs == sections.end()) return;
  std::optional<uint32_t> nearest;
  for (auto it = sections.begin(); it != refs; ++it)
    if (it->page <= refs->page) nearest = std::max(nearest.value_or(0), it->page);
  if (nearest && refs->page - *nearest <= kReferencesReach) out.add(*nearest, refs->page);
}

// Suspect pages with a page record holding a candidate line, each with its first record.
std::vector<const pdf::PageImage*> pages_to_read(const std::vector<uint32_t>& suspects,
                                                 const std::vector<pdf::PageImage>& pages,
                                                 const std::unordered_set<std::string>& known) {
  // A page may have several records. Every record is checked for a candidate line, but only the
  // first record of a page is sent. The output follows the ascending order of `suspects`.
  std::map<uint32_t, std::vector<const pdf::PageImage*>> by_page;
  for (const auto& p : pages) by_page[p.page].push_back(&p);
  std::vector<const pdf::PageImage*> out;
  for (uint32_t page : suspects) {
    auto it = by_page.find(page);
    if (it == by_page.end()) continue;
    const auto& records = it->second;
    if (std::ranges::any_of(records, [&](const pdf::PageImage* r) { return has_heading_candidate(r->text, known); }))
      out.push_back(records.front());
    if (out.size() == kMaxPages) break;
  }
  return out;
}

// The reply's headings that are printed on the page and new to the list.
void take_headings(const Json& reply, const pdf::PageImage& page, std::optional<uint32_t> references_page,
                   std::unordered_set<std::string>& known, std::vector<types::Section>& found) {
  // A malformed reply is skipped without an error, so that page adds nothing.
  if (!reply.is_object()) return;
  const auto headings = reply.find("headings");
  if (headings == reply.end() || !headings->is_array()) return;
  for (const auto& item : *headings) {
    if (!item.is_string()) continue;
    const std::string_view text = util::trim(item.get_ref<const std::string&>());
    // The length is in bytes after trimming, and figure and table captions are dropped.
    if (text.size() < 3 || text.size() > 90 || is_display(text)) continue;
    auto grounded = ground(text, page.text);
    if (!grounded || reject_recovered(*grounded, page.page, references_page)) continue;
    // Rejects duplicates of existing labels and of headings taken from earlier pages, because
    // `known` lasts for the whole `recover` run.
    if (!known.insert(norm(*grounded)).second) continue;
    types::Section s;
    s.label = std::move(*grounded);
    s.page = page.page;
    s.confidence = kRecoveredConfidence;
    found.push_back(std::move(s));
  }
}

}  // namespace

// Lower-cases letters and expands the fi and fl ligatures. Every other character becomes a single
// space between words, with none at either end. For example, "III. METHODS" becomes "iii methods"
// and "2.1 Data" becomes "2 1 data".
std::string norm(std::string_view text) {
  std::string out;
  bool gap = false;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) {
    std::string piece;
    if (c == U'\uFB01') piece = "fi";
    else if (c == U'\uFB02') piece = "fl";
    else if (c >= 'A' && c <= 'Z') piece = static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) piece = static_cast<char>(c);
    else if (c >= 0x80 && util::is_alphanumeric(c)) piece = util::lower_char(c);
    if (piece.empty()) {
      gap = true;
      return;
    }
    // The `!out.empty()` test stops a leading space, and a space is only written ahead of a later
    // piece, so none is left trailing.
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out += piece;
  });
  return out;
}

// Matches "Figure 3", "fig.2", "Tab. 1" and similar: the prefix must be followed, after optional
// spaces, by a digit, so "Tables" and "Figures of merit" do not count.
bool is_display(std::string_view text) {
  const std::string lower = util::to_lower(util::trim(text));
  const std::string_view l = lower;
  static constexpr std::array<std::string_view, 5> kPrefixes = {"figure", "fig.", "fig ", "table", "tab."};
  return std::ranges::any_of(kPrefixes, [&](std::string_view p) {
    return l.starts_with(p) && util::is_ascii_digit(util::first_char(util::trim_start(l.substr(p.size()))));
  });
}

// An exact match of the whole trimmed text, ignoring case; "References and notes" does not match.
bool is_references(std::string_view text) {
  const std::string lower = util::to_lower(util::trim(text));
  return lower == "references" || lower == "bibliography" || lower == "literature cited";
}

// "12 Methods" becomes "Methods", while a lone "12" is kept because it is the only word.
std::string strip_line_number(std::string_view text) {
  const std::string_view t = util::trim(text);
  const auto ws = util::words(t);
  if (ws.size() >= 2 && all_ascii_digits(ws[0])) return std::string(after_first_word(t, ws[0]));
  return std::string(t);
}

// Strips a trailing number of three or more digits, then a leading enumerator. For example, "(2)
// Methods" becomes "Methods", "IV. RESULTS" becomes "RESULTS", "A – Data" becomes "Data", and
// "2021 Survey" stays the same because a four-digit number is no enumerator.
std::string strip_enumerator(std::string_view text) {
  std::string_view t = util::trim(text);
  auto ws = util::words(t);
  if (ws.size() >= 2 && ws.back().size() >= 3 && all_ascii_digits(ws.back())) {
    t = util::trim_end(t.substr(0, static_cast<size_t>(ws.back().data() - t.data())));
    ws.pop_back();
  }
  if (ws.empty()) return std::string(t);
  const std::string_view word = ws[0];
  std::string_view rest = after_first_word(t, word);
  const std::string_view core = strip_pieces(strip_pieces(word, kEnumOpeners, true), kEnumClosers, false);
  if (core.empty()) return std::string(t);

  const bool dash_next = ws.size() >= 2 && only_separators(ws[1]);
  // A single word is never stripped, since nothing would be left.
  if (!is_enumerator(core, core.size() != word.size() || dash_next) || rest.empty()) return std::string(t);
  if (dash_next && ws.size() >= 3) rest = after_first_word(rest, ws[1]);
  // If the remainder does not start with a letter, as in "2. (a)", the whole trimmed text is kept.
  if (util::is_alphabetic(util::first_char(rest))) return std::string(rest);
  return std::string(t);
}

// The regex is compiled once on first use and then shared.
bool is_citation(std::string_view text) {
  static const util::Regex re(kCitationPattern);
  return re.test(text);
}

// The union of the three heuristics, clamped to pages 1..last_page and sorted ascending.
std::vector<uint32_t> suspect_pages(const std::vector<types::Section>& sections, uint32_t last_page) {
  PageSet pages(last_page);
  add_numbering_gaps(sections, pages);
  add_page_gaps(sections, pages);
  add_before_references(sections, pages);
  return pages.sorted();
}

// A candidate line, after any leading line number is dropped, has 4–80 characters and 1–9 words.
// It starts upper-case, does not end in ",", ".", ";" or ":", and its normalized form is not
// already a known label.
bool has_heading_candidate(std::string_view page_text, const std::unordered_set<std::string>& label_norms) {
  return std::ranges::any_of(util::lines(page_text), [&](std::string_view raw) {
    const std::string line = strip_line_number(raw);
    const size_t chars = util::char_count(line);
    const size_t words = util::word_count(line);
    if (chars < 4 || chars > 80 || words < 1 || words > 9) return false;
    if (!util::is_uppercase(util::first_char(line))) return false;
    if (std::string_view(",.;:").find(line.back()) != std::string_view::npos) return false;
    return !label_norms.contains(norm(line));
  });
}

// Accepts the model's heading only if its normalized words equal the words of one page line, or of
// a line joined with up to two following non-blank lines. The heading is returned trimmed as the
// model wrote it, not as printed.
std::optional<std::string> ground(std::string_view heading, std::string_view page_text) {
  const std::string wanted_norm = norm(heading);
  const auto wanted = util::words(wanted_norm);
  // A one-word heading needs more than three characters after normalizing, so "Methods" can match
  // but "Aim" cannot.
  if (wanted.size() < 2 && (wanted.empty() || wanted[0].size() <= 3)) return std::nullopt;

  std::vector<std::string> line_norms;
  for (auto line : util::lines(page_text))
    if (!util::trim(line).empty()) line_norms.push_back(norm(strip_line_number(line)));
  std::vector<std::vector<std::string_view>> line_words;
  line_words.reserve(line_norms.size());
  for (const auto& n : line_norms) line_words.push_back(util::words(n));

  for (size_t i = 0; i < line_words.size(); ++i) {
    std::vector<std::string_view> gathered = line_words[i];
    // Lines are joined only while fewer words than wanted are gathered. An overshoot, such as a
    // 2-word line followed by a 2-word line against a 3-word heading, never matches.
    for (size_t j = i + 1; gathered.size() < wanted.size() && j < std::min(i + 3, line_words.size()); ++j)
      gathered.insert(gathered.end(), line_words[j].begin(), line_words[j].end());
    if (gathered == wanted) return std::string(util::trim(heading));
  }
  return std::nullopt;
}

// Returns true to reject. It rejects citations, and long sentence-like text of eight or more words
// containing a word such as "was" or "we". After the References page it also rejects anything that
// does not start like back matter.
bool reject_recovered(std::string_view heading, uint32_t page, std::optional<uint32_t> references_page) {
  if (is_citation(heading)) return true;
  static constexpr std::array<std::string_view, 9> kSentenceWords = {"is",   "we",  "were", "have", "been",
                                                                    "was", "are", "has",  "had"};
  const std::string normal = norm(heading);
  const auto ws = util::words(normal);
  if (ws.size() >= 8 && std::ranges::any_of(ws, [](std::string_view w) {
        return std::ranges::find(kSentenceWords, w) != kSentenceWords.end();
      }))
    return true;
  // Headings on the References page itself, or when no References heading exists, skip the
  // back-matter test.
  if (!references_page || *references_page >= page) return false;
  static constexpr std::array<std::string_view, 6> kBackMatter = {
      "supplement", "annex", "appendix", "section ", "glossary", "supporting information"};
  const std::string lower = util::to_lower(util::trim(heading));
  return std::ranges::none_of(kBackMatter, [&](std::string_view p) { return lower.starts_with(p); });
}

// Returns only new sections, each with confidence 0.7; the caller passes them to `merge`.
std::vector<types::Section> recover(const llm::VlmConfig& cfg, const pdf::PageRender& render,
                                    const std::vector<types::Section>& sections,
                                    const std::vector<pdf::PageImage>& pages, analysis::Observer& observer,
                                    const Clock& now) {
  uint32_t last_page = 0;
  for (const auto& p : pages) last_page = std::max(last_page, p.page);
  const auto suspects = suspect_pages(sections, last_page);
  if (suspects.empty()) return {};

  std::unordered_set<std::string> known;
  for (const auto& s : sections) known.insert(norm(s.label));
  std::optional<uint32_t> references_page;
  auto refs = std::ranges::find_if(sections, [](const types::Section& s) { return is_references(s.label); });
  if (refs != sections.end()) references_page = refs->page;

  const auto to_read = pages_to_read(suspects, pages, known);
  if (to_read.empty()) return {};

  // A copy of the config, so the caller's timeout and temperature stay unchanged.
  llm::VlmConfig settings = cfg;
  settings.timeout_secs = kTimeoutSecs;
  settings.temperature = 0.0f;
  const std::string prompt(kPrompt);

  std::vector<types::Section> found;
  const auto start = now();
  bool last_failed = false;
  for (size_t k = 0; k < to_read.size(); ++k) {
    if (std::chrono::duration_cast<std::chrono::seconds>(now() - start).count() > kBudgetSecs) break;
    observer.status(fmt::format("Double-checking section headings ({} of {})…", k + 1, to_read.size()));
    const pdf::PageImage& page = *to_read[k];
    // Rendering is skipped when no renderer is set; a missing or failed render falls back to the
    // stored `page.png`.
    auto rendered = render ? render(page.page, kRenderScale) : Result<pdf::Bytes>(fail("no renderer"));
    auto reply = llm::vision_json(settings, rendered ? *rendered : page.png, prompt);
    if (!reply) {
      // A single failed call skips that page, but two failures in a row end the loop; a success
      // resets the count.
      if (last_failed) break;
      last_failed = true;
      continue;
    }
    last_failed = false;
    take_headings(*reply, page, references_page, known, found);
  }
  return found;
}

// Each recovered section goes before the first section on a later page, so it follows every
// section already on its own page. It is appended at the end when no later page exists.
void merge(std::vector<types::Section>& sections, std::vector<types::Section> recovered) {
  for (auto& r : recovered) {
    auto at = std::ranges::find_if(sections, [&](const types::Section& s) { return s.page > r.page; });
    sections.insert(at, std::move(r));
  }
}

}  // namespace vantorel::toc_vision
