// The name forms of the model reading and the grounding of a reading in the printed text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

#include "authors/author_llm.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::author_llm {
namespace {

struct Folding {
  char32_t base;
  std::u32string_view letters;
};

// Each row holds one base letter and its accented forms; unaccented scans the rows in order and
// returns the first base whose string holds the character.
constexpr std::array<Folding, 28> kFoldings = {{
    {U'a', U"àáâãäåāăą"}, {U'A', U"ÀÁÂÃÄÅĀĂĄ"}, {U'c', U"çćč"},      {U'C', U"ÇĆČ"},      {U'd', U"ď"},
    {U'D', U"Ď"},         {U'e', U"èéêëēęě"},   {U'E', U"ÈÉÊËĒĘĚ"},   {U'i', U"ìíîïī"},    {U'I', U"ÌÍÎÏĪ"},
    {U'l', U"ł"},         {U'L', U"Ł"},         {U'n', U"ñńň"},       {U'N', U"ÑŃŇ"},      {U'o', U"òóôõöøōő"},
    {U'O', U"ÒÓÔÕÖØŌŐ"},  {U'r', U"ř"},         {U'R', U"Ř"},         {U's', U"śšş"},      {U'S', U"ŚŠŞ"},
    {U't', U"ť"},         {U'T', U"Ť"},         {U'u', U"ùúûüūůű"},   {U'U', U"ÙÚÛÜŪŮŰ"},  {U'y', U"ýÿ"},
    {U'Y', U"ÝŸ"},        {U'z', U"žźż"},       {U'Z', U"ŽŹŻ"},
}};

// Spacing accents and combining marks, dropped before a letter is folded.
bool is_accent(char32_t c) {
  switch (c) {
    case 0x00A8: case 0x00B4: case 0x00B8: case 0x02C6: case 0x02DA: case 0x02DC: case 0x0060:
      return true;
    default:
      // U+0300 to U+036F is the Unicode block of combining diacritical marks.
      return c >= 0x0300 && c <= 0x036F;
  }
}

constexpr std::array<std::string_view, 11> kDegrees = {"MD",  "MA",   "DM",   "PHD",  "MSC",  "BSC",
                                                       "MPH", "MBBS", "FRCS", "MRCP", "DPHIL"};

constexpr std::array<std::string_view, 14> kStopWords = {"a",  "an", "at",  "by",  "in",   "of",   "on",
                                                         "or", "to", "and", "for", "the", "from", "with"};

// The folded words of a text; a word that folds to nothing (a lone dash) is left out.
std::vector<std::string> word_list(std::string_view text) {
  std::vector<std::string> out;
  for (auto w : util::words(text))
    if (std::string f = fold(w); !f.empty()) out.push_back(std::move(f));
  return out;
}

// The word list without stop words.
std::vector<std::string> content_words(std::string_view text) {
  auto out = word_list(text);
  std::erase_if(out, [](const std::string& w) { return std::ranges::find(kStopWords, w) != kStopWords.end(); });
  return out;
}

// Puts a space before and after every word, so a contains test between two padded lists matches
// whole words only: " ab " is not found in " cab d ".
std::string padded(const std::vector<std::string>& words) {
  std::string out = " ";
  for (const auto& w : words) out += w + " ";
  return out;
}

// One of the keys of an entry's "|"-joined keys text.
bool lists_key(std::string_view keys, std::string_view key) {
  // The comparison ignores ASCII case, so key "A" matches "a".
  return std::ranges::any_of(util::split_any(keys, "|"), [&](std::string_view k) { return util::equal_ascii_ci(k, key); });
}

struct Entry {
  std::string keys;  // one key, or several joined with "|", or empty
  std::string text;
};

// Keeps an affiliation only when its folded text has six characters or more and its first 24
// folded characters occur in the haystack. A text seen for the first time becomes a new entry, or
// is added with "; " to an earlier entry that lists the same key. A repeated text instead adds its
// key to the first entry whose folded text contains it, giving keys such as "1|3".
std::vector<Entry> grounded_entries(std::vector<KeyedAffiliation> affiliations, std::string_view haystack) {
  std::vector<Entry> entries;
  std::set<std::string> seen;
  for (auto& a : affiliations) {
    const std::string f = fold(a.text);
    // Both sides are folded, so spacing, punctuation, case and the listed accents do not affect
    // the match.
    if (f.size() < 6 || !haystack.contains(util::first_chars(f, 24))) continue;
    const std::string key(util::trim(a.key));
    const bool known = !key.empty();
    if (seen.insert(f).second) {
      // An empty key never merges, so unkeyed texts each stay separate entries.
      auto same_key = std::ranges::find_if(entries, [&](const Entry& e) { return known && lists_key(e.keys, key); });
      if (same_key != entries.end())
        same_key->text += "; " + util::collapse_ws(a.text);
      else
        entries.push_back({key, util::collapse_ws(a.text)});
      continue;
    }
    auto holder = std::ranges::find_if(entries, [&](const Entry& e) { return fold(e.text).contains(f); });
    if (holder != entries.end() && known && !lists_key(holder->keys, key)) holder->keys += "|" + key;
  }
  return entries;
}

// A name the model split in two ("Maria", "Garcia Lopez") is joined again when the page prints it whole.
std::vector<KeyedAuthor> joined_names(std::vector<KeyedAuthor> authors, std::string_view spaced_page) {
  // Only an author with no keys is joined, and only when the two names with one space between them
  // occur in the space-collapsed page. The joined author takes the second author's keys and is
  // corresponding if either one was.
  std::vector<KeyedAuthor> out;
  for (auto& a : authors) {
    const std::string_view name = util::trim(a.name);
    if (!out.empty() && out.back().keys.empty() && !name.empty()) {
      const std::string joined = std::string(util::trim(out.back().name)) + " " + std::string(name);
      if (spaced_page.contains(joined)) {
        out.back().name = joined;
        out.back().keys = a.keys;
        out.back().corresponding = out.back().corresponding || a.corresponding;
        continue;
      }
    }
    out.push_back(std::move(a));
  }
  return out;
}

std::string without_honorific(std::string_view name) {
  // Only one leading title is removed: "Prof. Dr. Ann Lee" becomes "Dr. Ann Lee".
  static const util::Regex honorific(R"((?i)^\s*(dr|prof|professor|mr|mrs|ms|miss|sir|dame)\.?\s+)");
  return util::collapse_ws(honorific.replace_first(util::trim(name), ""));
}

// An unsigned 32-bit decimal: ASCII digits after an optional "+".
std::optional<uint32_t> decimal(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  // The value is built in 64 bits, so the check catches a value too large for 32 bits before it
  // wraps: "4294967296" gives nullopt.
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

bool ascii_letter(std::string_view s) {
  return s.size() == 1 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
}

// The parts of a key piece between dashes (hyphen, en and em dash), trimmed.
std::vector<std::string_view> dash_parts(std::string_view piece) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  util::for_each_char(piece, [&](char32_t c, size_t from, size_t to) {
    // The byte offsets from and to let the multi-byte en and em dashes be cut out exactly.
    if (c != U'-' && c != U'–' && c != U'—') return;
    parts.push_back(util::trim(piece.substr(start, from - start)));
    start = to;
  });
  parts.push_back(util::trim(piece.substr(start)));
  return parts;
}

// A piece written as a range ("2–5", "b-d") stands for every key in it.
void add_keys_of_piece(std::string_view piece, std::vector<std::string>& out) {
  const auto parts = dash_parts(piece);
  // Only one dash with text on both sides makes a range; "2-" or "1-2-3" stays one literal key.
  if (parts.size() == 2 && !parts[0].empty() && !parts[1].empty()) {
    const auto a = decimal(parts[0]);
    const auto b = decimal(parts[1]);
    // A numeric range must ascend and span at most 30 keys: "2–5" gives 2, 3, 4, 5, while "5–2" or
    // "1–40" stays the literal piece.
    if (a && b && *a <= *b && *b - *a <= 29) {
      for (uint64_t k = *a; k <= *b; ++k) out.push_back(std::to_string(k));
      return;
    }
    // Letters are compared by character code: "b-d" gives b, c, d.
    if (ascii_letter(parts[0]) && ascii_letter(parts[1]) && parts[0][0] <= parts[1][0]) {
      for (char c = parts[0][0]; c <= parts[1][0]; ++c) out.emplace_back(1, c);
      return;
    }
  }
  out.emplace_back(piece);
}

std::vector<std::string> expanded_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  for (const auto& k : keys)
    for (auto piece : util::split_any(k, " ,;"))
      if (!util::trim(piece).empty()) add_keys_of_piece(util::trim(piece), out);
  return out;
}

std::vector<std::string> affiliations_of(const std::vector<std::string>& keys, const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const auto& k : keys) {
    const std::string_view key = util::trim(k);
    // A key with no entry is dropped. Each entry's text is added once, in the order its first key
    // appears.
    auto e = std::ranges::find_if(entries, [&](const Entry& e) { return lists_key(e.keys, key); });
    if (e != entries.end() && std::ranges::find(out, e->text) == out.end()) out.push_back(e->text);
  }
  return out;
}

// The folded words of a name before its last.
std::vector<std::string> given_words(std::string_view name) {
  auto out = word_list(name);
  if (!out.empty()) out.pop_back();
  return out;
}

// "J" agrees with "John"; "Jo" does not.
bool given_agree(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Lists of different lengths never agree, and neither do two empty lists, so one-word names can
  // match only through equal folds in same_person.
  if (a.empty() || a.size() != b.size()) return false;
  auto initial_of = [](const std::string& x, const std::string& y) {
    // Only a one-letter ASCII word counts as an initial: "j" agrees with "john", but "jo" and
    // "john" differ.
    return x.size() == 1 && static_cast<unsigned char>(x[0]) < 0x80 && !y.empty() && y[0] == x[0];
  };
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !initial_of(a[i], b[i]) && !initial_of(b[i], a[i])) return false;
  return true;
}

bool same_person(std::string_view a, std::string_view b) {
  if (fold(a) == fold(b)) return true;
  return surname(a) == surname(b) && given_agree(given_words(a), given_words(b));
}

}  // namespace

char32_t unaccented(char32_t c) {
  // No character below U+00C0 is in the table, so those return unchanged without a scan.
  if (c < 0xC0) return c;
  for (const auto& f : kFoldings)
    if (f.letters.contains(c)) return f.base;
  return c;
}

std::string fold(std::string_view text) {
  std::string kept;
  bool ascii = true;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) {
    if (is_accent(c)) return;
    c = unaccented(c);
    if (c < 0x80) {
      // ASCII capitals are lowered by adding 32; ASCII spaces and punctuation are dropped.
      if (c >= 'A' && c <= 'Z') kept += static_cast<char>(c + 32);
      else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) kept += static_cast<char>(c);
      return;
    }
    if (!util::is_alphanumeric(c)) return;
    util::append_utf8(kept, c);
    ascii = false;
  });
  // Lowering the whole string with to_lower is needed only when a non-ASCII letter or digit was
  // kept.
  return ascii ? kept : util::to_lower(kept);
}

std::string surname(std::string_view name) {
  std::u32string piece;
  std::vector<std::u32string> pieces;
  util::for_each_char(name, [&](char32_t c, size_t, size_t) {
    if (is_accent(c)) return;
    if (util::is_alphabetic(c)) {
      piece += c;
    } else if (!piece.empty()) {
      pieces.push_back(std::move(piece));
      piece.clear();
    }
  });
  if (!piece.empty()) pieces.push_back(std::move(piece));
  // Scans from the end for the last piece of two or more letters that is not a degree. So "Ann
  // Lee, PhD" gives "lee", "O'Brien" gives "brien" because the apostrophe splits it, and "J. K"
  // gives an empty string.
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
    if (p->size() < 2) continue;
    const std::string text = util::to_utf8(*p);
    if (std::ranges::find(kDegrees, util::to_upper(text)) != kDegrees.end()) continue;
    return fold(text);
  }
  return {};
}

std::string given_initial(std::string_view name) {
  const auto words = util::words(name);
  if (words.empty()) return {};
  const std::string f = fold(words.front());
  // Takes the first character of the folded word, so "Émile" gives "e".
  return std::string(util::first_chars(f, 1));
}

bool title_piece(std::string_view name, std::string_view title, std::string_view page_text) {
  if (!in_title(name, title)) return false;
  auto name_words = word_list(name);
  const auto leading_the = std::ranges::find_if(name_words, [](const std::string& w) { return w != "the"; });
  name_words.erase(name_words.begin(), leading_the);
  const auto text_words = word_list(page_text);
  // A name that is only "the", or longer than the page text, counts as a title piece without a
  // search for a credit.
  if (name_words.empty() || name_words.size() > text_words.size()) return true;

  // Every place the name occurs is checked; one credited place is enough to keep the name as an
  // author.
  for (size_t at = 0; at + name_words.size() <= text_words.size(); ++at) {
    if (!std::equal(name_words.begin(), name_words.end(), text_words.begin() + static_cast<std::ptrdiff_t>(at)))
      continue;
    // "behalf of (the)", "for the", "and the" right before it: the group is credited.
    auto back = [&](size_t k) -> std::string_view { return k <= at ? std::string_view(text_words[at - k]) : ""; };
    const bool credited = (back(2) == "behalf" && back(1) == "of") ||
                          (back(1) == "the" && (back(2) == "for" || back(2) == "and" ||
                                                (back(3) == "behalf" && back(2) == "of")));
    if (credited) return false;
  }
  return true;
}

bool in_title(std::string_view name, std::string_view title) {
  const auto name_words = content_words(name);
  // A name with fewer than two content words is never in the title.
  if (name_words.size() < 2) return false;
  // "Heart Study Group" is in the title "The Heart Study Group trial" because " heart study group
  // " occurs in " heart study group trial ".
  return padded(content_words(title)).contains(padded(name_words));
}

authors::AuthorUsage ground_keyed_with(KeyedReading reading, std::string_view page_text, std::string_view extra) {
  const std::string printed = fold(page_text);
  // The extra text is used only to ground affiliations; surnames are looked up in the folded page
  // text alone.
  const std::string haystack = extra.empty() ? printed : printed + " " + fold(extra);
  const std::vector<Entry> entries = grounded_entries(std::move(reading.affiliations), haystack);

  authors::AuthorUsage card;
  for (auto& a : joined_names(std::move(reading.authors), util::collapse_ws(page_text))) {
    std::string name = without_honorific(a.name);
    const std::string s = surname(name);
    // Drops authors whose surname is shorter than two characters or absent from the folded page.
    // The test is containment in the folded text, not a whole-word match.
    if (s.size() < 2 || !printed.contains(s)) continue;
    auto affiliations = affiliations_of(expanded_keys(a.keys), entries);
    // A later reading of the same person is merged: corresponding if either reading says so, with
    // new affiliations added after the earlier ones.
    auto earlier = std::ranges::find_if(card.authors, [&](const auto& e) { return same_person(e.name, name); });
    if (earlier == card.authors.end()) {
      card.authors.push_back({std::move(name), std::move(affiliations), std::nullopt, a.corresponding});
      continue;
    }
    earlier->corresp = earlier->corresp || a.corresponding;
    for (auto& t : affiliations)
      if (std::ranges::find(earlier->affiliations, t) == earlier->affiliations.end())
        earlier->affiliations.push_back(std::move(t));
  }
  // Lists every grounded entry, including those that no author's key reached.
  for (const auto& e : entries) card.affiliations.push_back(e.text);
  // The card is available only when at least one author survived grounding.
  card.available = !card.authors.empty();
  return card;
}

}  // namespace vantorel::author_llm
