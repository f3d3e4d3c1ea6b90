#pragma once
// What the affiliation-list parser and its block readers share while one list is read:
// the patterns, the two maps of entries, the open entry, the lines and the cursor.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/regex.h"

namespace vantorel::authors::affiliation {

using Entries = std::map<uint32_t, std::string>;

constexpr uint32_t kHighestKey = 60;
constexpr std::u32string_view kSuperscriptDigits = U"⁰¹²³⁴⁵⁶⁷⁸⁹";

struct Patterns {
  util::Regex numbered_entry{
      R"(^\s*(\d{1,2})\*?(?:(?:\s*[.):,\-–]\s*|\s+)([\p{L}\x22\x{201c}'(].{7,})|(\p{Lu}.{7,})|(\p{Ll}[^\s,]{2,},.{4,}))$)"};
  util::Regex subsection_number{R"(^\s*(\d{1,2})\.\d+\s)"};
  util::Regex parenthesised_number_entry{R"(^\s*\((\d{1,2})\)\s+([\p{L}\x22\x{201c}'].{7,})$)"};
  util::Regex number_dash{R"(^\s*\d{1,2}\*?\s*[\-–])"};
  util::Regex split_two_digit_key{R"(^\s*(\d)\s(\d)(\p{Lu}.*)$)"};
  util::Regex letter_entry{R"(^\s*([a-z])(?:[.)]?\s+([A-Z].{7,})|([A-Z](?:[a-z]{2,}|[A-Z]+\s).{5,}))$)"};
  util::Regex superscript_entry{R"(^\s*([⁰¹²³⁴⁵⁶⁷⁸⁹]{1,2})\s*(\S.{7,})$)"};
  util::Regex glued_number_key{R"((?:^|[\s,;(])(\d{1,2})([A-Z][^,;]{2,}))"};
  util::Regex inline_number_key{R"((?:^|[\s,;(])(\d{1,2})\s?([A-Z][^,;]{2,}))"};
  util::Regex semicolon_letter_line{R"(^\s*[a-z]{1,4}\s?[A-Z].*;\s*[a-z]{1,4}\s?[A-Z])"};
  util::Regex semicolon_letter_key{R"((?:^|;\s*)([a-z]{1,4})(\s?[A-Z][^;]{3,}|\s\d[^;]{3,}))"};
  util::Regex institution_word{
      R"((?i)universi|hospital|department|institut|college|school|centre|center|clinic|trust|faculty|division|laborator|\blabs?\b|\bunit\b|\bnhs\b|\bdept\b|foundation|academ|ministry|directorate|\binc\b|\bltd\b|research|consortium|network|observatory|programme|program\b|group|agency|council|\.org\b|\.com\b|\.edu\b|\.ac\.)"};
  util::Regex note_line{
      R"((?i)^\s*(?:\d{1,2}|[a-z]|[*†‡§¶#^]+)\s*(?:these\s+authors|equal(?:ly)?\b|joint(?:ly)?\b|co-?\s?(?:first|last|senior|corresponding)|contributed|present\s+address|current\s+address|deceased|corresponding|senior\s+author|lead\s+contact|first\s+author|last\s+author))"};
  util::Regex glued_letter_word{R"((?:^|[\s,;(])([a-z])(\p{Lu}\p{Ll}{2,}))"};
  util::Regex inline_letter_key{R"((?:^|[\s,;(])([a-z])\s?(\p{Lu}(?:\p{Ll}{2,}|\p{Lu}+\b|\.\s)))"};
  util::Regex body_heading{R"((?i)^\s*[\[【(]?\s*(?:abstract|summary|introduction|background)\b)"};
  util::Regex list_stop{
      R"((?i)^\s*(?:\*|†|‡|correspon\p{L}*|e-?mail|address|keywords?|key words|abstract|article\s+(?:info|history)|a\s?r\s?t\s?i\s?c\s?l\s?e\s+i\s?n\s?f\s?o|running|short title|word count|orcid|funding|conflict|competing|contribut|acknowledg|trial registration|data availability|introduction|background|note:|author'?s?\s+notes?\b|title \(|manuscript \(|table of contents|contents\s*$))"};
  util::Regex initials_group{
      R"(\(\s*[A-Z]{1,3}\.?(?:\s+[A-Z][a-z]+(?:\s+[A-Z]{1,3}\.?\s+[A-Z][a-z]+)*)?\s*(?:,\s*[A-Z]{1,3}\.?(?:\s+[A-Z][a-z]+(?:\s+[A-Z]{1,3}\.?\s+[A-Z][a-z]+)*)?\s*)+\))"};
  util::Regex initials_entry{R"((.+?\([A-Z][\p{L}'’\-\s,.]{1,80}\))\s*[;.,]?\s*)"};
  // The key must follow a separator, but that separator may close the text of the key
  // before it (“…, University X; ²Institute …”), so it is looked at, not taken.
  util::Regex inline_superscript_key{R"((?<![^\s,;])([⁰¹²³⁴⁵⁶⁷⁸⁹]{1,2})\s*([^⁰¹²³⁴⁵⁶⁷⁸⁹]{6,}))"};
  util::Regex institutional_label{R"((?i)^\s*institutional\s+affiliations?\s*:?\s*)"};
  util::Regex unnumbered_entry{R"(^\p{Lu}[^:@]{10,}$)"};
  util::Regex affiliations_label{
      R"((?i)^\s*(?:(?:author\s+)?affiliations?|names?\s+of\s+(?:departments?|institutions?|affiliations?))\s*[:.]?-?\s*)"};
  util::Regex letter_paren_prefix{R"(^[A-Za-z]\)\s*([⁰¹²³⁴⁵⁶⁷⁸⁹\d].*)$)"};
  util::Regex bullet{R"(^\s*[•·▪‣◦]\s*)"};
  util::Regex contents_line{R"((?i)^\s*(?:table\s+of\s+)?contents\s*$)"};
  util::Regex colon_key_separator{R"(;\s*\d{1,2}:\s*)"};
  util::Regex colon_key_entry{R"((?:^|;)\s*(\d{1,2}):\s*([^;]+))"};
  util::Regex name_group{R"(\(\s*[A-Z][a-z]+(?:,\s*[A-Z][a-z]+)+\s*\))"};
};

const Patterns& patterns();

enum class Kind { None, Digit, Letter };

// The entry the next unkeyed line may continue; kind None means none is open.
struct Open {
  uint32_t key = 0;
  Kind kind = Kind::None;
};

struct ListState {
  std::vector<std::string_view> lines;
  size_t cursor = 0;  // the next line to read
  Entries digits;
  Entries letters;
  Open open;
};

// A key of other scripts' digits reads as 0, which every range test refuses.
uint32_t key_value(std::string_view digits);
// "¹²" is 12; other characters are skipped.
uint32_t superscript_value(std::string_view s);
// One to four copies of one lower-case letter: "a" 1, "z" 26, "aa" 27; 0 otherwise.
uint32_t letter_value(std::string_view key);
// The last characters removed while they are among `marks`, then trimmed.
std::string_view strip_marks(std::string_view s, std::string_view marks);
// Trimmed, then stripped of the marks.
std::string tidy(std::string_view s, std::string_view marks);
// Holds a comma or names an institution.
bool entry_like(std::string_view s);
inline uint32_t last_key(const Entries& m) { return m.empty() ? 0 : m.rbegin()->first; }

}  // namespace vantorel::authors::affiliation
