/*
 * Reads the keys that tie names to affiliations into numbers: digit lists with ranges, glued digit
 * runs, and runs of one repeated letter. letter_key turns a number back into its letter key, and
 * the remaining functions test words for being credentials or group names. Each parser first
 * checks the whole text against a pattern, then reads it part by part between commas, and gives no
 * list when any part fails. The only state is constant word tables and regular expressions built
 * once on first use.
 */
#include "native/byline/keys.h"

#include <algorithm>
#include <string_view>

#include "native/byline/pieces.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::byline_tokens {
namespace {

using util::Regex;

// parse_digit_keys keeps only keys from 1 to 60, and expands a dash range only when its ends
// differ by at most 12.
constexpr uint32_t kLowestKey = 1;
constexpr uint32_t kHighestKey = 60;
constexpr uint32_t kWidestRange = 12;

bool all_ascii_digits(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// "123" with max 3: every digit a key of its own, in rising order.
std::optional<std::vector<uint32_t>> glued_run(std::string_view s, uint32_t max) {
  // Needs two or more ASCII digits and a max from 2 to 9. Each digit must lie between 1 and max
  // and be above the one before it, so neither "132" nor "103" is a run.
  if (s.size() < 2 || !all_ascii_digits(s) || max < 2 || max > 9) return std::nullopt;
  std::vector<uint32_t> keys;
  for (char c : s) {
    uint32_t d = static_cast<uint32_t>(c - '0');
    if (d < 1 || d > max || (!keys.empty() && d <= keys.back())) return std::nullopt;
    keys.push_back(d);
  }
  return keys;
}

// Adds the keys of one comma-separated part; false when it does not read.
bool read_digit_part(std::string_view part, uint32_t max, std::vector<uint32_t>& keys) {
  // A glued run is tried before a plain number, so with max 3 the part "12" reads as keys 1 and 2;
  // with max above 9 it reads as 12.
  if (auto run = glued_run(part, max)) {
    keys.insert(keys.end(), run->begin(), run->end());
    return true;
  }
  size_t dash = part.find('-');
  if (dash == std::string_view::npos) {
    auto n = util::parse_u32(part);
    if (n) keys.push_back(*n);
    return n.has_value();
  }
  auto lo = util::parse_u32(util::trim(part.substr(0, dash)));
  auto hi = util::parse_u32(util::trim(part.substr(dash + 1)));
  if (!lo || !hi) return false;
  // A reversed range, or one wider than 12, is still read but adds no key: "2-20" gives nothing
  // and does not fail the list.
  if (*hi >= *lo && *hi - *lo <= kWidestRange)
    for (uint32_t k = *lo; k <= *hi; ++k) keys.push_back(k);
  return true;
}

// The number of a run of one repeated letter ("aa" = 27), or 0.
uint32_t letter_run_number(std::string_view s) {
  // Covers up to four copies of one lower-case ASCII letter: "a" is 1, "z" 26, "aa" 27, "bb" 28
  // and "zzzz" 104.
  if (s.empty() || s.size() > 4 || s[0] < 'a' || s[0] > 'z') return 0;
  if (!std::ranges::all_of(s, [&](char c) { return c == s[0]; })) return 0;
  return static_cast<uint32_t>(s[0] - 'a') + 26 * static_cast<uint32_t>(s.size()) - 25;
}

// Keys from kCredentials that is_credential accepts only when every one of their letters is a
// capital.
constexpr std::string_view kCapitalsOnly[] = {"ma",  "do",  "ms",  "bs",  "ba",   "dm",   "bm",
                                                            "pa",  "np",  "rn",  "jd",  "med",  "eng",  "hon",
                                                            "dip", "mba", "glas", "lond", "edin", "urol"};

// Lower-case letters only, matched against a word after its non-letters have been dropped and its
// letters lower-cased.
constexpr std::string_view kCredentials[] = {
    "md",       "ba",       "ma",       "bs",     "dm",     "rn",     "do",     "ms",     "bm",     "jd",
    "np",       "pa",       "phd",      "msc",    "scd",    "mph",    "bsc",    "pac",    "mse",    "mbs",
    "dds",      "mba",      "bch",      "dsc",    "hon",    "dip",    "eng",    "fsc",    "dnb",    "msn",
    "dvm",      "edd",      "llm",      "med",    "dpm",    "mhs",    "bsn",    "dnp",    "bds",    "mcd",
    "mbi",      "fcp",      "cnp",      "ccc",    "slp",    "mfd",    "dmd",    "mls",    "mha",    "mbe",
    "dmsc",     "abpp",     "frcs",     "mrcs",   "mbbs",   "mrcp",   "facs",   "frcp",   "drph",   "mres",
    "urol",     "hons",     "dipl",     "fhea",   "edin",   "glas",   "lond",   "fesc",   "faha",   "fccp",
    "facc",     "fcps",     "mmed",     "phdc",   "fase",   "fhrs",   "frca",   "facp",   "frcr",   "psyd",
    "msdc",     "msda",     "dacm",     "mmsc",   "ficr",   "lscm",   "mfds",   "rcsi",   "rcps",   "ficd",
    "mdsc",     "mhsa",     "mlis",     "mhsc",   "hmba",   "msci",   "mbchb",  "fracs",  "fracp",  "dphil",
    "mstat",    "frcog",    "mrcog",    "mdphd",  "mdmph",  "fscai",  "mrcgp",  "frcpc",  "fidsa",  "facep",
    "mphil",    "crnfa",    "mchem",    "mphml",  "rcsed",  "frcsi",  "dmsci",  "abppcn", "frcsed", "pharmd",
    "mrcpuk",   "mrcpch",   "mpharm",   "bpharm", "cccslp", "rcseng", "mpsych", "urology", "frcsurol",
    "dclinpsych"};

// Lower-case last words that mark a group name for ends_in_group_word.
constexpr std::string_view kGroupEnds[] = {
    "team",      "group",      "panel",       "groups",        "network",       "program",      "biobank",
    "society",   "alliance",   "registry",    "trialists",     "committee",     "programme",    "consortium",
    "initiative", "association", "collaborative", "collaboration", "collaborators", "investigators"};

bool all_capitals(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

KeyList parse_digit_keys(std::string_view text, uint32_t max) {
  // The pattern admits only one- or two-digit numbers joined by commas or dashes; the glued-run
  // test lets a longer run such as "123" through.
  static const Regex list_re(R"(^\d{1,2}(?:\s*[,\-]\s*\d{1,2})*$)");
  if (!list_re.test(text) && !glued_run(text, max)) return std::nullopt;
  std::vector<uint32_t> keys;
  for (std::string_view part : byline::split_any(text, ","))
    if (!read_digit_part(util::trim(part), max, keys)) return std::nullopt;
  // Keys outside 1 to 60 are dropped. std::unique removes only repeats that stand next to each
  // other, so "1,1,2" gives 1, 2 while "1,2,1" keeps all three. A list whose parts all added
  // nothing comes back empty rather than as no list.
  std::erase_if(keys, [](uint32_t k) { return k < kLowestKey || k > kHighestKey; });
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

KeyList parse_letter_keys(std::string_view text, uint32_t max) {
  static const Regex list_re(R"(^[a-z]{1,4}(?:\s*,\s*[a-z]{1,4})*$)");
  // Any part that is not one repeated letter, or whose number exceeds max, fails the whole text.
  // Letter keys are not deduplicated.
  if (max == 0 || !list_re.test(text)) return std::nullopt;
  std::vector<uint32_t> keys;
  for (std::string_view part : byline::split_any(text, ",")) {
    uint32_t n = letter_run_number(util::trim(part));
    if (n == 0 || n > max) return std::nullopt;
    keys.push_back(n);
  }
  return keys;
}

std::string letter_key(uint32_t n) {
  // The inverse of letter_run_number and expects n of 1 or more: 27 gives (26 / 26 + 1) = 2 copies
  // of 'a', so "aa", and 28 gives "bb".
  return std::string((n - 1) / 26 + 1, static_cast<char>('a' + (n - 1) % 26));
}

size_t letters(std::string_view text) {
  size_t n = 0;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) { n += util::is_alphabetic(c) ? 1 : 0; });
  return n;
}

bool is_credential(std::string_view word) {
  // A word with a slash is read piece by piece. Each piece must be empty, a credential, or at most
  // five ASCII capitals, so "MD/PhD" and "MD/XYZ" both pass.
  if (word.find('/') != std::string_view::npos && util::char_count(word) >= 2) {
    return std::ranges::all_of(byline::split_any(word, "/"), [](std::string_view part) {
      return part.empty() || is_credential(part) || (part.size() <= 5 && all_capitals(part));
    });
  }
  std::string k;
  bool upper = true;
  // Non-letters are skipped, so "M.D." and "Ph.D." key as "md" and "phd"; upper records whether
  // every letter was a capital.
  util::for_each_char(word, [&](char32_t c, size_t, size_t) {
    if (!util::is_alphabetic(c)) return;
    k += util::lower_char(c);
    upper = upper && util::is_uppercase(c);
  });
  // A capitals-only key written in mixed or lower case, such as "Ma" or "do", is refused.
  if (byline::listed(kCapitalsOnly, k) && !upper) return false;
  return byline::listed(kCredentials, k);
}

bool is_group(const std::vector<std::string>& words) {
  static const Regex group_re(
      R"((?i)\b(?:group|consortium|biobank|collaborat\w*|committee|investigators|trialists?|network|on behalf|team|alliance|program(?:me)?|initiative|study|trial|registry|cohort|panel|society|association|foundation|project|working)\b)");
  // A single word never counts, even "Consortium". Two or more words are joined and searched for
  // any group word or "on behalf", case-insensitively and as whole words.
  if (words.size() < 2) return false;
  return group_re.test(byline::join(words, " "));
}

bool ends_in_group_word(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  std::string_view last = words.back();
  // Trailing non-letters such as a full stop or an asterisk are stripped one code point at a time
  // before the lower-cased last word is looked up. Unlike is_group, one word is enough here, and
  // "study" or "trial" does not count.
  while (!last.empty() && !util::is_alphabetic(util::last_char(last)))
    last.remove_suffix(util::to_utf8(util::last_char(last)).size());
  return byline::listed(kGroupEnds, util::to_lower(last));
}

}  // namespace vantorel::native::byline_tokens
