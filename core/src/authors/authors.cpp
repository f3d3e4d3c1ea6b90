/*
 * Turns the byline reader's raw authors into an author card and splits byline text into names.
 * Names are cleaned word by word: honorifics and degrees are found by table or by capital pattern,
 * note markers are stripped, stop words end a name, and particles are kept only inside one. The
 * card can then be given a lone shared affiliation and written as JSON.
 */
#include "authors/authors.h"

#include <algorithm>
#include <span>

#include "native/parsed.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::authors {
namespace {

// Matched against a word's lower-cased letters, so "Ph.D." and "PHD" both give "phd".
constexpr std::string_view kDegrees[] = {
    "phd",  "md",    "msc",   "bsc",    "mbbs",   "mbchb", "dphil", "dm",    "dsc",   "dnb",    "mph",   "msn",
    "frcs", "mrcs",  "frcp",  "mrcp",   "frcog",  "mrcog", "frca",  "fracs", "fracp", "facs",   "facp",  "faha",
    "facc", "frcr",  "mrcgp", "mrcpch", "pharmd", "dds",   "dvm",   "edd",   "scd",   "llm",    "jd",    "hons",
    "urol", "urology", "med", "mba",    "dpm",    "drph",  "dmsc",  "pac",   "mmed",  "frcpc",  "fidsa", "facep",
    "mhs",  "bsn",   "dnp",   "mres",   "mphil",  "mpharm", "bpharm", "bds", "fcps",  "rn",     "mse",   "mbs",
    "abpp", "abppcn", "mdphd", "mdmph", "fscai",  "fsc",   "fase",  "fesc",  "fhrs",  "fccp"};

// Counted as degrees only when all their letters are capitals, so "MA" counts but "Ma" stays a
// name.
constexpr std::string_view kCapitalDegrees[] = {"ma", "ms", "mb", "bm", "ba", "bs", "do", "pa", "np", "rn", "rm", "ab"};

constexpr std::string_view kTitles[] = {"dr", "mr", "mrs", "sir", "prof", "miss", "professor"};

// Lower-case connectors, kept only after a capitalized word of the name and dropped from its end.
constexpr std::string_view kParticles[] = {"da", "de",  "del", "della", "di", "do", "dos", "das", "du",
                                           "la", "le",  "van", "von",   "der", "den", "ter", "ten", "bin",
                                           "al", "el",  "y",   "e",     "af", "av", "zu",  "op"};

// A piece ends at the first of these words.
constexpr std::string_view kStopWords[] = {
    "email",   "trust",     "author",     "authors",    "address",     "college",  "faculty",
    "corresponding", "correspondence", "hospital", "institute", "university", "department", "institution",
    "centre",  "center",    "school",     "division",   "clinic",      "nhs",      "behalf"};

bool listed(std::span<const std::string_view> list, std::string_view w) {
  return std::ranges::find(list, w) != list.end();
}

// The alphabetic characters of a text, in order.
std::u32string letters_of(std::string_view s) {
  std::u32string out;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) {
    if (util::is_alphabetic(c)) out += c;
  });
  return out;
}

std::string lowered(std::u32string_view letters) { return util::to_lower(util::to_utf8(letters)); }

bool credential_letters(std::u32string_view l) {
  const size_t n = l.size();
  // A trailing lower-case letter after a capital is peeled off and the rest tested again: "PhDs"
  // reduces to "PhD", whose letters are listed.
  if (n >= 3 && util::is_lowercase(l[n - 1]) && util::is_uppercase(l[n - 2]) && credential_letters(l.substr(0, n - 1)))
    return true;
  if (n >= 4 && util::is_lowercase(l[n - 1]) && util::is_lowercase(l[n - 2]) && util::is_uppercase(l[n - 3]) &&
      credential_letters(l.substr(0, n - 2)))
    return true;
  const std::string lower = lowered(l);
  if (listed(kDegrees, lower)) return true;
  return listed(kCapitalDegrees, lower) && std::ranges::all_of(l, [](char32_t c) { return util::is_uppercase(c); });
}

bool all_ascii_capitals(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Digits, superscript digits, note signs, and the comma and semicolon count as markers after a
// name.
bool is_marker_char(char32_t c) {
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case '#': case '*': case ',': case ';': case 0x00A7: case 0x00B6: case 0x2020: case 0x2021: case 0x21E4:
    case 0x2217: case 0x2070: case 0x00B9: case 0x00B2: case 0x00B3: return true;
    default: return c >= 0x2074 && c <= 0x2079;
  }
}

// Drops trailing markers by whole code point, then commas and semicolons at either end:
// "Smith1,2*" gives "Smith".
std::string_view trim_marks(std::string_view w) {
  while (!w.empty() && is_marker_char(util::last_char(w))) w.remove_suffix(util::to_utf8(util::last_char(w)).size());
  while (!w.empty() && (w.front() == ',' || w.front() == ';')) w.remove_prefix(1);
  while (!w.empty() && (w.back() == ',' || w.back() == ';')) w.remove_suffix(1);
  return w;
}

std::string spaced(const std::vector<std::string_view>& words) {
  std::string out;
  for (std::string_view w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

bool starts_upper(std::string_view w) { return !w.empty() && util::is_uppercase(util::first_char(w)); }
bool starts_lower(std::string_view w) { return !w.empty() && util::is_lowercase(util::first_char(w)); }

}  // namespace

AuthorUsage native_card(const parsed::Byline& byline) {
  AuthorUsage card;
  // Without a byline the card stays default. Given names lose titles and degrees, and the family
  // name loses only degrees; an author left with no words is skipped along with its affiliations.
  if (!byline.found) return card;
  for (const parsed::RawAuthor& raw : byline.authors) {
    std::vector<std::string_view> kept;
    for (const std::string& w : raw.given)
      if (!is_title(w) && !is_credential(w)) kept.push_back(w);
    // A family name may hold a degree but no honorific.
    for (std::string_view w : util::words(raw.family))
      if (!is_credential(w)) kept.push_back(w);
    if (kept.empty()) continue;
    card.authors.push_back({spaced(kept), raw.affiliations, std::nullopt, raw.corresponding});
  }
  card.affiliations = byline.affiliations;
  card.available = !card.authors.empty() || !card.affiliations.empty();
  return card;
}

bool is_credential(std::string_view word) {
  const std::u32string l = letters_of(word);
  if (l.empty()) return false;
  // A slashed word is a degree only when each non-empty piece is a degree or at most five ASCII
  // capitals: "MD/PhD" is one, "MD/Smith" is not.
  if (word.find('/') != std::string_view::npos && util::char_count(word) >= 2) {
    size_t start = 0;
    while (start <= word.size()) {
      size_t at = word.find('/', start);
      std::string_view piece = word.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
      if (!piece.empty() && !is_credential(piece) && !(piece.size() <= 5 && all_ascii_capitals(piece))) return false;
      if (at == std::string_view::npos) break;
      start = at + 1;
    }
    return true;
  }
  return credential_letters(l);
}

bool is_title(std::string_view word) { return listed(kTitles, lowered(letters_of(word))); }

// Example: "Dr. Jan van der Berg1*" gives "Jan van der Berg". Words with no letters are skipped,
// an e-mail or a stop word ends the piece, and lower-case words other than particles are dropped.
std::optional<std::string> clean_byline_piece(std::string_view piece) {
  std::vector<std::string_view> kept;
  for (std::string_view raw : util::words(piece)) {
    if (raw.find('@') != std::string_view::npos) break;
    std::string_view w = trim_marks(raw);
    const std::u32string l = letters_of(w);
    if (l.empty()) continue;
    if (listed(kStopWords, lowered(l))) break;
    if (is_title(w) || is_credential(w)) continue;
    if (starts_upper(w) || (!kept.empty() && listed(kParticles, lowered(l)))) kept.push_back(w);
  }
  while (!kept.empty() && starts_lower(kept.back()) && listed(kParticles, util::to_lower(kept.back()))) kept.pop_back();
  // After trailing particles are popped, a piece is rejected when it is empty, longer than six
  // words, or has no word of two letters, so "A. B." is not a name.
  if (kept.empty() || kept.size() > 6) return std::nullopt;
  if (std::ranges::none_of(kept, [](std::string_view w) { return letters_of(w).size() >= 2; })) return std::nullopt;
  return spaced(kept);
}

std::vector<std::string> parse_byline_names(std::string_view text) {
  static const util::Regex aside(R"(\([^()]{0,40}\)[A-Za-z]?\)?)");
  static const util::Regex range(R"((\p{L})(\d{1,2})[-–]\d{1,2})");
  // "and" between two names parts them as a comma does.
  static const util::Regex conjunction(R"(\s(?:and|&)\s)");
  std::string t;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) { util::append_utf8(t, c == 0x2217 ? U'*' : c); });
  // Bracketed asides of up to 40 characters go first, then ranges such as "Lee1–3" shrink to
  // "Lee1", then " and " and " & " become commas: "Ann Lee1–3 and Bo Kim (PI)2" splits into "Ann
  // Lee" and "Bo Kim".
  t = conjunction.replace_all(range.replace_all(aside.replace_all(t, ""), "$1$2"), ", ");
  std::vector<std::string> names;
  size_t start = 0;
  // Running to t.size() emits the piece after the last separator too.
  for (size_t i = 0; i <= t.size(); ++i) {
    if (i < t.size() && t[i] != ',' && t[i] != ';') continue;
    if (auto name = clean_byline_piece(std::string_view(t).substr(start, i - start))) names.push_back(std::move(*name));
    start = i + 1;
  }
  auto several = [](const std::string& n) { return util::word_count(n) >= 2; };
  // When more than two names have two or more words, single-word names are dropped.
  if (std::ranges::count_if(names, several) > 2) std::erase_if(names, [&](const std::string& n) { return !several(n); });
  return names;
}

bool has_name_markers(std::string_view text) {
  // Needs two places where two letters are followed by a one- or two-digit marker list and then a
  // comma or space, as in "Lee1, Kim2 ".
  static const util::Regex marked(R"([\p{L}]{2,}\d{1,2}(?:[,\-–]\d{1,2})*[,\s])");
  return marked.find_all(text).size() >= 2;
}

std::vector<std::string> recover_affiliations(const std::vector<uint32_t>& keys,
                                              const std::map<uint32_t, std::string>& entries) {
  std::vector<std::string> out;
  // Keys without an entry are skipped, and a text reached by two keys is kept once, in key order.
  for (uint32_t k : keys) {
    auto it = entries.find(k);
    if (it != entries.end() && std::ranges::find(out, it->second) == out.end()) out.push_back(it->second);
  }
  return out;
}


void one_affiliation_for_all(AuthorUsage& card) {
  // Applies only when there is exactly one listed affiliation and no author holds any; each author
  // then gets it.
  if (card.affiliations.size() != 1 || card.authors.empty()) return;
  bool none_has_one = std::ranges::all_of(card.authors, [](const AuthorEntry& a) { return a.affiliations.empty(); });
  if (!none_has_one) return;
  for (auto& a : card.authors) a.affiliations = {card.affiliations.front()};
}

Json to_json(const AuthorEntry& a) {
  Json o{{"name", a.name}, {"corresp", a.corresp}, {"affiliations", a.affiliations}};
  util::put_opt(o, "orcid", a.orcid);
  return o;
}

Json to_json(const AuthorUsage& card) {
  return Json{{"available", card.available},
              {"authors", util::json_array(card.authors)},
              {"affiliations", card.affiliations},
              {"verified", card.verified}};
}

}  // namespace vantorel::authors
