/*
 * Works out which entries of the reference list the text cites, and where. Kept entries are chosen
 * first. Mentions are then gathered into one map keyed by 1-based reference number: numbered
 * markers, then raised digits, then author-year links and a page search. Kept entries themselves
 * are held as 0-based indices, so every lookup shifts by one. Repeated printings are either
 * reported as duplicate pairs or folded into their first printing. Markers that link no kept entry
 * but still read as citations are tested against the entries' names and years, and those left
 * unexplained are counted as orphans.
 */
#include "crosscheck/references.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include <fmt/format.h>

#include "crosscheck/author_year.h"
#include "crosscheck/citation_text.h"
#include "crosscheck/raised_digits.h"
#include "native/citations.h"
#include "native/text/text.h"
#include "util/debug_form.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::crosscheck {
namespace {

namespace u = util;
using author_year::MentionMap;

constexpr size_t kPerNumber = 30;       // mentions of one number from numbered markers
constexpr size_t kPerSuperscript = 3;   // ... from raised digits
// Fewer distinct numbers than this in the raised-digit map means the raised digits are ignored
// entirely, not just trimmed.
constexpr size_t kMinRaisedNumbers = 4;  // raised digits count only when this many numbers are cited so
constexpr size_t kUnmatchedShown = 60;
// Below this key length no entry is dropped as the manuscript's own title, so a short or empty key
// cannot remove real entries.
constexpr size_t kMinTitleKeyBytes = 30;
// Content keys with fewer letters and digits than this are never compared as duplicates.
constexpr size_t kMinKeyAlnums = 8;
constexpr size_t kOrphanShownChars = 50;

// Turns the 1-based mention keys into 0-based entry indices, skipping number 0 and numbers whose
// list is empty; for example {3: [m], 5: []} gives {2}.
std::set<uint32_t> cited_of(const MentionMap& mentions) {
  std::set<uint32_t> out;
  for (const auto& [number, list] : mentions)
    if (number > 0 && !list.empty()) out.insert(number - 1);
  return out;
}

// Number 0 is skipped so that n - 1 cannot wrap around.
bool links_kept(const bib::CitationMarker& m, const std::set<uint32_t>& kept) {
  return std::ranges::any_of(m.ref_numbers, [&](uint32_t n) { return n != 0 && kept.contains(n - 1); });
}

// Step 1: the entries that count, less the manuscript's own title; ascending positions.
std::vector<uint32_t> kept_entries(const bib::Bibliography& bib) {
  std::vector<uint32_t> kept;
  // Same-title dropping is only attempted when the stored key is long enough to be meaningful.
  const bool title_known = bib.title_key.size() >= kMinTitleKeyBytes;
  for (size_t i = 0; i < bib.entries.size(); ++i) {
    const auto& e = bib.entries[i];
    if (!is_real_reference(e)) continue;
    if (title_known && native::text::alnum_key(e.title) == bib.title_key) continue;
    kept.push_back(util::count_u32(i));
  }
  return kept;
}

// Numbers name entries 1-based, so number n counts only when index n - 1 is kept; after 30
// mentions of one number, later markers for it are dropped.
void add_numbered(const std::vector<bib::CitationMarker>& markers, const std::set<uint32_t>& kept, MentionMap& mentions) {
  for (const auto& m : markers)
    for (uint32_t n : m.ref_numbers) {
      if (n == 0 || !kept.contains(n - 1)) continue;
      auto& list = mentions[n];
      if (list.size() < kPerNumber) list.push_back(mention_at(m.snippet, m.position));
    }
}

void add_superscripts(const bib::Bibliography& bib, const pages::Runs& runs, const std::vector<uint32_t>& kept,
                      const std::set<uint32_t>& kept_set, MentionMap& mentions) {
  // Taken before any superscript is added, so it holds only the numbered-marker citations; raised
  // digits fill in entries those never cite.
  const std::set<uint32_t> cited = cited_of(mentions);
  const auto raised = superscript_citations(runs, kept_set, bib.body_start);
  if (raised.size() < kMinRaisedNumbers) return;
  for (uint32_t i : kept) {
    const auto it = raised.find(i + 1);
    if (cited.contains(i) || it == raised.end()) continue;
    std::vector<Mention> list;
    for (const Mention& m : it->second) {
      // Mentions that in_list_head places at the start of the reference list are skipped, so the
      // list's own numbering is not counted as citing.
      if (native::citations::in_list_head(bib.list_start, runs, m.page, m.l, m.t)) continue;
      list.push_back(m);
      // At most three mentions per number, taken in the order superscript_citations returned them.
      if (list.size() == kPerSuperscript) break;
    }
    // A number is stored only when a mention survived, so an entry whose raised digits all sat in
    // the list head stays uncited.
    if (!list.empty()) mentions[i + 1] = std::move(list);
  }
}

// Step 6: printings of one entry, or a list read more than once.
struct Duplicates {
  // Every kept index has an entry here; it maps to itself unless an earlier kept entry shares its
  // content key.
  std::map<uint32_t, uint32_t> canonical;  // kept index -> index of its first printing
  size_t repeats = 0;
};

// Because kept is ascending, the first index to claim a key is the canonical one. For example,
// kept {2, 5, 9}, where 9 shares 2's key, gives canonical[9] = 2 and repeats = 1.
Duplicates duplicates_of(const std::vector<bib::BibEntry>& entries, const std::vector<uint32_t>& kept) {
  Duplicates d;
  std::map<std::string, uint32_t> seen;
  for (uint32_t i : kept) {
    const auto& e = entries[i];
    d.canonical[i] = i;
    // Authorless entries with titles of seven words or fewer never take part, since such short
    // rows would collide too easily.
    if (u::trim(e.authors).empty() && u::word_count(e.title) <= 7) continue;
    std::string key = ref_content_key(e);
    size_t alnums = 0;
    u::for_each_char(key, [&](char32_t c, size_t, size_t) { alnums += u::is_alphanumeric(c) ? 1 : 0; });
    if (alnums < kMinKeyAlnums) continue;
    const auto [it, fresh] = seen.try_emplace(std::move(key), i);
    if (!fresh) {
      d.canonical[i] = it->second;
      ++d.repeats;
    }
  }
  return d;
}

// The list was read twice: the repeats' mentions count for their first printings.
void fold_repeats(const Duplicates& d, MentionMap& mentions, std::vector<uint32_t>& kept) {
  // Mentions of a repeat are rekeyed to its first printing. For example, mentions under 10 (index
  // 9) with canonical[9] = 2 move under 3. Numbers not in the map keep their own key.
  MentionMap rebuilt;
  for (auto& [number, list] : mentions) {
    const auto it = d.canonical.find(number - 1);
    const uint32_t target = it == d.canonical.end() ? number : it->second + 1;
    auto& into = rebuilt[target];
    // Moved mentions are appended after those already under the target; the merged list is not
    // re-capped.
    into.insert(into.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
  }
  mentions = std::move(rebuilt);
  // Uses at() because duplicates_of gave every kept index an entry; drops the repeats from kept.
  std::erase_if(kept, [&](uint32_t i) { return d.canonical.at(i) != i; });
}

struct Candidate {
  uint64_t index = 0;
  std::string text;
  Mention mention;
};

// Step 7: the markers that link no kept entry but read as citations.
std::vector<Candidate> candidates_of(const std::vector<bib::CitationMarker>& markers, const std::set<uint32_t>& kept) {
  std::vector<Candidate> out;
  for (const auto& m : markers) {
    if (links_kept(m, kept) || !looks_like_citation(m)) continue;
    // The candidate's mention text is the marker's snippet followed by its own text, trimmed.
    out.push_back({m.index, m.text, mention_at(std::string(u::trim(m.snippet + " " + m.text)), m.position)});
  }
  return out;
}

// Maximal runs of letters and digits.
std::vector<std::string_view> alnum_words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t from = std::string_view::npos;
  u::for_each_char(text, [&](char32_t c, size_t start, size_t end) {
    if (!u::is_alphanumeric(c)) {
      from = std::string_view::npos;
      return;
    }
    if (from == std::string_view::npos) {
      from = start;
      out.push_back(text.substr(start, end - start));
    } else {
      // Each further character widens the last view from the word's start to this character's end.
      out.back() = text.substr(from, end - from);
    }
  });
  return out;
}

bool contains(const std::vector<std::string_view>& words, std::string_view w) { return std::ranges::find(words, w) != words.end(); }

// A citation text, in the forms the orphan filter compares.
struct Cited {
  std::string lower;
  std::string folded;
  std::vector<std::string_view> words;        // of the text as printed
  std::vector<std::string_view> lower_words;  // of `lower`
};

std::string_view without_article(std::string_view s) {
  while (s.starts_with("The ")) s.remove_prefix(4);
  while (s.starts_with("the ")) s.remove_prefix(4);
  return s;
}

// Three tests, any of which suffices. The lowered name without leading articles is found inside
// the citation when longer than 3 bytes. Its capital initials, when longer than 2, are a whole
// printed word. Its last word, when longer than 3 bytes, is a whole lowered word.
bool names_whole(std::string_view name, const Cited& c) {
  const std::string s2 = u::to_lower(without_article(name));
  if (s2.size() > 3 && c.lower.find(s2) != std::string::npos) return true;
  if (const std::string initials = capital_initials(name); initials.size() > 2 && contains(c.words, initials))
    return true;
  const auto words = u::words(s2);
  return !words.empty() && words.back().size() > 3 && contains(c.lower_words, words.back());
}

// The plain substring test has no length floor; the folded and per-word tests need more than 3
// bytes or characters.
bool names_surname(std::string_view surname, const Cited& c) {
  if (c.lower.find(u::to_lower(surname)) != std::string::npos) return true;
  if (const std::string fold = citation_fold(surname); fold.size() > 3 && c.folded.find(fold) != std::string::npos)
    return true;
  return std::ranges::any_of(u::words(surname), [&](std::string_view w) {
    return u::char_count(w) > 3 && contains(c.lower_words, u::to_lower(w));
  });
}

// A named entry explains the citation when it has no year or the citation holds its year.
bool year_fits(const std::optional<uint32_t>& year, const Cited& c) {
  // Substring match, so year 2019 fits "2019a" as well as "(2019)".
  return !year || c.lower.find(std::to_string(*year)) != std::string::npos;
}

bool explained(const Candidate& cand, const std::set<uint64_t>& matched, const std::vector<author_year::NameItem>& names,
               const std::vector<author_year::SurnameItem>& surnames) {
  // Markers already linked by the author-year pass count as explained without any name test.
  if (matched.contains(cand.index)) return true;
  Cited c{u::to_lower(cand.text), {}, alnum_words(cand.text), {}};
  c.folded = citation_fold(c.lower);
  // Filled after `c` is built, so its views point into the `lower` member that `c` finally holds.
  c.lower_words = alnum_words(c.lower);
  for (const auto& item : names) {
    const bool named = std::ranges::any_of(item.names, [&](const std::string& s) { return names_whole(s, c); });
    if (named && year_fits(item.year, c)) return true;
  }
  return std::ranges::any_of(surnames, [&](const auto& item) { return names_surname(item.surname, c) && year_fits(item.year, c); });
}

// Writes to stderr which surnames occur in the orphan, each as number:surname:year, with the year
// written as Some(n) or None.
void debug_orphan(const Candidate& cand, const std::vector<author_year::SurnameItem>& surnames) {
  const std::string lower = u::to_lower(cand.text);
  std::vector<std::string> keys;
  for (const auto& item : surnames) {
    if (lower.find(u::to_lower(item.surname)) == std::string::npos) continue;
    const std::string year = item.year ? fmt::format("Some({})", *item.year) : "None";
    keys.push_back(fmt::format("{}:{}:{}", item.index + 1, item.surname, year));
  }
  std::fputs(fmt::format("  [xc] orphan {} — keys whose surname is in it: {}\n",
                         u::debug_quoted(u::first_chars(cand.text, kOrphanShownChars)), u::debug_list(keys))
                 .c_str(),
             stderr);
}

// The entry's position in the list is only set when the entry carries a position.
Reference reference_of(const bib::BibEntry& e, uint32_t index, const MentionMap& mentions) {
  Reference r;
  r.number = index + 1;
  r.authors = e.authors;
  r.title = e.title;
  r.detail = e.rest;
  if (const auto it = mentions.find(r.number); it != mentions.end()) r.mentions = it->second;
  if (e.position) r.bib = mention_at(e.title, e.position);
  r.printed = e.text;
  return r;
}

}  // namespace

bool name_like(std::string_view text) {
  // Any digit or square bracket rules the text out; for example "J. Smith" passes, while "A B" and
  // "[12]" do not.
  if (text.empty() || text.find_first_of("[]0123456789") != std::string_view::npos) return false;
  size_t run = 0;
  bool two = false;
  u::for_each_char(text, [&](char32_t c, size_t, size_t) {
    // Counts consecutive alphabetic characters; `two` latches once any run reaches two.
    run = u::is_alphabetic(c) ? run + 1 : 0;
    two = two || run >= 2;
  });
  return two;
}

bool is_real_reference(const bib::BibEntry& e) {
  static const u::Regex kFigureLabel(R"((?i)^\s*(?:(?:fig(?:ure)?|tab(?:le)?)\.?\s+)+\d)");
  static const u::Regex kStatisticsTerms(
      R"((?i)95\s*%\s*ci|p[-\s]?values?\b|\bmeans?\s*\(|\bmedian\s*\(|\bsd\s*[\)\]]|±|\biqr\b|\bbaseline\b[^.]*\bmonths?\b|estimated marginal means?|baseline-adjusted)");
  static const u::Regex kBareDecimal(R"(^[-+]?\.\d+$)");
  static const u::Regex kUnitHeader(
      R"((?i)\(\s*(days?|mins?|minutes?|hours?|hrs?|mm|cm|ml|kg|mg|months?|years?|yrs?|weeks?|wks?|iqr|sd|ci|%)\s*\)\s*$)");
  // The order matters: numbered entries always count. Figure or table labels without initials are
  // dropped next. Statistics wording is handled before the general name-and-year test.
  if (e.numbered) return true;
  if (!e.has_initials && kFigureLabel.test(e.title)) return false;
  const bool names = name_like(e.authors);
  if (kStatisticsTerms.test(e.title)) {
    // With statistics wording, initials or a year are required just to stay in; names then keep
    // the entry, and otherwise it falls through to the shape tests below.
    if (!e.has_initials && !e.has_year) return false;
    if (names) return true;
  } else if (names && (e.has_initials || e.has_year)) {
    return true;
  }
  const auto words = u::words(e.title);
  // Shape tests: the title must have 1 to 25 words, must not end on a bare decimal such as ".05",
  // and must not end on a parenthesised unit such as "(days)".
  if (words.empty() || words.size() > 25) return false;
  if (kBareDecimal.test(words.back())) return false;
  return !kUnitHeader.test(e.title);
}

std::string ref_content_key(const bib::BibEntry& e) {
  // Lowercases the text and rejoins its words with single spaces, so spacing differences between
  // printings vanish.
  const auto joined = [](std::string_view text) {
    const std::string lower = u::to_lower(text);
    std::string out;
    for (std::string_view w : u::words(lower)) {
      if (!out.empty()) out += ' ';
      out += w;
    }
    return out;
  };
  std::string t = joined(e.title);
  // Authors are prefixed when the title has fewer than five words or the authors are not blank.
  // For example, no authors and the title "Short one" gives "|short one".
  if (u::word_count(t) < 5 || !u::trim(e.authors).empty()) return joined(e.authors) + "|" + t;
  return t;
}

bool looks_like_citation(const bib::CitationMarker& m) {
  static const u::Regex kYear(R"((?:19|20)\d{2})");
  const std::string_view t = u::trim(m.text);
  bool letter = false;
  u::for_each_char(t, [&](char32_t c, size_t, size_t) { letter = letter || u::is_alphabetic(c); });
  // Any letter together with a 19xx or 20xx year anywhere reads as a name-and-year citation, for
  // example "Smith 2019".
  if (letter && kYear.test(t)) return true;
  if (t.find_first_of("()[]") == std::string_view::npos) return false;
  const std::string_view strip = "[](){}.,;: \t";
  const size_t from = t.find_first_not_of(strip);
  if (from == std::string_view::npos) return false;
  // The text with brackets and punctuation trimmed from both ends; for example "[12, 14–16]."
  // gives "12, 14–16".
  const std::string_view inner = t.substr(from, t.find_last_not_of(strip) + 1 - from);
  bool list = true;
  u::for_each_char(inner, [&](char32_t c, size_t, size_t) {
    list = list && (u::is_ascii_digit(c) || c == ' ' || c == ',' || c == ';' || c == '-' || c == U'\u2013' || c == U'\u2014');
  });
  // What is left must be only digits and separators, and the marker must carry some number from 1
  // to 999.
  return list && std::ranges::any_of(m.ref_numbers, [](uint32_t n) { return n >= 1 && n <= 999; });
}

RefUsage references_usage(const bib::Bibliography& bib, const pages::Runs& runs, const pages::Texts& texts) {
  std::vector<uint32_t> kept = kept_entries(bib);
  // Kept as it was before folding, so a marker linking a folded repeat still counts as linked and
  // is never an orphan candidate.
  const std::set<uint32_t> kept_first(kept.begin(), kept.end());
  MentionMap mentions;
  add_numbered(bib.markers, kept_first, mentions);
  add_superscripts(bib, runs, kept, kept_first, mentions);

  const auto names = author_year::name_list(bib.entries, kept);
  const auto surnames = author_year::surname_list(bib.entries, kept);
  // Each pass is given the numbers cited so far, recomputed just before it runs.
  const std::set<uint64_t> matched = author_year::link_markers(bib.markers, names, cited_of(mentions), mentions);
  author_year::search_pages(bib.first_page, runs, texts, surnames, cited_of(mentions), mentions);

  RefUsage usage;
  const Duplicates d = duplicates_of(bib.entries, kept);
  // Few repeats, fewer than a third of kept entries, are reported as (number, first number) pairs.
  // More than that means the list was read twice, so they are folded. For example, 4 repeats of 30
  // are reported, while 10 of 20 are folded.
  if (d.repeats > 0 && 3 * d.repeats < kept.size()) {
    for (const auto& [i, first] : d.canonical)
      if (i != first) usage.duplicates.emplace_back(i + 1, first + 1);
  } else if (d.repeats > 0) {
    fold_repeats(d, mentions, kept);
  }

  // Any value, even an empty one, turns on the orphan trace.
  const bool debug = std::getenv("CROSSCHECK_DEBUG") != nullptr;
  for (const Candidate& cand : candidates_of(bib.markers, kept_first)) {
    if (explained(cand, matched, names, surnames)) continue;
    if (debug) debug_orphan(cand, surnames);
    ++usage.citations_without_match;
    // Every orphan is counted, but only the first 60 are kept for display.
    if (usage.unmatched_citations.size() < kUnmatchedShown) usage.unmatched_citations.push_back(cand.mention);
  }

  const std::set<uint32_t> cited = cited_of(mentions);
  usage.total = util::count_u32(kept.size());
  // Markers were found but none linked a kept entry: usage is unavailable, orphan results are
  // cleared, and no references or uncited list are built. With no markers at all, every entry is
  // simply uncited.
  if (cited.empty() && bib.marker_count != 0 && !kept.empty()) {
    usage.available = false;
    usage.citations_without_match = 0;
    usage.unmatched_citations.clear();
    return usage;
  }
  usage.available = true;
  for (uint32_t i : kept) {
    if (!cited.contains(i)) usage.uncited.push_back(i + 1);
    usage.references.push_back(reference_of(bib.entries[i], i, mentions));
  }
  return usage;
}

}  // namespace vantorel::crosscheck
