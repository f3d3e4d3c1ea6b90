/*
 * Cleans printed author names and compares them with registry names and affiliations. lookup_name
 * strips marks, honorifics and degrees from a printed name. normalize_name lowercases, folds
 * accented letters and turns each run of other non-alphanumerics into one space. names_agree and
 * institution_named both compare normalized words, so the two sides are always cleaned the same
 * way.
 */
#include "registries/names.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::openalex {
namespace {

// Marks attached to a printed name: parenthesised text containing "@", digits, and the listed
// symbol characters. lookup_name turns each into a space.
const util::Regex& markers() {
  static const util::Regex re(R"(\([^)]*@[^)]*\)|[\x{2070}-\x{209F}\x{00B9}\x{00B2}\x{00B3}†‡§¶*#]|\d)");
  return re;
}

// One or more leading titles, each with an optional dot and case-insensitive; only the first such
// run is removed.
const util::Regex& honorific() {
  static const util::Regex re(R"((?i)^\s*(?:(?:prof|dr|mr|mrs|ms|mx|sir|dame)\.?\s+)+)");
  return re;
}

// A trailing run of degree and suffix abbreviations, each optionally preceded by a comma: ", PhD,
// MD" at the end is removed as one run.
const util::Regex& degrees() {
  static const util::Regex re(
      R"((?i)(?:,?\s+(?:ph\.?\s?d|m\.?\s?d|d\.?\s?phil|m\.?\s?sc|b\.?\s?sc|m\.?\s?a|b\.?\s?a|m\.?\s?p\.?\s?h|mbbs|mbchb|mrcp|frcs(?:\s?\([^)]*\))?|frcp(?:\s?\([^)]*\))?|rn|bsn|msn|pharm\.?\s?d|dds|dmd|mba|jr|sr|ii|iii)\.?)+\s*$)");
  return re;
}

struct Fold {
  char letter;
  std::string_view from;
};

constexpr std::array kFolds{
    Fold{'a', "àáâãäåāăąạảấầẩẫậắằẳẵặ"},
    Fold{'c', "çćĉċč"},
    Fold{'d', "ďđḍ"},
    Fold{'e', "èéêëēėęěẹẻẽếềểễệ"},
    Fold{'g', "ĝğġģ"},
    Fold{'h', "ĥḥ"},
    Fold{'i', "ìíîïĩīįıỉị"},
    Fold{'k', "ķ"},
    Fold{'l', "ĺļľł"},
    Fold{'n', "ñńņňṇ"},
    Fold{'o', "òóôõöøōőơọỏốồổỗộớờởỡợ"},
    Fold{'r', "ŕŗř"},
    Fold{'s', "ßśŝşšșṣ"},
    Fold{'t', "ţťțṭ"},
    Fold{'u', "ùúûüũūůűųưụủứừửữự"},
    Fold{'y', "ýÿỳỵỷỹ"},
    Fold{'z', "źżž"},
};

// Built once from kFolds; emplace keeps the first letter if a character is listed twice.
const std::unordered_map<char32_t, char>& folds() {
  static const auto table = [] {
    std::unordered_map<char32_t, char> t;
    for (const auto& f : kFolds) util::for_each_char(f.from, [&](char32_t c, size_t, size_t) { t.emplace(c, f.letter); });
    return t;
  }();
  return table;
}

// Words too common in institution names to tell places apart. They are compared after
// normalize_name, so they are lowercase and unaccented.
constexpr std::array<std::string_view, 49> kStopWords{
    "university", "universite", "universitat", "universidad", "universita", "universiteit", "of", "the", "and",
    "for", "de", "der", "la", "di", "school", "college", "faculty", "department", "dept", "medicine", "medical",
    "health", "hospital", "hospitals", "center", "centre", "institute", "institut", "instituto", "national",
    "research", "sciences", "science", "technology", "clinic", "clinical", "foundation", "system", "group",
    "laboratory", "laboratories", "lab", "state", "general", "children", "childrens", "campus", "inc", "ltd"};

bool is_stop_word(std::string_view w) { return std::ranges::find(kStopWords, w) != kStopWords.end(); }

// Repeated spaces produce no empty pieces.
std::vector<std::string> split_spaces(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < s.size()) {
    size_t sp = s.find(' ', start);
    if (sp == std::string::npos) sp = s.size();
    if (sp > start) out.push_back(s.substr(start, sp - start));
    start = sp + 1;
  }
  return out;
}

std::string_view trim_chars(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// Used to strip "**" before the marker regex runs.
std::string remove_all(std::string_view s, std::string_view what) {
  std::string out;
  for (size_t at = 0;;) {
    size_t hit = s.find(what, at);
    out.append(s.substr(at, hit - at));
    if (hit == std::string_view::npos) return out;
    at = hit + what.size();
  }
}

// A middle word's initials: its first character when it has three or more, else every one.
std::u32string initials(const std::vector<std::string>& words) {
  std::u32string out;
  for (size_t i = 1; i + 1 < words.size(); ++i) {
    auto chars = util::to_u32(words[i]);
    // For example, "maria" gives "m" and "jc" keeps both letters; first and last words are never
    // included.
    if (chars.size() >= 3)
      out += chars.front();
    else
      out += chars;
  }
  return out;
}

// Whether shorter is a subsequence of longer: "ab" is within "axb", but "ba" is not.
bool in_order_within(std::u32string_view shorter, std::u32string_view longer) {
  size_t at = 0;
  for (char32_t c : shorter) {
    at = longer.find(c, at);
    if (at == std::u32string_view::npos) return false;
    ++at;
  }
  return true;
}

// Normalized words of at least two bytes that are not stop words.
std::vector<std::string> institution_tokens(std::string_view text) {
  std::vector<std::string> out;
  for (auto& w : split_spaces(normalize_name(text)))
    if (w.size() >= 2 && !is_stop_word(w)) out.push_back(std::move(w));
  return out;
}

}  // namespace

// Order matters: marks become spaces before the honorific and degree patterns run. Trailing commas
// are cut so the degree pattern can anchor at the end. For example, "Dr. Jane Roe, PhD" loses "Dr.
// " and then ", PhD", giving "Jane Roe".
std::string lookup_name(std::string_view printed) {
  std::string s = markers().replace_all(remove_all(printed, "**"), " ");
  s = honorific().replace_first(s, "");
  std::string_view trimmed = util::trim(s);
  while (trimmed.ends_with(',')) trimmed.remove_suffix(1);
  s = degrees().replace_first(trimmed, "");
  s = util::collapse_ws(s);
  return std::string(trim_chars(s, ",;"));
}

std::string normalize_name(std::string_view text) {
  const auto& table = folds();
  std::string out;
  bool gap = false;
  util::for_each_char(util::to_lower(text), [&](char32_t c, size_t, size_t) {
    // Characters in this range are dropped outright and leave no gap.
    if (c >= 0x300 && c <= 0x36f) return;
    if (auto f = table.find(c); f != table.end()) c = static_cast<char32_t>(f->second);
    // Any other non-alphanumeric only opens a gap. Leading gaps add nothing, so "O'Brien-Smith"
    // becomes "o brien smith".
    if (!util::is_alphanumeric(c)) {
      gap = true;
      return;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    util::append_utf8(out, c);
  });
  return out;
}

// First words must match and have at least two characters, so a bare initial never agrees. Last
// words must match, and the shorter set of middle initials must appear in order within the other.
// "Ana M. Lopez" and "Ana Maria Lopez" agree on initials "m"; "J. Lopez" fails the length test.
bool names_agree(std::string_view printed, std::string_view registry_name) {
  auto a = split_spaces(normalize_name(lookup_name(printed)));
  auto b = split_spaces(normalize_name(registry_name));
  if (a.size() < 2 || b.size() < 2) return false;
  if (a.front() != b.front() || util::char_count(a.front()) < 2) return false;
  if (a.back() != b.back()) return false;
  auto ia = initials(a), ib = initials(b);
  return ia.size() <= ib.size() ? in_order_within(ia, ib) : in_order_within(ib, ia);
}

// Returns the first registry name whose significant words all appear among the printed
// affiliation's. "Dept of Surgery, University of Oslo" gives surgery and oslo, so "University of
// Oslo" (oslo) matches. A name made only of stop words never matches.
std::optional<std::string> institution_named(std::string_view affiliation, const std::vector<std::string>& names) {
  auto printed = institution_tokens(affiliation);
  if (printed.empty()) return std::nullopt;
  std::unordered_set<std::string> have(printed.begin(), printed.end());
  for (const auto& name : names) {
    auto tokens = institution_tokens(name);
    if (!tokens.empty() && std::ranges::all_of(tokens, [&](const auto& t) { return have.contains(t); })) return name;
  }
  return std::nullopt;
}

}  // namespace vantorel::openalex
