/*
 * Line-level tests of an author byline block. clean_line strips bullets, ORCID iDs, emails and
 * corresponding marks from a line. not_byline refuses lines by stop words, numbering, length,
 * symbols and colons, while name_like accepts lines that read as names by their share of capitals,
 * their separators and their lack of Vancouver-style initials and address-like pieces. has_markers
 * and its helpers detect affiliation keys on names, and join_block_full joins the block's lines.
 * The tests call one another (name_like uses behalf_split, has_markers and is_credential_word, and
 * lead_key_name uses clean_line) and share the credential and particle lists; their diagnostics
 * print only when BYLINE_DEBUG is enabled.
 */
#include "native/byline/block.h"

#include <fmt/format.h>

#include <algorithm>

#include "authors/authors.h"
#include "native/byline/pairing.h"
#include "native/byline/pieces.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/unicode.h"

namespace vantorel::native::byline {

const util::Regex& label() {
  // A leading author label in any case, such as "Authors:", "Co-authors' names", "Authorship" or
  // "Prepared by", matched only at the start of the line.
  static const util::Regex re(
      R"((?i)^\s*(?:(?:names?\s+of\s+)?(?:co-?\s*)?authors?(?:['’]s?)?(?:\s+(?:names?|list|details))?|(?:suggested\s+)?authorship|prepared\s+by)\s*[:.]?\s*)");
  return re;
}

}  // namespace vantorel::native::byline

namespace vantorel::native::byline::block {
namespace {

using util::Regex;

// The ORCID registry's web host, as it appears in iD links.
constexpr std::string_view kOrcidHost = "orcid.org";

std::string orcid_link() { return "(?:https?://" + util::regex_escape(kOrcidHost) + "/)?"; }

// Lowercase, letters-only forms compared with lower_letters of a word, so "Ph.D." is looked up as
// "phd".
constexpr std::string_view kCredentials[] = {
    "md",   "ba",   "ma",    "bs",    "dm",    "rn",    "do",     "ms",    "bm",    "dr",   "phd",  "msc",  "scd",
    "mph",  "bsc",  "pac",   "mse",   "mbs",   "dds",   "mba",    "bch",   "dsc",   "hon",  "dip",  "eng",  "mfd",
    "dmd",  "dmsc", "abpp",  "frcs",  "mrcs",  "mbbs",  "mrcp",   "facs",  "frcp",  "drph", "mres", "prof", "urol",
    "hons", "dipl", "fhea",  "edin",  "glas",  "lond",  "fesc",   "faha",  "fccp",  "facc", "fcps", "mmed", "phdc",
    "mfds", "rcsi", "rcps",  "ficd",  "mdsc",  "mmsc",  "mbchb",  "fracs", "fracp", "dphil", "mstat", "frcog",
    "mrcog", "mdphd", "rcsed", "frcsi", "abppcn", "frcsed", "pharmd", "mrcpuk", "rcseng", "mpsych", "frcsurol"};

// Lowercase words that neither count as name words nor refuse a line when they open it.
constexpr std::string_view kNameLikeParticles[] = {"da",  "de",  "del", "della", "di",  "do",  "dos", "das", "du",
                                                   "la",  "le",  "van", "von",   "der", "den", "ter", "ten", "bin",
                                                   "al",  "el",  "af",  "av",    "zu",  "op",  "and"};

constexpr std::string_view kListParticles[] = {"van", "von", "der", "den", "del", "de", "da", "di", "la", "le", "du"};

// ASCII letters are tested directly; other code points go through the Unicode tables.
bool is_letter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xAA && util::is_alphabetic(c));
}
bool is_upper(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && util::is_uppercase(c)); }
bool is_lower(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0xAA && util::is_lowercase(c)); }
bool is_ascii_lower(char32_t c) { return c >= 'a' && c <= 'z'; }

size_t letter_count(std::string_view s) {
  size_t n = 0;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { n += is_letter(c) ? 1 : 0; });
  return n;
}

std::string lower_letters(std::string_view s) {
  // Drops everything that is not a letter: "M.B.B.S." gives "mbbs".
  std::string out;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) {
    if (is_letter(c)) out += util::lower_char(c);
  });
  return out;
}

// The first character that is a letter, or 0.
char32_t first_letter(std::string_view s) {
  char32_t found = 0;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) {
    if (found == 0 && is_letter(c)) found = c;
  });
  return found;
}

size_t count(const Regex& re, std::string_view s) { return re.find_all(s).size(); }

std::string remove_first(const Regex& re, std::string_view s) { return re.replace_first(s, ""); }
std::string remove_all(const Regex& re, std::string_view s) { return re.replace_all(s, ""); }

// The trimmed, non-empty pieces.
std::vector<std::string_view> trimmed_pieces(std::string_view s, std::string_view seps) {
  std::vector<std::string_view> out;
  for (std::string_view p : split_any(s, seps)) {
    p = util::trim(p);
    if (!p.empty()) out.push_back(p);
  }
  return out;
}

bool has_any(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; }

const Regex& orcid_re() {
  // An iD of four groups of digits whose last character may be X, with optional brackets,
  // optionally led by a dash or colon, an "ORCID:" label in any case and a link prefix.
  static const Regex re(R"(\s*(?:[-–—:]\s*)?(?:(?i:orcid)\s*:?\s*)?)" + orcid_link() +
                        R"(\[?\d{4}-\d{4}-\d{4}-\d{3}[\dX]\]?)");
  return re;
}

const Regex& stop_words() {
  // The "type:" label counts only at the start of a line; the other words count anywhere.
  static const Regex re(
      R"((?i)\b(?:universi|hospital|department|institut|college|school|centre|center|clinic|trust|faculty|division|laborator|academ|foundation|\bnhs\b|dept\b|affiliations?:|abstract|keywords?|key words|categories?:|^\s*type\s*:|short title|running (?:title|head)|corresponding|correspondence|e-?mail|@|word count|doi|https?://|orcid|funding|conflict|author note|received|accepted))");
  return re;
}

const Regex& letters_end() {
  // A line ending in a space and letter keys, with an optional star: "Jane Doe a,b*".
  static const Regex re(R"(\s[a-z](?:,\s?[a-z])*\s*\*?\s*$)");
  return re;
}

void debug_line(const std::string& text) {
  if (diag::enabled("BYLINE_DEBUG")) diag::raw(text);
}

}  // namespace

std::string clean_line(std::string_view text) {
  static const Regex bullet(R"(^\s*[•·▪‣◦]\s*)");
  static const Regex corresponding(R"((?i)\s*\(\s*(?:co-?\s*)?corresponding(?:\s+author)?s?\s*\)\s*$)");
  static const Regex email_at_end(R"(,?\s*[\w.+\-]+@[\w.\-]+\.\w+\s*$)");
  static const Regex email(R"(\s*[\w.+\-]+@[\w.\-]+\.\w+)");
  static const Regex orcid_labelled(R"((?i),?\s*orcid\s*(?:id)?\s*:?\s*)" + orcid_link() +
                                    R"(\d{4}\s?-\s?\d{4}\s?-\s?\d{4}\s?-\s?\d{3}[\dX])");
  static const Regex email_label(R"((?i),?\s*e-?mail(?:\s+address)?\s*:\s*)");
  static const Regex orcid_cut(R"(\s*\(?\s*(?i:orcid)\s*:?\s*)" + orcid_link() + R"((?:\d{4}-){1,3}\s*$)");
  static const Regex orcid_tail(R"(^\s*(?:\d{4}-){0,2}\d{3}[\dX]\)?\s*,?\s*)");
  static const Regex spaced_dash(R"(\s[–—-]\s*[–—-]?\s)");
  // Bare iDs are removed before emails and labelled iDs. orcid_cut then drops a partial iD left at
  // a line's end, and orcid_tail the rest of an iD left at the start of the next line.
  std::string t(util::trim(remove_first(bullet, text)));
  t = remove_all(orcid_re(), t);
  t = remove_first(corresponding, t);
  t = remove_first(email_at_end, t);
  t = remove_all(email, t);
  t = remove_all(orcid_labelled, t);
  t = remove_all(email_label, t);
  t = remove_first(orcid_cut, t);
  t = remove_first(orcid_tail, t);
  // "Jane Doe – University of X" gives "Jane Doe" when the text from the dash on holds an
  // institution word and the text before it parses as names; otherwise the whole line is kept.
  if (auto m = spaced_dash.search(t)) {
    std::string_view before = std::string_view(t).substr(0, m->start());
    if (is_institution(std::string_view(t).substr(m->start())) && !authors::parse_byline_names(before).empty())
      return std::string(util::trim(before));
  }
  return std::string(util::trim(t));
}

bool is_institution(std::string_view text) {
  static const Regex re(
      R"((?i)\b(?:universi|hospital|department|institut|college|school|centre|center|clinic|trust|faculty|division|laborator|academ|foundation|researcher|consultan))");
  // A text with '@' is never an institution, even with an institution word.
  return re.test(text) && text.find('@') == std::string_view::npos;
}

bool plain_credential(std::string_view lower_letters) { return listed(kCredentials, lower_letters); }

bool is_credential_word(std::string_view w) {
  // Strips one or two trailing lowercase keys after a capital and tries again: "MDa" gives "MD",
  // whose "md" is listed. "PhDab" loses "ab" and gives "PhD".
  const std::string lc = lower_letters(w);
  const size_t n = util::char_count(w);
  // Code points are indexed, so the peeling works on non-ASCII letters too; two-letter words go
  // straight to the list.
  if (lc.size() >= 3 && n > 2) {
    const std::u32string u = util::to_u32(w);
    if (is_lower(u[n - 1]) && is_upper(u[n - 2]) && is_credential_word(util::to_utf8(std::u32string_view(u).substr(0, n - 1))))
      return true;
    if (n > 3 && is_lower(u[n - 1]) && is_lower(u[n - 2]) && is_upper(u[n - 3]) &&
        is_credential_word(util::to_utf8(std::u32string_view(u).substr(0, n - 2))))
      return true;
  }
  return plain_credential(lc);
}

bool acronym(std::string_view text) {
  auto ws = util::words(text);
  // One word of at most six letters with no lowercase letter: "NIH" and "WHO2" pass, "Nih" fails.
  if (ws.size() != 1 || letter_count(ws[0]) > 6) return false;
  bool lower = false;
  util::for_each_char(ws[0], [&](char32_t c, size_t, size_t) { lower = lower || is_lower(c); });
  return !lower;
}

namespace {

// The rules of not_byline that its diagnostic works out again on the untouched line.
bool lead_number_rule(std::string_view t) {
  static const Regex re(R"(^\s*\d{1,2}\s+[A-Z])");
  // "1 Department of ..." is refused, but a key before one short personal name, as lead_key_name
  // judges it, is not.
  return re.test(t) && !lead_key_name(t);
}
bool long_rule(std::string_view t) { return util::word_count(t) > 40; }
bool symbols_rule(std::string_view t) { return has_any(t, "<=>%"); }
bool glued_number_rule(std::string_view t) {
  static const Regex re(R"(^\s*\d{1,2}\p{Lu}\p{Ll})");
  // "1Department" is refused unless the line shows at least two key-prefixed names.
  return re.test(t) && !prefix_marked(t);
}
bool list_number_rule(std::string_view t) {
  static const Regex re(R"(^\s*\d{1,2}[.)]\s)");
  return re.test(t);
}
bool univ_rule(std::string_view t) {
  static const Regex re(R"((?i)\buniv\b)");
  return re.test(t);
}
// A colon anywhere refuses the line, except after a leading author label.
bool colon_rule(std::string_view t) { return t.find(':') != std::string_view::npos && !label().test(t); }

// Reruns the rules on the line before the behalf cut, in this order, so the reason given may
// differ from the rule that fired on the cut text. Stop words, letter keys and capitals followed
// by a semicolon all fall to the last reason.
std::string not_byline_reason(std::string_view t0) {
  if (lead_number_rule(t0)) return "lead number";
  if (long_rule(t0)) return "long";
  if (symbols_rule(t0)) return "symbols";
  if (glued_number_rule(t0)) return "glued number";
  if (list_number_rule(t0)) return "list number";
  if (univ_rule(t0)) return "univ";
  if (colon_rule(t0)) return "colon";
  return "field word / letter key / abbreviation";
}

}  // namespace

bool not_byline(std::string_view t0) {
  static const Regex behalf_cut(R"((?i),?\s*\b(?:on behalf of|for the)\b.*$)");
  static const Regex letter_key(R"(^\s*[a-z]\s+\p{Lu})");
  static const Regex capitals_semicolon(R"(^([A-Z][A-Z0-9-]{1,9});\s+\S)");
  // A trailing ", on behalf of ..." or "for the ..." is cut first, so a group or institution named
  // there cannot refuse the names before it.
  const std::string t = remove_first(behalf_cut, t0);
  const bool result = [&] {
    if (stop_words().test(t) || lead_number_rule(t) || long_rule(t) || symbols_rule(t)) return true;
    if (letter_key.test(t) || glued_number_rule(t)) return true;
    // A capital word followed by a semicolon, as in "WHO; ...", refuses the line unless the word
    // is a credential such as "MD".
    if (auto m = capitals_semicolon.search(t); m && !is_credential_word(m->str(t, 1))) return true;
    return list_number_rule(t) || univ_rule(t) || colon_rule(t);
  }();
  if (result && diag::enabled("BYLINE_DEBUG")) {
    auto stop = stop_words().search(t0);
    std::string detail = stop ? ": " + util::debug_quoted(stop->str(t0)) : "";
    diag::raw(fmt::format("      not_byline ({}{}) :: {}", not_byline_reason(t0), detail,
                          util::debug_quoted(util::first_chars(t0, 60))));
  }
  return result;
}

bool lead_key_name(std::string_view text) {
  static const Regex lead_name(R"(^\s*\d{1,2}\s+(\p{Lu}.*)$)");
  static const Regex organisation(
      R"((?i)\b(?:labs?|laboratory|group|team|unit|program(?:me)?|centre|center|institute|university|hospital|clinic|department|school|college|foundation|company|inc|ltd|llc|research|health|medical|medicine|sciences?|intelligence|technolog(?:y|ies)|engineering|systems?|network|services?|society|association)\b)");
  // A key of one or two digits, then text starting with a capital.
  auto m = lead_name.search(text);
  if (!m) return false;
  const std::string name = clean_line(m->str(text, 1));
  auto names = authors::parse_byline_names(name);
  if (names.size() != 1) return false;
  size_t words = util::word_count(names[0]);
  // The cleaned text must parse as exactly one name of two to five words, with no institution or
  // organisation word and none of ":;@,".
  return words >= 2 && words <= 5 && !is_institution(name) && !organisation.test(name) && !has_any(name, ":;@,");
}

bool prefix_marked(std::string_view text) {
  static const Regex digit_prefixed(R"((?:^|[\s,;])\d{1,2}(?:,\d{1,2})*[*∗†‡§¶#^]*\p{Lu}\p{Ll})");
  static const Regex letter_prefixed(R"((?:^|[\s,;])[abcdfghjkl](?:,[a-l])*[\^*∗]*\p{Lu}\p{Ll})");
  // At least two names must carry prefixed keys, either digits ("1Jane ... 2John") or one of the
  // listed letters ("aJane ... bJohn").
  return count(digit_prefixed, text) >= 2 || count(letter_prefixed, text) >= 2;
}

namespace {

// A piece ending in letter keys glued to a degree ("MDa", "PhDab").
bool keyed_degree(std::string_view piece) {
  const std::string lower = util::to_lower(piece);
  // A listed credential such as "md" is itself no keyed degree. Unlike is_credential_word, only
  // ASCII keys are taken and only one strip is tried.
  if (plain_credential(lower)) return false;
  const std::u32string u = util::to_u32(piece);
  const size_t n = u.size();
  auto credential_without = [&](size_t k) {
    return plain_credential(util::to_lower(util::to_utf8(std::u32string_view(u).substr(0, n - k))));
  };
  if (n >= 3 && is_ascii_lower(u[n - 1]) && is_upper(u[n - 2]) && credential_without(1)) return true;
  return n >= 4 && is_ascii_lower(u[n - 1]) && is_ascii_lower(u[n - 2]) && is_upper(u[n - 3]) && credential_without(2);
}

bool capitals_only(std::string_view w) {
  bool all = true;
  // Gives true for an empty word.
  util::for_each_char(w, [&](char32_t c, size_t, size_t) { all = all && is_upper(c); });
  return all;
}

}  // namespace

bool has_markers(std::string_view t) {
  static const Regex symbol_after_letter(R"([\p{L}][*∗§†‡¶#^])");
  static const Regex letters_digit(R"((\p{L}+)[\d⁰¹²³⁴⁵⁶⁷⁸⁹])");
  static const Regex lead_keys(R"((?:^|,\s)\d{1,2}\s+\p{Lu}\p{Ll})");
  static const Regex spaced_keys(R"(\p{L}\s\d{1,2}(?:,\s?\d{1,2})*(?:[,;*∗†‡§¶]|\s+\p{Lu}))");
  static const Regex spaced_keys_end(R"(\p{L}\s\d{1,2}(?:,\s?\d{1,2})*\s*$)");
  static const Regex comma_keys(R"(\p{L},\d{1,2}(?:,\d{1,2})*(?:[*∗†‡§¶]|\s|$))");
  static const Regex comma_superscript(R"(\p{L},[⁰¹²³⁴⁵⁶⁷⁸⁹])");
  static const Regex initial_keys(R"(\p{Lu}\.\s?\d{1,2}(?:,\s?\d{1,2})*(?:[;,*∗†‡§¶]|\s|$))");
  static const Regex bracket_keys(R"(\p{L}\s?\[\d{1,2}\])");
  static const Regex paren_key_end(R"(\p{L}\s?\((?:[a-m]|\d{1,2})\)\s*[,;]?\s*$)");
  if (symbol_after_letter.test(t)) return true;
  // A letter run glued to a digit marks a name ("Smith1") unless it has at least three letters,
  // all capitals, and is a credential ("MPH2"); "MD1" still marks.
  for (const util::Match& m : letters_digit.find_all(t)) {
    std::string_view w = m.str(t, 1);
    if (util::char_count(w) < 3 || !capitals_only(w) || is_credential_word(w)) return true;
  }
  for (std::string_view piece : split_any(t, " ,;"))
    if (keyed_degree(piece)) return true;
  if (count(lead_keys, t) >= 2 || count(spaced_keys, t) >= 2) return true;
  // A short line of at most five words ending in spaced keys, such as "Jane Doe 1,2", counts even
  // with one key group.
  if (util::word_count(t) <= 5 && spaced_keys_end.test(util::trim_end(t))) return true;
  if (comma_keys.test(t) || comma_superscript.test(t) || count(initial_keys, t) >= 2) return true;
  if (prefix_marked(t) || count(bracket_keys, t) >= 2) return true;
  return paren_key_end.test(t);
}

std::optional<std::pair<std::string, std::string>> behalf_split(std::string_view text) {
  static const Regex tail(R"((?i)[,\d*∗†‡§¶]\s*on\s+behalf\s+of\b\s*(.*)$)");
  auto m = tail.search(text);
  if (!m) return std::nullopt;
  // The comma, digit or symbol before "on behalf of" stays with the head, and utf8_char_len keeps
  // a multibyte symbol such as † whole: "Jane Doe1 on behalf of the X Group" gives "Jane Doe1" and
  // "the X Group".
  std::string_view head = util::trim(text.substr(0, m->start() + util::utf8_char_len(text, m->start())));
  if (head.empty()) return std::nullopt;
  return std::pair{std::string(head), std::string(m->str(text, 1))};
}

namespace {

// The words that count towards capitalised / total: at least 2 letters, no bare letter keys.
std::vector<std::string_view> name_words(std::string_view t) {
  // Drops words of fewer than two letters and bare key groups such as "a,b*".
  static const Regex marker_group(R"(^[a-z](?:,\s?[a-z])*[*∗]?$)");
  std::vector<std::string_view> out;
  for (std::string_view w : util::words(t))
    if (letter_count(w) >= 2 && !marker_group.test(w)) out.push_back(w);
  return out;
}

// Finds the longest run of counted words between , ; & or "and". A run under six passes; "Jane
// Mary Doe John Paul Smith", with no separator, passes only if it shows markers.
bool separated(std::string_view t) {
  size_t largest = 0;
  for (std::string_view piece : split_any(t, ",;&")) {
    size_t n = 0;
    for (std::string_view w : util::words(piece)) {
      if (util::equal_ascii_ci(w, "and")) {
        largest = std::max(largest, n);
        n = 0;
      } else if (letter_count(w) >= 2 && !listed(kNameLikeParticles, util::to_lower(w))) {
        ++n;
      }
    }
    largest = std::max(largest, n);
  }
  return largest < 6 || has_markers(t);
}

bool vancouver(std::string_view t) {
  static const Regex digit_marks(R"(\p{L},?\s?\d{1,2}(?:,\s?\d{1,2})*(?:[*∗†‡§¶]|[,;\s]|$))");
  size_t initials = 0;
  for (std::string_view piece : split_any(t, ",;")) {
    auto ws = util::words(piece);
    if (ws.empty()) continue;
    std::string_view last = ws.back();
    // A piece whose last word is one to three ASCII capitals and no credential counts as ending in
    // initials: "Doe J, Smith AB, Roe C" gives 3, and with at most two digit markers the line
    // reads as a Vancouver reference list.
    bool caps = !last.empty() && last.size() <= 3 && std::ranges::all_of(last, [](char c) { return c >= 'A' && c <= 'Z'; });
    if (caps && !is_credential_word(last)) ++initials;
  }
  return count(digit_marks, t) <= 2 && initials >= 3;
}

struct Addressy {
  // The verdict: the line reads as an address rather than names.
  bool holds = false;
  // Pieces holding at least one non-credential word of two or more letters.
  size_t pieces = 0;
  // Pieces with at most one name word, not saved by a key on a lone surname or by a capitalised
  // end piece beside a degree.
  size_t thin = 0;
};

Addressy addressy(std::string_view t) {
  static const Regex inverted_name(R"([\p{Lu}][\p{L}'’\-]+,\s*[\p{Lu}](?:\.[\p{Lu}])*\.?,?\s?\d)");
  std::vector<std::string_view> pieces;
  for (std::string_view p : trimmed_pieces(t, ",;")) {
    auto ws = util::words(p);
    if (std::ranges::any_of(ws, [](std::string_view w) { return letter_count(w) >= 2 && !is_credential_word(w); }))
      pieces.push_back(p);
  }
  bool has_credential = std::ranges::any_of(split_any(t, " ,;"), [](std::string_view w) { return is_credential_word(w); });
  Addressy a;
  a.pieces = pieces.size();
  for (size_t i = 0; i < pieces.size(); ++i) {
    auto ws = util::words(pieces[i]);
    size_t names = std::ranges::count_if(ws, [](std::string_view w) {
      size_t n = letter_count(w);
      return n == 1 || (n >= 2 && !is_credential_word(w));
    });
    bool single = names == 1 && ws.size() == 1;
    std::string_view end = ws.empty() ? std::string_view{} : ws.back();
    while (!end.empty() && (end.back() == ',' || end.back() == '*')) end.remove_suffix(1);
    bool marked_surname = single && !end.empty() && end.back() >= '0' && end.back() <= '9';
    bool degree_neighbour = single && has_credential && (i == 0 || i + 1 == pieces.size()) &&
                            is_upper(util::first_char(pieces[i]));
    if (names <= 1 && !marked_surname && !degree_neighbour) ++a.thin;
  }
  // "Department of X, Oxford, UK" has 3 pieces, and "Oxford" and "UK" are thin, so 3 <= 4 and it
  // holds; two or more inverted names with keys ("Doe, J.1") keep it from holding.
  a.holds = a.pieces >= 3 && count(inverted_name, t) < 2 && a.pieces <= 2 * a.thin;
  return a;
}

bool sentence_end(std::string_view t) {
  std::string_view s = util::trim_end(t);
  if (!s.ends_with('.')) return false;
  while (s.ends_with('.')) s.remove_suffix(1);
  auto ws = util::words(s);
  std::string_view w = ws.empty() ? std::string_view{} : ws.back();
  // A last word of at most two letters starting with a capital is taken as an initial, not a
  // sentence end.
  if (letter_count(w) <= 2 && is_upper(util::first_char(w))) return false;
  if (has_markers(t)) return false;
  return !is_credential_word(w);
}

}  // namespace

bool name_like(std::string_view t0) {
  static const Regex marker_prefix(R"(^[a-l](?:,[a-l])*[\^*∗]*\p{Lu})");
  // A leading author label is removed, and for an "on behalf of" line only the head is judged.
  const std::string t = remove_first(label(), t0);
  if (auto split = behalf_split(t)) return name_like(split->first);
  if (authors::parse_byline_names(t).empty()) return false;
  auto ws = util::words(t);
  // A line opening with a lowercase word of three or more letters fails, unless the word is a
  // particle or a key prefix before a capital.
  if (!ws.empty() && letter_count(ws[0]) >= 3 && is_lower(util::first_char(ws[0])) &&
      !listed(kNameLikeParticles, util::to_lower(ws[0])) && !marker_prefix.test(ws[0]))
    return false;
  auto words = name_words(t);
  if (words.size() < 2) return false;
  size_t chars = 0, upper = 0;
  util::for_each_char(t, [&](char32_t c, size_t, size_t) {
    ++chars;
    upper += is_upper(c) ? 1 : 0;
  });
  // Spaces count in chars, so "JANE DOE" (7 capitals of 8) passes at 70 < 72, while a solid
  // capital run of more than seven characters fails.
  if (chars > 7 && upper * 10 >= chars * 9) return false;
  size_t total = 0, capitalised = 0;
  for (std::string_view w : words) {
    if (listed(kNameLikeParticles, util::to_lower(w))) continue;
    ++total;
    capitalised += is_upper(first_letter(w)) ? 1 : 0;
  }
  const bool sep = separated(t), van = vancouver(t), end = sentence_end(t);
  const Addressy addr = addressy(t);
  // At least 60% of the non-particle name words must be capitalised: 3 of 5 gives 30 < 30 false
  // and passes. The line also must not end a sentence, must be separated, and must read neither as
  // Vancouver nor as address.
  const bool result = !(capitalised * 10 < total * 6 || end || !sep || van || addr.holds);
  if (!result && std::ranges::count(t, ',') >= 2)
    debug_line(fmt::format(
        "      name_like false: capitalised {}/{} sentence_end {} separated {} vancouver {} addressy {} (pieces {} thin {}) :: {}",
        capitalised, total, end, sep, van, addr.holds, addr.pieces, addr.thin, util::debug_quoted(util::first_chars(t, 60))));
  return result;
}

size_t marked_names(std::string_view text) {
  // Counts the names that the token parser, run with a default context, finds with at least one
  // key.
  auto names = byline_tokens::parse_lines({std::string(text)}, byline_tokens::Ctx{});
  return std::ranges::count_if(names, [](const byline_tokens::ParsedName& n) { return !n.keys.empty(); });
}

bool name_list_line(std::string_view text) {
  std::string_view end = util::trim_end(text);
  // A line that does not end in a comma or semicolon lets its last piece be a single word.
  const bool open = end.empty() || (end.back() != ',' && end.back() != ';');
  auto pieces = trimmed_pieces(text, ",;");
  if (pieces.size() < 3) return false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    auto ws = util::words(pieces[i]);
    // Needs at least three pieces of two to four words each, every word capitalised or a list
    // particle: "Jane Doe, John Smith, Ann van Roe" passes.
    size_t least = (open && i + 1 == pieces.size()) ? 1 : 2;
    if (ws.size() < least || ws.size() > 4) return false;
    for (std::string_view w : ws)
      if (!is_upper(util::first_char(w)) && !listed(kListParticles, util::to_lower(w))) return false;
  }
  return true;
}

std::pair<std::string, bool> join_block_full(const std::vector<std::string>& texts) {
  static const Regex letter_pair(R"([a-z],[a-z])");
  static const Regex glued_end(R"(^(.*\p{L}{4,})([a-z](?:,[a-z])*)(\*?)\s*$)");
  std::vector<std::string> ts;
  for (const std::string& t : texts) ts.push_back(remove_all(orcid_re(), util::trim(t)));
  size_t lettered = std::ranges::count_if(ts, [](const std::string& t) {
    return letters_end().test(t) || (t.find(',') != std::string::npos && letter_pair.test(t));
  });
  // When at least two lines carry letter keys, keys glued to a word of four or more letters are
  // spaced apart on lines without digits: "Jane Smitha,b" gives "Jane Smith a,b".
  if (lettered >= 2)
    for (std::string& t : ts)
      if (!letters_end().test(t) && !has_any(t, "0123456789")) t = glued_end.replace_first(t, "$1 $2$3");
  // A line is one marked name when it has two to five non-credential words, parses to at most one
  // name, does not end in a comma, and carries a marker.
  auto one_name = [](const std::string& t) {
    size_t words = std::ranges::count_if(util::words(t), [](std::string_view w) {
      return letter_count(w) >= 2 && !is_credential_word(w);
    });
    return words >= 2 && words <= 5 && authors::parse_byline_names(t).size() <= 1 && !util::trim_end(t).ends_with(',') &&
           (has_markers(t) || t.find_first_of("*^") != std::string::npos || t.find("∗") != std::string::npos ||
            t.find("†") != std::string::npos || t.find("‡") != std::string::npos || letters_end().test(t));
  };
  const bool per_line = ts.size() >= 2 && std::ranges::all_of(ts, one_name);
  // Lines are joined with ", " when each line is one marked name, otherwise with spaces; the flag
  // tells which.
  return {join(ts, per_line ? ", " : " "), per_line};
}

bool starts_with_marked_piece(std::string_view text) {
  static const Regex surname_lead(R"(^\s*\p{Lu}[\p{L}'’\-]+\s?\d{1,2}(?:,\s?\d{1,2})*[*∗†‡§¶]*\s*[;,]\s*(.*)$)");
  static const Regex credential_lead(R"(^\s*([A-Za-z.]{2,8}),?\s?\d{1,2}(?:,\s?\d{1,2})*[*∗†‡§¶]*\s*[;,]?\s*(.*)$)");
  // What follows a leading keyed piece must be empty or read as names not refused by not_byline.
  auto names_go_on = [](std::string_view rest) { return rest.empty() || (name_like(rest) && !not_byline(rest)); };
  // A keyed surname led piece, as in "Doe1,2; Jane Roe3".
  if (auto m = surname_lead.search(text); m && names_go_on(util::trim(m->str(text, 1)))) return true;
  auto m = credential_lead.search(text);
  if (!m || !is_credential_word(m->str(text, 1))) return false;
  std::string_view rest = util::trim(m->str(text, 2));
  if (names_go_on(rest)) return true;
  if (not_byline(rest)) return false;
  // After a keyed credential, a rest that not_byline does not refuse is accepted up to twelve
  // words even when it doesn't read as names.
  return util::word_count(rest) <= 12;
}

bool one_marked_name(std::string_view text) {
  static const Regex one_marked(
      R"(^\s*(?:(?:\p{Lu}[\p{L}.'’\-]*|de|van|der|den|von|da|del|di|le|la|du)\s+){0,4}\p{Lu}[\p{L}'’\-]+\s?\d{1,2}(?:,\s?\d{1,2})*(?:\s*,?\s*[*∗†‡§¶#&])*\s*[,;.]?\s*$)");
  return one_marked.test(text) && authors::parse_byline_names(text).size() == 1;
}

}  // namespace vantorel::native::byline::block
