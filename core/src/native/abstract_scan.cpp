/*
 * Finds an article's abstract in the text of its first pages and returns it with the page it opens
 * on. The window pages are turned into one list of cleaned Entry lines. Three opening finders then
 * run in turn: an abstract heading, a structured label, and a summary heading. The first finder
 * that yields any opening decides, and CandidateScan reads each of its openings line by line until
 * a stop rule fires. Only when no finder yields an opening are the block above a keywords label,
 * and then the block above an Introduction heading, tried. The regexes are built once and shared
 * through re().
 */
#include "native/abstract_scan.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "native/furniture.h"
#include "native/lines/column_split_debug.h"
#include "native/title_scan.h"
#include "util/diag.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::structure {
namespace {

// Window pages need at least 40 words, and at most 9 such pages are read. Openings are sought on
// the first 8, bare labels on the first 3 and fallbacks on the first 2. All of these count by
// window index, not by page number.
constexpr size_t kWindowMinWords = 40;
constexpr size_t kReadPages = 9;
constexpr size_t kOpeningPages = 8;
constexpr size_t kBareLabelPages = 3;
constexpr size_t kFallbackPages = 2;
// A line key that repeats on kRunningLinePages pages needs this many words to count as a running
// line.
constexpr size_t kRunningLineWords = 3;
constexpr size_t kRunningLinePages = 3;
// A page counts as line-numbered only with at least this many non-blank lines.
constexpr size_t kNumberedMinLines = 5;
// An opening label needs a line of prose after it.
constexpr size_t kFollowWords = 8;
// An abstract holds more than 19 words.
constexpr size_t kMinWords = 20;
// A keywords line met before more than 149 words may interrupt the abstract rather than end it;
// resume_point then looks up to 14 lines ahead.
constexpr size_t kKeywordsInterruptWords = 149;
constexpr size_t kResumeLookahead = 14;
// Capital late labels are excepted from stops only while the text holds at most 99 words.
constexpr size_t kCapitalsWords = 99;
// A line starting "manuscript" with more than 8 words stops the scan; one of at most 2 words stops
// it only once kMinWords are read.
constexpr size_t kManuscriptStopWords = 8;
constexpr size_t kManuscriptShortWords = 2;
// Fallback blocks must hold 60 to 400 words, both bounds inclusive.
constexpr size_t kFallbackMinWords = 60;
constexpr size_t kFallbackMaxWords = 400;
// Characters of a line quoted in the debug messages.
constexpr size_t kOpenedQuoteChars = 60;
constexpr size_t kBreakQuoteChars = 50;

struct Patterns {
  // Group 1 holds the text after a colon, stop or dash, and group 2 holds text after spaces that
  // starts with a capital. A bare "Abstract", optionally numbered or followed by a short
  // parenthesis, matches with neither group.
  util::Regex abstract_opening{
      R"(^(?:\d+\.?[ \t]+)?(?i:(?:structured[ \t]+)?abstract)(?:[ \t]*\([^)]{1,40}\))?(?:[ \t]*[:.\-—][ \t]*(.*)|[ \t]+([A-Z].*)|It is made available.*)?$)"};
  util::Regex word_count{R"((?i)^\s*(?:word\s*count|\d+\s*words?\b))"};
  util::Regex summary_opening{R"(^(?i:summary|synopsis)(?:[ \t]*[:.][ \t]*(.*)|[ \t]+[—–-][ \t]+(.*))?$)"};
  util::Regex labelled_opening{
      R"(^(?i:background|objectives?|introduction|purpose|aims?|importance|context|rationale)(?:[ \t]+(?:(?i:and)|&)[ \t]+(?i:objectives?|aims?|purpose|methods?))?[ \t]*[:.—–-][ \t]*\S)"};
  util::Regex late_label{R"((?i)\b(methods?|results?|conclusions?|findings)[ \t]*[:.—–-]|^(?i:methods?|results?|conclusions?)$)"};
  util::Regex bare_opening_label{R"(^(?i:background|objectives?|purpose|aims?|importance)$)"};
  util::Regex intro_label{R"(^(?i:introduction|background|objectives?|aims?|purpose|importance)\b)"};
  // Lines that end an abstract: keywords, journal front matter, rights notices, a numbered
  // introduction or methods heading, other kinds of summary, and affiliation lines led by a
  // footnote number.
  util::Regex stop_label{
      R"((?i)^(keywords?|key[ \t]*words|index[ \t]*terms|jel\b|funding[ \t]*:|funding[ \t]*$|citation[ \t]*:|(?:academic[ \t]+)?editor[ \t]*:|received[ \t]+(?:\d{1,2}[ \t]+)?(?:january|february|march|april|may|june|july|august|september|october|november|december)\b|copyright[ \t]*:|©[ \t]*\d{4}|[^\p{L}\p{N}\s]?[ \t]*(?:19|20)\d{2}[ \t]+[^\n]{0,80}?\b(?:published[ \t]+by|all[ \t]+rights)|competing[ \t]+interests?[ \t]*:|conflicts?[ \t]+of[ \t]+interest[ \t]*:|data[ \t]+availability(?:[ \t]+statement)?[ \t]*:|main(?:[ \t]+text)?[ \t]*:?[ \t]*$|acknowledge?ments?\b|references?[ \t]*:?[ \t]*$|patient summary\b|trial registration\b|(?:\d+\.?[ \t]+)?introduction\b|[IVX]+\.[ \t]+introduction\b|\d+\.?[ \t]+(?:background|methods?|materials)\b|author summary\b|significance statement\b|lay summary\b|plain language summary\b|highlights\b|take home message|advancing practice|running (?:title|head)\b|corresponding author\b|e-?mail\b|\d{1,2}[ \t]+[A-Z][^\n]{0,80}\b(?:university|institute|department|hospital|school|laboratory|faculty)\b))"};
  util::Regex subhead{
      R"((?i)^(?:background|objectives?|aims?|purpose|design|setting|participants|patients|methods?|materials and methods|interventions?|main outcomes?|measurements?|results?|conclusions?|evidence acquisition|evidence synthesis|importance|key findings|limitations|significance|patient summary|case (?:presentation|report|description|summary)|data sources|eligibility criteria(?: for selecting studies)?|study selection|data extraction|main outcome measures?|primary outcomes?|secondary outcomes?|exposures?|discussion|findings|interpretation|implications|trial registration|registration)$)"};
  util::Regex sidebar_label{
      R"((?i)^(?:article[ \t]+(?:type|history|info(?:rmation)?)|received|revised|accepted|available[ \t]+online)[ \t]*:)"};
  // A label of 3 to 60 characters before a colon or dash, followed by text, as in "Study design:
  // ...".
  util::Regex inline_label{R"(^[^:—–]{3,60}[:—–][ \t]*\S)"};
  util::Regex capital_label{
      R"(^(?i:conclusions?|results?|methods?|interpretation|findings|patient summary|objectives?|design|setting|participants|interventions?|measurements?|limitations)[ \t]+[A-Z0-9])"};
  util::Regex page_of{R"((?i)^page\s+\d+(\s+of\s+\d+)?$)"};
  // A margin number of up to three digits followed by white space, as printed on line-numbered
  // manuscripts.
  util::Regex line_number{R"(^\d{1,3}[ \t]+)"};
  util::Regex page_number{R"((?i)^(?:page\s+)?\d{1,4}$)"};
  // One to three capitalised words, then a name ending in a one- or two-digit mark, as in a
  // byline.
  util::Regex author_line{R"(^(?:[A-Z][\p{L}.'’-]+[ \t]+){1,3}[A-Z][\p{L}'’-]+[ \t]?\d{1,2}(?:[ \t]*[,;]|[ \t]*$))"};
};

// A function-local static, so the patterns are built on first use and shared by every later call.
const Patterns& re() {
  static const Patterns patterns;
  return patterns;
}

// One line of the scanned pages: trimmed, margin number removed; empty for a blank line.
struct Entry {
  uint32_t page = 0;
  size_t window = 0;  // index among the window pages
  std::string text;
};

// An opening found by a finder. text is the abstract text on the opening line itself, empty for a
// bare heading. structured marks a labelled opening, which result() accepts only if later labels
// prove the structure.
struct Candidate {
  std::string text;
  size_t index = 0;  // of the opening line
  bool structured = false;
};

std::vector<std::string_view> trimmed_lines(std::string_view text) {
  auto out = util::lines(text);
  for (auto& line : out) line = util::trim(line);
  return out;
}

// Trailing white space and ASCII digits removed until none is left, lower-cased.
std::string line_key(std::string_view line) {
  // Trimming and digit removal alternate: "Annals of Things 2021 12" loses "12", then the space,
  // then "2021", giving "annals of things". Varying page numbers therefore do not split one
  // running line into many keys.
  for (;;) {
    std::string_view t = util::trim_end(line);
    while (!t.empty() && t.back() >= '0' && t.back() <= '9') t.remove_suffix(1);
    if (t.size() == line.size()) break;
    line = t;
  }
  return util::to_lower(line);
}

std::string_view without_trailing_colons(std::string_view line) {
  while (line.ends_with(':')) line.remove_suffix(1);
  return line;
}

bool subhead(std::string_view line) { return re().subhead.test(without_trailing_colons(line)); }

// Only the first code point is tested; an empty line gives false.
bool starts_lower(std::string_view line) {
  size_t i = 0;
  return !line.empty() && util::is_lowercase(util::next_char(line, i));
}

bool has_lower(std::string_view line) {
  bool found = false;
  util::for_each_char(line, [&](char32_t c, size_t, size_t) { found = found || util::is_lowercase(c); });
  return found;
}

// Also true for a line with no letters at all.
bool all_letters_capital(std::string_view line) {
  bool all = true;
  util::for_each_char(line, [&](char32_t c, size_t, size_t) { all = all && (!util::is_alphabetic(c) || util::is_uppercase(c)); });
  return all;
}

bool ends_with_any(std::string_view text, std::string_view marks) {
  text = util::trim(text);
  return !text.empty() && marks.find(text.back()) != std::string_view::npos;
}

// Only A–Z are folded, so non-ASCII letters must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string quoted(std::string_view text, size_t chars) {
  return native::lines::split_debug::value(util::first_chars(text, chars));
}

// Page order is kept; pages under 40 words are skipped and do not count toward the limit of 9.
std::vector<const pages::Text*> window_pages(const pages::Texts& pages) {
  std::vector<const pages::Text*> out;
  for (const auto& p : pages) {
    if (out.size() == kReadPages) break;
    if (util::word_count(p.text) >= kWindowMinWords) out.push_back(&p);
  }
  return out;
}

// Keys of three words or more that repeat on three pages or more and are no abstract label.
std::set<std::string> running_lines(const std::vector<const pages::Text*>& window) {
  // Each key maps to the set of pages it appears on, so a line repeated on one page counts once.
  std::map<std::string, std::set<uint32_t>> pages_of;
  for (const auto* p : window)
    for (auto line : trimmed_lines(p->text)) {
      auto key = line_key(line);
      if (util::word_count(key) >= kRunningLineWords) pages_of[std::move(key)].insert(p->page);
    }
  std::set<std::string> out;
  for (auto& [key, pages] : pages_of)
    if (pages.size() >= kRunningLinePages && !re().subhead.test(key)) out.insert(key);
  return out;
}

// Line-numbered means at least 5 filled lines, of which at least 40 % start with a number: 10
// filled lines with 4 numbered give 20 >= 20.
bool numbered_page(const std::vector<std::string_view>& lines) {
  size_t filled = 0, numbered = 0;
  for (auto l : lines) {
    if (l.empty()) continue;
    ++filled;
    if (re().line_number.test(l)) ++numbered;
  }
  return filled >= kNumberedMinLines && numbered * 5 >= filled * 2;
}

// A letter-spaced sidebar label whose letters end with the abstract label ("A R T I C L E
// I N F O A B S T R A C T") reads as that label; word gaps are lost in such lines.
std::string spaced_label(std::string_view line) {
  // Needs 8 or more words, each a single letter; any other word returns the line unchanged.
  const auto words = util::words(line);
  if (words.size() < 8) return std::string(line);
  std::string letters;
  for (std::string_view w : words) {
    if (util::char_count(w) != 1 || !util::is_alphabetic(util::first_char(w))) return std::string(line);
    letters += w;
  }
  return util::to_lower(letters).ends_with("abstract") ? std::string("Abstract") : std::string(line);
}

// Blank lines stay as empty entries because blanks end the abstract scan. Furniture and running
// lines are dropped entirely. Margin numbers are removed only on pages numbered_page marks.
// Trailing blank entries of each page are removed, so a page always ends on text.
std::vector<Entry> line_list(const std::vector<const pages::Text*>& window, const std::set<std::string>& running) {
  std::vector<Entry> out;
  for (size_t w = 0; w < window.size(); ++w) {
    const uint32_t page = window[w]->page;
    const auto lines = trimmed_lines(window[w]->text);
    const bool numbered = numbered_page(lines);
    for (auto line : lines) {
      if (line.empty()) {
        out.push_back({page, w, ""});
        continue;
      }
      if (furniture::is_page_furniture(line) || running.contains(line_key(line))) continue;
      std::string text = spaced_label(line);
      if (numbered)
        if (auto m = re().line_number.search(line))
          text = util::trim(std::string(line.substr(0, m->start())) + std::string(line.substr(m->end())));
      out.push_back({page, w, std::move(text)});
    }
    while (!out.empty() && out.back().window == w && out.back().text.empty()) out.pop_back();
  }
  return out;
}

// The detected headings that can stop an abstract, by page.
class KnownHeadings {
 public:
  // Headings of 3 bytes or fewer, subheads, inline labels and "Page n of m" lines are left out, so
  // they never stop an abstract.
  explicit KnownHeadings(const std::vector<PageHeading>& headings) {
    for (const auto& h : headings) {
      auto text = util::collapse_ws(h.text);
      if (text.size() <= 3 || subhead(text) || re().inline_label.test(text) || re().page_of.test(text)) continue;
      by_page_[h.page].push_back(std::move(text));
    }
  }

  // A line matches when it equals a heading after white-space collapse. It also matches when a
  // heading of 8 bytes or more starts the line with at most 3 bytes left over: heading
  // "Discussion" matches the line "Discussion 1" (12 <= 10 + 3). Only headings of the line's own
  // page count.
  bool contains(uint32_t page, std::string_view line) const {
    const auto it = by_page_.find(page);
    if (it == by_page_.end()) return false;
    const std::string text = util::collapse_ws(line);
    return std::ranges::any_of(it->second, [&](const std::string& h) {
      return text == h || (h.size() >= 8 && text.starts_with(h) && text.size() <= h.size() + 3);
    });
  }

 private:
  std::map<uint32_t, std::vector<std::string>> by_page_;
};

// A "graphical abstract" line, or an "abstract" line one or two lines after "graphical".
bool graphical_line(const std::vector<Entry>& lines, size_t i) {
  // openings() skips every line this accepts, so a graphical abstract never opens the scan.
  const std::string lower = util::to_lower(lines[i].text);
  if (lower.find("graphical abstract") != std::string::npos) return true;
  if (util::trim(lower) != "abstract") return false;
  // back <= i keeps the look-back inside the list for the first two lines; blank entries count
  // among the two lines.
  for (size_t back = 1; back <= 2 && back <= i; ++back)
    if (ascii_iequals(util::trim(lines[i - back].text), "graphical")) return true;
  return false;
}

// Blank entries are skipped and only the first non-blank line is judged; the result is false when
// the list ends first.
bool prose_follows(const std::vector<Entry>& lines, size_t i) {
  for (size_t k = i + 1; k < lines.size(); ++k)
    if (!lines[k].text.empty()) return util::word_count(lines[k].text) >= kFollowWords;
  return false;
}

// Group 1 is the text after punctuation and group 2 the text after spaces, as in abstract_opening
// and summary_opening.
std::string inline_text(const util::Match& m, std::string_view line) {
  return std::string(util::trim(m.has(1) ? m.str(line, 1) : m.str(line, 2)));
}

std::optional<Candidate> abstract_heading(const std::vector<Entry>& lines, size_t i) {
  const std::string_view line = lines[i].text;
  const auto m = re().abstract_opening.search(line);
  if (!m) return std::nullopt;
  // The candidate's text is whatever follows the heading on the same line, possibly empty.
  std::string text = inline_text(*m, line);
  if (!text.empty() && re().word_count.test(text)) return std::nullopt;  // "Abstract: 250 words"
  return Candidate{std::move(text), i, false};
}

// A labelled line ("Background: ...") is kept whole as text, label included. A bare label line
// opens with empty text, but only on the first 3 window pages and when a line of prose follows.
std::optional<Candidate> structured_opening(const std::vector<Entry>& lines, size_t i) {
  const std::string_view line = lines[i].text;
  if (re().labelled_opening.test(line)) return Candidate{std::string(line), i, true};
  if (lines[i].window < kBareLabelPages && re().bare_opening_label.test(line) && prose_follows(lines, i))
    return Candidate{"", i, true};
  return std::nullopt;
}

// A summary heading needs prose on the next filled line even when it carries inline text.
std::optional<Candidate> summary_heading(const std::vector<Entry>& lines, size_t i) {
  const std::string_view line = lines[i].text;
  const auto m = re().summary_opening.search(line);
  if (!m || !prose_follows(lines, i)) return std::nullopt;
  return Candidate{inline_text(*m, line), i, false};
}

using Finder = std::optional<Candidate> (*)(const std::vector<Entry>&, size_t);

// Only the first 8 window pages are searched. Openings come back in reading order, and scan_window
// tries them in that order.
std::vector<Candidate> openings(const std::vector<Entry>& lines, Finder find) {
  std::vector<Candidate> out;
  for (size_t i = 0; i < lines.size() && lines[i].window < kOpeningPages; ++i) {
    if (graphical_line(lines, i)) continue;
    if (auto c = find(lines, i)) out.push_back(std::move(*c));
  }
  return out;
}

// The lines printed just above line i, up to the first that `ends` (or any break of the text)
// closes the block, as the abstract when their words fall within the fallbacks' bounds.
template <class Ends>
std::optional<ScannedAbstract> block_above(const std::vector<Entry>& lines, size_t i, Ends ends) {
  // The walk goes upward from the line before i and stops at a blank, a page number, a capitals
  // heading, an editorial stamp or a line that `ends` accepts; that line is not included.
  std::vector<std::string_view> block;
  for (size_t k = i; k-- > 0;) {
    const std::string_view line = lines[k].text;
    if (line.empty() || re().page_number.test(line) || is_body_heading(line) || is_em_artifact(line) ||
        ends(lines[k]))
      break;
    block.push_back(line);
  }
  // Lines were collected bottom-up, so reversing restores reading order.
  std::ranges::reverse(block);
  std::string text = util::collapse_ws(fmt::format("{}", fmt::join(block, " ")));
  const size_t words = util::word_count(text);
  if (words < kFallbackMinWords || words > kFallbackMaxWords) return std::nullopt;
  return ScannedAbstract{std::move(text), lines[i].page};
}

// Without any opening: the block printed just above the first keywords label.
std::optional<ScannedAbstract> keywords_fallback(const std::vector<Entry>& lines) {
  // Case-insensitive; the colon after the label is optional.
  static const util::Regex keywords_label(R"((?i)^(?:key[ \t]*words?|index terms)[ \t]*:?)");
  // Ends the block at an affiliation, an e-mail address or a line led by a footnote number, so the
  // author lines above are not taken.
  static const util::Regex affiliation(
      R"((?i)\b(?:universit|department|institute|hospital|school of|faculty|laborator|college|centre for|center for|clinic)|@|^\d{1,2}[ \t]+[A-Z])");
  // Only the first keywords label on the first 2 window pages is tried, and its result is returned
  // whether or not block_above found a block.
  for (size_t i = 0; i < lines.size() && lines[i].window < kFallbackPages; ++i)
    if (keywords_label.test(lines[i].text))
      return block_above(lines, i, [](const Entry& e) { return affiliation.test(e.text); });
  return std::nullopt;
}

bool introduction_line(std::string_view line) {
  // Accepts "Introduction", "1. Introduction" or "IV | Introduction", case-insensitively, with
  // nothing after it.
  static const util::Regex introduction(R"((?i)^(?:(?:\d{1,2}|[IVX]{1,4})\s*[.|]?\s*)?introduction$)");
  return introduction.test(util::trim(line));
}

// Without any opening or keywords: the unlabelled block printed just above the first
// "Introduction" heading of the first pages, up to the front matter above it.
std::optional<ScannedAbstract> introduction_fallback(const std::vector<Entry>& lines) {
  static const util::Regex licence(
      R"((?i)\b(?:unrestricted\s+use|properly\s+cited|distributed\s+under|open\s+access\s+article)\b)");
  // Again only the first Introduction line counts. The block also stops at a line of another
  // window page, so it never crosses a page break.
  for (size_t i = 0; i < lines.size() && lines[i].window < kFallbackPages; ++i) {
    if (!introduction_line(lines[i].text)) continue;
    return block_above(lines, i, [&](const Entry& e) {
      return e.window != lines[i].window || re().stop_label.test(e.text) || is_title_furniture(e.text) ||
             licence.test(e.text);
    });
  }
  return std::nullopt;
}

// Shared read-only by each CandidateScan of one scan_window call; the references point into that
// call's locals.
struct Context {
  const std::vector<Entry>& lines;
  const KnownHeadings& known;
  // Passed on from abstract_scan; it enables the funding exception in excepted().
  bool funding = false;
  bool debug = false;
};

// One candidate read line by line from its opening until a stop.
class CandidateScan {
 public:
  // The opening line's text, not the candidate's, decides opening_capitals_. For a structured
  // opening, both the inline text and the label line are seen, so a label such as "background"
  // counts as met.
  CandidateScan(const Context& ctx, const Candidate& candidate)
      : ctx_(ctx),
        candidate_(candidate),
        structured_(candidate.structured),
        page_(ctx.lines[candidate.index].page),
        opening_capitals_(all_letters_capital(ctx.lines[candidate.index].text)) {
    append(candidate.text);
    if (structured_) {
      see(candidate.text);
      see(ctx.lines[candidate.index].text);
    }
  }

  // Runs the scan once. A structured opening is rejected when no late label (methods, results,
  // ...) appears in the text and no subhead line was read. A text under 20 words is also rejected.
  std::optional<ScannedAbstract> result() {
    scan();
    std::string text = util::collapse_ws(text_);
    // The candidate's own flag is tested, not structured_, so an unlabelled opening turned
    // structured in scan() is not held to this rule.
    if (candidate_.structured && !re().late_label.test(text) && subheads_ == 0) return std::nullopt;
    if (util::word_count(text) < kMinWords) return std::nullopt;
    if (ctx_.debug)
      diag::raw(fmt::format("  abstract opened at p{} by {} (structured {})", ctx_.lines[candidate_.index].page,
                            quoted(ctx_.lines[candidate_.index].text, kOpenedQuoteChars), candidate_.structured));
    return ScannedAbstract{std::move(text), ctx_.lines[candidate_.index].page};
  }

 private:
  void scan() {
    const auto& lines = ctx_.lines;
    for (size_t i = candidate_.index + 1; i < lines.size(); ++i) {
      const Entry& e = lines[i];
      const std::string_view line = e.text;
      // Only before any text: an unlabelled opening followed by an introduction-style label
      // ("Background ...") turns the scan structured and keeps the label.
      if (text_.empty() && !structured_ && re().intro_label.test(line)) {
        see(line);
        append(line);
        structured_ = true;
        continue;
      }
      // An article-info sidebar printed beside the abstract: passed over before the text, its end after.
      if (re().sidebar_label.test(line)) {
        if (words_ >= kMinWords) return;
        continue;
      }
      // The manuscript rule runs before the stamp filter below, which would otherwise drop every
      // "manuscript" line.
      if (manuscript_line_stops(line)) return;
      // Before 20 words a byline-like line is read as text; after that it ends the abstract.
      if (words_ >= kMinWords && re().author_line.test(line)) return;
      // Before 20 words a blank line is a gap between heading and text; after that it ends the
      // abstract.
      if (line.empty()) {
        if (words_ < kMinWords) continue;
        if (ctx_.debug) diag::raw(fmt::format("  abstract stopped at p{} by a blank line", e.page));
        return;
      }
      // Page numbers and editorial stamps are dropped without stopping.
      if (re().page_number.test(line) || is_em_artifact(line)) continue;
      // Only the first line of a later page is tested, since page_break_stops moves page_ to that
      // page.
      if (e.page > page_ && page_break_stops(line, e.page)) {
        if (ctx_.debug)
          diag::raw(fmt::format("  abstract stopped at the page break before p{} {}", e.page,
                                quoted(line, kBreakQuoteChars)));
        return;
      }
      // A keywords line early in the text may sit between two parts of the abstract. When
      // resume_point finds where the text goes on, the rest is read under resumed()'s rules.
      // Without a resume point, the keywords line reaches append_or_stop, where stop_label stops
      // it unless excepted.
      if (keywords_line(line) && words_ <= kKeywordsInterruptWords)
        if (auto from = resume_point(i)) return resumed(*from);
      if (!append_or_stop(e)) return;
    }
  }

  // Lines holding "click here" are left to is_em_artifact. A "manuscript" line of 3 to 8 words
  // never stops the scan and is then dropped as an editorial stamp, as is a short one read before
  // 20 words.
  bool manuscript_line_stops(std::string_view line) const {
    const std::string lower = util::to_lower(line);
    if (!lower.starts_with("manuscript") || lower.find("click here") != std::string::npos) return false;
    const size_t words = util::word_count(line);
    return words > kManuscriptStopWords || (words <= kManuscriptShortWords && words_ >= kMinWords);
  }

  // Stops only when the text ends with . ? ! or :, holds 20 words or more, and the new page's
  // first line neither starts lower-case nor is a label not yet met. Text ending "were enrolled."
  // followed by "Results: ..." goes on while "result" is not in seen_. Once a late label has been
  // met, an introduction label at the break does stop it. page_ is updated even when the scan goes
  // on.
  bool page_break_stops(std::string_view line, uint32_t page) {
    const bool unfinished = !ends_with_any(text_, ".?!:");
    const bool label = vocab_head(line) || subhead(line) || re().inline_label.test(line) || re().capital_label.test(line);
    static constexpr std::array<std::string_view, 5> kLate = {"result", "finding", "conclusion", "discussion",
                                                              "interpretation"};
    const bool late_seen = std::ranges::any_of(kLate, [&](std::string_view w) { return seen_.contains(std::string(w)); });
    const bool continues = label && !seen_.contains(head_word(line)) && (!late_seen || !re().intro_label.test(line));
    page_ = page;
    return !continues && !unfinished && words_ >= kMinWords && !starts_lower(line);
  }

  // The line after a keywords line where the abstract goes on, if any.
  std::optional<size_t> resume_point(size_t keywords) const {
    const auto& lines = ctx_.lines;
    const bool unfinished = !ends_with_any(text_, ".?!");
    std::optional<size_t> found;
    // At most 14 lines past the keywords line are examined, skipping lines more than one page
    // after it. The first line that is a structured label with a colon resumes the text. So does a
    // lower-case line of 8 or more words, when the text lacks a final . ? or !. Nothing is
    // returned when no such line exists.
    for (size_t k = keywords + 1; k < lines.size() && k <= keywords + kResumeLookahead && !found; ++k) {
      const Entry& e = lines[k];
      if (e.page > lines[keywords].page + 1) continue;
      if (vocab_head(e.text) ||
          (unfinished && util::word_count(e.text) >= kFollowWords && starts_lower(e.text)))
        found = k;
    }
    if (ctx_.debug)
      diag::raw(fmt::format("  keywords at p{}: resume {} (unfinished {})", lines[keywords].page,
                            found ? std::to_string(*found - keywords - 1) : std::string("none"), unfinished));
    return found;
  }

  // After a keywords line only these rules apply.
  void resumed(size_t from) {
    // Reading goes on until a blank after 20 words, a stop label, a capitals heading without
    // digits, a known heading, another keywords line, or a full abstract. A capitals heading that
    // contains a digit is skipped. The page-break rule and the exceptions of scan() do not apply
    // here.
    const auto& lines = ctx_.lines;
    for (size_t i = from; i < lines.size(); ++i) {
      const Entry& e = lines[i];
      const std::string_view line = e.text;
      if (line.empty()) {
        if (words_ >= kMinWords) return;
        continue;
      }
      const bool body = is_body_heading(line);
      if (re().page_number.test(line) || is_em_artifact(line)) continue;
      if (body && std::ranges::any_of(line, [](char c) { return c >= '0' && c <= '9'; })) continue;
      if ((re().stop_label.test(line) && !keywords_line(line)) || body) return;
      if (ctx_.known.contains(e.page, line) || keywords_line(line)) return;
      append(line);
      if (abstract_full(text_)) return;
    }
  }

  // Appends the line unless it stops the abstract; false on a stop.
  bool append_or_stop(const Entry& e) {
    // stop_label, a capitals heading, a known heading of the page, and a reopened label are the
    // four stop reasons; excepted() can overrule any of them.
    const std::string_view line = e.text;
    const bool stop_re = re().stop_label.test(line);
    const bool body = is_body_heading(line);
    const bool known = ctx_.known.contains(e.page, line);
    // A structured abstract never goes back to its opening label: after its conclusion that
    // label heads the body.
    const bool reopened = structured_ && seen_.contains("conclusion") && re().bare_opening_label.test(line);
    if ((stop_re || body || known || reopened) && !excepted(line)) {
      if (ctx_.debug)
        diag::raw(fmt::format("  abstract stopped at p{} {} (stop_re {}, body heading {}, extra {})", e.page,
                              quoted(line, kOpenedQuoteChars), stop_re, body, known || reopened));
      return false;
    }
    // subheads_ counts bare subhead lines such as "Results", which result() accepts as proof of
    // structure.
    if (subhead(line)) ++subheads_;
    // Labels are recorded by head word, so page_break_stops and the reopened test know which
    // sections were met.
    if (vocab_head(line) || subhead(line) || re().inline_label.test(line)) see(line);
    append(line);
    return !abstract_full(text_);
  }

  // A late label in capitals under a capitals heading, or a funding label inside a structured abstract.
  bool excepted(std::string_view line) const {
    // The capitals case needs an opening line without lower-case letters, at most 99 words read,
    // and a line without lower-case letters that holds a late label but no introduction label,
    // such as "RESULTS:" under "ABSTRACT". The funding case needs the funding flag and at least
    // two labels met.
    const bool capitals = opening_capitals_ && words_ <= kCapitalsWords && !has_lower(line) &&
                          re().late_label.test(line) && !re().intro_label.test(line);
    const bool funding = ctx_.funding && seen_.size() >= 2 && re().inline_label.test(line) &&
                         util::to_lower(line).starts_with("funding");
    return capitals || funding;
  }

  // Joins with one space and keeps words_ in step with text_; empty lines add nothing.
  void append(std::string_view line) {
    if (line.empty()) return;
    if (!text_.empty()) text_ += ' ';
    text_ += line;
    words_ += util::word_count(line);
  }

  void see(std::string_view line) {
    auto word = head_word(line);
    if (!word.empty()) seen_.insert(std::move(word));
  }

  // Both references must outlive the scan; scan_window keeps the context and the candidate vector
  // alive for the call.
  const Context& ctx_;
  const Candidate& candidate_;
  std::string text_;
  // Words appended so far, including the opening's inline text; most thresholds compare it with
  // kMinWords.
  size_t words_ = 0;
  // Starts from the candidate and can turn true in scan() on an introduction label.
  bool structured_;
  // Page of the last page break handled, starting at the opening's page.
  uint32_t page_;
  bool opening_capitals_;
  // Head words of the labels met, such as "result" or "conclusion".
  std::set<std::string> seen_;
  size_t subheads_ = 0;
};

}  // namespace

namespace {

// The entry list and known headings are built once per call and shared by every finder and
// candidate.
std::optional<ScannedAbstract> scan_window(const std::vector<const pages::Text*>& window,
                                           const std::vector<PageHeading>& headings, bool funding) {
  if (window.empty()) return std::nullopt;
  const auto lines = line_list(window, running_lines(window));
  const KnownHeadings known(headings);
  const Context ctx{lines, known, funding, diag::enabled("TEXT_DEBUG")};

  // The first pass that finds an opening decides, even when none of its openings holds.
  for (Finder find : {&abstract_heading, &structured_opening, &summary_heading}) {
    auto candidates = openings(lines, find);
    // A label after the introduction heading opens a table cell or a body paragraph ("Objectives:").
    if (find == &structured_opening) {
      const auto intro = std::ranges::find_if(lines, [](const Entry& e) { return introduction_line(e.text); });
      // With no introduction line, find_if returns end, so first_body equals lines.size() and
      // nothing is erased.
      const auto first_body = static_cast<size_t>(intro - lines.begin());
      std::erase_if(candidates, [&](const Candidate& c) { return c.index > first_body; });
    }
    if (candidates.empty()) continue;
    // Openings are tried in reading order and the first result wins. When none gives a result, the
    // scan returns nothing without trying the fallbacks.
    for (const auto& c : candidates)
      if (auto found = CandidateScan(ctx, c).result()) return found;
    return std::nullopt;
  }
  // Reached only when no finder produced any opening.
  if (auto found = keywords_fallback(lines)) return found;
  return introduction_fallback(lines);
}

}  // namespace

std::optional<ScannedAbstract> abstract_scan(const pages::Texts& pages, const std::vector<PageHeading>& headings,
                                             bool funding) {
  // Reads the window of first pages that window_pages picks.
  return scan_window(window_pages(pages), headings, funding);
}

std::optional<ScannedAbstract> abstract_scan_block(const pages::Text& block, const std::vector<PageHeading>& headings,
                                                   bool funding) {
  // The block alone forms the window at index 0, so every rule limited to the first pages applies
  // to it.
  return scan_window({&block}, headings, funding);
}

// Between 401 and 425 words the text is full only at a sentence end: 410 words ending in "." are
// full, 410 ending mid-sentence are not.
bool abstract_full(std::string_view text) {
  const size_t words = util::word_count(text);
  if (words > 425) return true;
  if (words <= 400) return false;
  return ends_with_any(util::trim_end(text), ".?!");
}

// White space is not counted as visible. "RESULTS:" has 7 letters among 8 visible characters, all
// capitals, so it passes, while "Results:" fails the 90 % capitals test.
bool is_body_heading(std::string_view line) {
  size_t letters = 0, capitals = 0, visible = 0;
  util::for_each_char(line, [&](char32_t c, size_t, size_t) {
    if (util::is_white_space(c)) return;
    ++visible;
    if (!util::is_alphabetic(c)) return;
    ++letters;
    if (util::is_uppercase(c)) ++capitals;
  });
  return letters >= 4 && util::word_count(line) <= 6 && letters * 2 >= visible && capitals * 10 >= letters * 9;
}

// The word ends at the first non-letter, so "1. Results" gives an empty word.
std::string head_word(std::string_view line) {
  line = util::trim(line);
  size_t end = 0;
  for (size_t i = 0; i < line.size();) {
    if (!util::is_alphabetic(util::next_char(line, i))) break;
    end = i;
  }
  std::string word = util::to_lower(line.substr(0, end));
  while (word.ends_with('s')) word.pop_back();
  return word;
}

// Up to 60 characters other than a colon may follow the label before its colon, as in "Main
// outcomes and measures:".
bool vocab_head(std::string_view line) {
  static const util::Regex re(
      R"((?i)^(?:methods?|materials|results?|key findings|findings|conclusions?|evidence|design|setting|participants|patients|interventions?|main outcomes?|measurements?|interpretation|implications)\b[^:]{0,60}:)");
  return re.test(line);
}

bool keywords_line(std::string_view line) {
  static const util::Regex re(R"((?i)^(?:keywords?|key[ \t]*words|index[ \t]*terms)\b)");
  return re.test(line);
}

// Any line starting "manuscript" counts, which is why scan() lets manuscript_line_stops judge such
// lines first.
bool is_em_artifact(std::string_view line) {
  const std::string lower = util::to_lower(line);
  return lower.find("click here to") != std::string::npos ||
         lower.find("powered by editorial manager") != std::string::npos || lower.starts_with("manuscript");
}

}  // namespace vantorel::structure
