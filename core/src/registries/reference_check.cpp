// Proof of a proposed reading against the printed entry: every field printed word
// for word, authors in printed order, every printed word held by a field.
#include <algorithm>
#include <array>
#include <set>

#include "registries/reference_fields.h"
#include "util/debug_form.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::reference_fields {
namespace {

// Printed words that no field claims are still not reported as unplaced if they are in this list.
// All the comparisons run after words() has lower-cased the entry.
constexpr std::array<std::string_view, 33> kStopWords = {
    "et",     "al",        "and",      "in",      "eds",      "ed",      "editor",    "editors", "vol",
    "no",     "pp",        "p",        "doi",     "https",    "http",    "dx",        "org",     "www",
    "available", "at",     "from",     "accessed", "retrieved", "internet", "online", "cited",   "url",
    "on",     "pmid",      "editions", "edn",     "n",        "d"};

// Month names never count as unplaced, and claim_fields claims a day number that follows one.
constexpr std::array<std::string_view, 24> kMonthWords = {
    "jan",  "feb",   "mar",   "apr",    "may",     "jun",     "jul",      "aug",
    "sep",  "oct",   "nov",   "dec",    "june",    "july",    "sept",     "march",
    "april", "august", "january", "october", "february", "november", "december", "september"};

// Any other kind is replaced by "other" before the checks.
constexpr std::array<std::string_view, 6> kKinds = {"article", "book", "chapter", "report", "web", "other"};
// Abbreviations whose full stop, followed by a capital, does not end the title.
constexpr std::array<std::string_view, 4> kSentenceExceptions = {"vs", "al", "cf", "eds"};
constexpr size_t kMaxTitleWords = 45;
constexpr size_t kMaxWindow = 4;
// At most this many unplaced words are named in the failure reason.
constexpr size_t kUnplacedShown = 6;

template <size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view w) {
  return std::ranges::find(list, w) != list.end();
}

bool ascii_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

std::string joined(const std::vector<std::string>& ws) {
  std::string out;
  for (const auto& w : ws) out += w;
  return out;
}

bool title_runs_on(const std::string& title) {
  // A title longer than 45 words fails outright.
  if (util::word_count(title) > kMaxTitleWords) return true;
  // Two or more lower-case letters, a full stop, a space and a capital. "results. The" counts as a
  // break and "et al. The" does not, while "A. Smith" never matches because only one capital comes
  // before the stop.
  static const util::Regex sentence_break(R"(\b(\p{Ll}{2,})\. \p{Lu})");
  for (const auto& m : sentence_break.find_all(title))
    if (!one_of(kSentenceExceptions, m.str(title, 1))) return true;
  return false;
}

bool day_word(std::string_view w) {
  // Only one or two ASCII digits from 1 to 31 count: "5" and "31" do, "32" and "005" do not.
  if (w.empty() || w.size() > 2 || !ascii_digits(w)) return false;
  int day = std::stoi(std::string(w));
  return day >= 1 && day <= 31;
}

// The fields whose words are sought anywhere, in the order they are sought.
std::vector<std::pair<const char*, const std::string*>> plain_fields(const RefFields& f) {
  // Order matters because take claims the first free run, so words shared by the title and the
  // container go to the title first.
  return {{"title", &f.title},         {"container", &f.container}, {"doi", &f.doi},
          {"url", &f.url},             {"volume", &f.volume},       {"issue", &f.issue},
          {"pages", &f.pages},         {"edition", &f.edition},     {"publisher", &f.publisher},
          {"place", &f.place},         {"accessed", &f.accessed}};
}

bool has_et_al(const std::vector<std::string>& ws) {
  // Looks through the whole entry for "et" directly followed by "al", wherever they stand.
  for (size_t i = 0; i + 1 < ws.size(); ++i)
    if (ws[i] == "et" && ws[i + 1] == "al") return true;
  return false;
}

Status take_year(Claims& claims, const RefFields& f) {
  // First tried as one word, "2019a" printed together. Then, when there is a suffix, it is tried
  // as the two adjacent words "2019" and "a".
  if (claims.take({f.year + f.year_suffix}, 0)) return {};
  if (!f.year_suffix.empty() && claims.take({f.year, f.year_suffix}, 0)) return {};
  return fail("year not printed");
}

// Words no field holds, apart from stop words, month words and numbers that repeat a placed one.
std::vector<std::string> unplaced(const Claims& claims) {
  std::set<std::string_view> placed;
  for (size_t i = 0; i < claims.words.size(); ++i)
    if (claims.claimed[i]) placed.insert(claims.words[i]);
  std::vector<std::string> out;
  for (size_t i = 0; i < claims.words.size(); ++i) {
    const auto& w = claims.words[i];
    if (claims.claimed[i] || one_of(kStopWords, w) || one_of(kMonthWords, w)) continue;
    // A number is excused only when the same digits are placed elsewhere, for example a volume 12
    // printed twice.
    if (ascii_digits(w) && placed.contains(w)) continue;
    out.push_back(w);
  }
  return out;
}

Status claim_people(Claims& claims, const RefFields& f) {
  size_t from = 0;
  for (const auto& a : f.authors) {
    auto at = claims.take_person(a, from);
    if (!at) return fail("author " + a.family + " " + a.given + " not as printed");
    // The next author is sought after this one's family name, so authors must appear in the order
    // given.
    from = *at + 1;
  }
  // Fails both when the entry prints "et al" and the reading says no, and the other way round.
  if (has_et_al(claims.words) != f.et_al) return fail("et al. not as printed");
  if (!f.group.empty() && !claims.take(words(f.group), 0)) return fail("group author not printed");
  // Editors are sought from the start of the entry, in any order.
  for (const auto& e : f.editors)
    if (!claims.take_person(e, 0)) return fail("editor " + e.family + " not as printed");
  return {};
}

Status claim_fields(Claims& claims, const RefFields& f) {
  if (auto people = claim_people(claims, f); !people) return people;
  if (auto year = take_year(claims, f); !year) return year;
  for (auto [name, value] : plain_fields(f))
    if (!value->empty() && !claims.take(words(*value), 0)) return fail(std::string(name) + " not as printed");
  // Once every field has claimed its words, a day printed right after a month word, as in "march
  // 5", is marked claimed so it is not reported as unplaced.
  for (size_t i = 0; i + 1 < claims.words.size(); ++i)
    if (one_of(kMonthWords, claims.words[i]) && day_word(claims.words[i + 1])) claims.claimed[i + 1] = true;
  return {};
}

// The tests that need no printed text.
Status shape(const RefFields& f) {
  // These tests run before the printed text is split, so a reading that lacks an essential field
  // fails without any word matching.
  if (f.authors.empty() && f.group.empty()) return fail("no author");
  if (f.year.empty()) return fail("no year");
  if (f.title.empty()) return fail("no title");
  if (f.kind == "article" && f.container.empty()) return fail("an article with no journal");
  if (title_runs_on(f.title)) return fail("title runs on past a sentence");
  // The year must be exactly four ASCII digits, and a suffix exactly one letter from a to z.
  if (f.year.size() != 4 || !ascii_digits(f.year)) return fail("year " + util::debug_quoted(f.year));
  if (!f.year_suffix.empty() && (f.year_suffix.size() != 1 || f.year_suffix[0] < 'a' || f.year_suffix[0] > 'z'))
    return fail("year suffix " + util::debug_quoted(f.year_suffix));
  return {};
}

}  // namespace

std::vector<std::string> words(std::string_view s) {
  // Joins a word split by a line-break hyphen, "inter- national" into "international", when both
  // sides are lower case. The regex runs before lower-casing, so "Inter- National" stays split.
  static const util::Regex hyphen_break(R"((\p{Ll})- (\p{Ll}))");
  std::vector<std::string> out;
  const auto lowered = util::to_lower(hyphen_break.replace_all(s, "$1$2"));
  for (auto w : util::alnum_runs(lowered)) out.emplace_back(w);
  return out;
}

// claimed runs parallel to words, one flag per word, and all flags start false.
Claims::Claims(std::string_view printed) : words(reference_fields::words(printed)), claimed(words.size(), false) {}

// from + count must not pass the end; take and take_person check this before they call.
bool Claims::free(size_t from, size_t count) const {
  return std::none_of(claimed.begin() + static_cast<ptrdiff_t>(from),
                      claimed.begin() + static_cast<ptrdiff_t>(from + count), [](bool c) { return c; });
}

void Claims::mark(size_t from, size_t count, bool value) {
  std::fill_n(claimed.begin() + static_cast<ptrdiff_t>(from), count, value);
}

std::optional<size_t> Claims::take(const std::vector<std::string>& needle, size_t start) {
  // An empty needle never matches, so an empty field value cannot claim anything.
  if (needle.empty() || needle.size() > words.size()) return std::nullopt;
  // Only runs lying wholly on unclaimed words count. The first such run at or after start is
  // marked, and its position is returned.
  for (size_t p = start; p + needle.size() <= words.size(); ++p) {
    if (!free(p, needle.size()) || !std::equal(needle.begin(), needle.end(), words.begin() + static_cast<ptrdiff_t>(p)))
      continue;
    mark(p, needle.size(), true);
    return p;
  }
  return std::nullopt;
}

std::optional<size_t> Claims::take_person(const Person& person, size_t start) {
  const auto family = reference_fields::words(person.family);
  // Only the first free occurrence of the family name is tried; if the given name does not fit
  // there, later occurrences are not tried.
  auto at = take(family, start);
  if (!at || person.given.empty()) return at;
  // Given names are compared with their spaces removed, so "J A" becomes "ja" and matches printed
  // "J. A." as two words or "JA" as one.
  const auto given = joined(reference_fields::words(person.given));
  const size_t after = *at + family.size();
  auto window_matches = [&](size_t from, size_t k) {
    if (!free(from, k)) return false;
    std::string w;
    for (size_t i = from; i < from + k; ++i) w += words[i];
    if (w != given) return false;
    mark(from, k, true);
    return true;
  };
  // For each width from 1 to 4, the words right after the family name are tried before those right
  // before it. With printed "smith j a" and given "J A", width 2 after matches.
  for (size_t k = 1; k <= kMaxWindow; ++k) {
    if (after + k <= words.size() && window_matches(after, k)) return at;
    if (*at >= k && window_matches(*at - k, k)) return at;
  }
  // The family name's claim is undone, so a person who fails leaves the claims as they were.
  mark(*at, family.size(), false);
  return std::nullopt;
}

Result<RefFields> check(std::string_view printed, RefFields fields) {
  if (!one_of(kKinds, fields.kind)) fields.kind = "other";
  if (auto ok = shape(fields); !ok) return fail(ok.error());
  Claims claims(printed);
  // A leading word equal to the entry's number is claimed, so it is not reported as unplaced.
  if (!claims.words.empty() && claims.words[0] == std::to_string(fields.number)) claims.claimed[0] = true;
  const bool some_given = std::ranges::any_of(fields.authors, [](const Person& p) { return !p.given.empty(); });
  const bool some_bare = std::ranges::any_of(fields.authors, [](const Person& p) { return p.given.empty(); });
  // Either all authors have given names or none do.
  if (some_given && some_bare) return fail("an author without initials");
  if (auto ok = claim_fields(claims, fields); !ok) return fail(ok.error());
  if (auto rest = unplaced(claims); !rest.empty()) {
    rest.resize(std::min(rest.size(), kUnplacedShown));
    std::string text = "unplaced words: ";
    for (size_t i = 0; i < rest.size(); ++i) text += (i ? " " : "") + rest[i];
    return fail(text);
  }
  return fields;
}

}  // namespace vantorel::reference_fields
