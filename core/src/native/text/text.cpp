#include "native/text/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>

#include "native/furniture.h"
#include "native/lines/columns.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::text {
namespace {

using util::Regex;

template <class Keep>
std::string key_of(std::string_view text, Keep keep) {
  std::string out;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) {
    if (keep(c)) out += util::lower_char(c);
  });
  return out;
}

size_t ascii_digits(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

size_t letter_count(std::string_view s) {
  size_t n = 0;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { n += util::is_alphabetic(c); });
  return n;
}

bool has_any(std::string_view s, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(), [&](std::string_view n) { return s.find(n) != s.npos; });
}

bool starts_lower(std::string_view s) {
  size_t i = 0;
  return !s.empty() && util::is_lowercase(util::next_char(s, i));
}

bool starts_upper(std::string_view s) {
  size_t i = 0;
  return !s.empty() && util::is_uppercase(util::next_char(s, i));
}

template <size_t N>
bool one_of(std::string_view key, const std::array<std::string_view, N>& keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A heading that can end the body or the article: capitalised and not a sentence.
bool ending_heading_shape(std::string_view text) { return starts_upper(text) && !text.ends_with('.'); }

constexpr std::array<std::string_view, 16> kArticleEnds = {
    "tables",        "figures",        "legends",         "appendix",         "references",
    "bibliography",  "figurelegend",   "referencelist",   "figurelegends",    "figurecaptions",
    "literaturecited", "tablesandfigures", "figuresandtables", "supplementarymaterial",
    "supplementarymaterials", "supplementaryinformation"};

constexpr std::array<std::string_view, 18> kBodyEnds = {
    "funding",           "disclosure",          "disclosures",        "affiliations",
    "declarations",      "abbreviations",       "acknowledgment",     "acknowledgments",
    "acknowledgement",   "acknowledgements",    "ethicsstatement",    "financialsupport",
    "dataavailability",  "conflictofinterest",  "competinginterests", "conflictsofinterest",
    "authorcontributions", "dataavailabilitystatement"};

}  // namespace

std::string letter_key(std::string_view text) { return key_of(text, util::is_alphabetic); }

std::string alnum_key(std::string_view text) { return key_of(text, util::is_alphanumeric); }

std::string heading_key(std::string_view text) {
  std::string key;
  for (auto w : util::words(text))
    if (!std::ranges::all_of(w, [](char c) { return c >= '0' && c <= '9'; })) key += alnum_key(w);
  return key;
}

bool capital_start(std::string_view text) {
  const char32_t c = util::first_char(text);
  return (c >= U'A' && c <= U'Z') || (c >= 0xC0 && util::is_uppercase(c));
}

bool caption_start(std::string_view text) {
  static const Regex line_no(R"(^\s*\d{1,4}\s+(\p{L}))");
  static const Regex panel(
      R"((?i)^\s*(?:fig(?:ure)?s?|tab(?:le)?s?)\s*\.?\s*s?\d{1,2}\s*[a-z](?:\s*[-–,]\s*[a-z])*\s*\))");
  std::string t = line_no.replace_first(text, "$1");
  if (panel.test(t)) return false;
  return caption_open::re().test(t);
}

namespace caption_open {
const util::Regex& re() {
  static const Regex r(
      R"((?i)^\s*(?:supplementary\s+)?(?:fig(?:ure)?|tab(?:le)?|scheme|box)\s*\.?\s*s?\d{1,2}[a-z]?(?:\s*[.:|—–-]|\s+(?:\(|(?-i:\p{Lu}))|\s*$))");
  return r;
}
}  // namespace caption_open

namespace label_only {
const util::Regex& re() {
  static const Regex r(
      R"((?i)^\s*(?:supplementary\s+)?(?:fig(?:ure)?|tab(?:le)?|scheme|box)\s*\.?\s*s?\d{1,2}[a-z]?\s*[.:|—–-]?\s*$)");
  return r;
}
}  // namespace label_only

bool cell_like(std::string_view text) {
  static const Regex reference(
      R"((?i)\b(?:fig(?:ure)?s?|tab(?:le)?s?|eqs?|equations?|sections?|refs?)\.?\s*\d{1,2}[a-z]?\b)");
  static const Regex citation(
      R"([\(\[]\s*\d{1,3}(?:\s*[,;–-]\s*\d{1,3})*\s*[\)\]]|\b(?:19|20)\d{2}[a-z]?\s*\)|[\p{L}.,;)]\d{1,3}(?:\s?[,;–-]\s?\d{1,3})*\b)");
  static const Regex bracketed(R"(\([^()]*\)|\[[^\[\]]*\])");
  const size_t words = util::word_count(text);
  const size_t digits = ascii_digits(text);
  const size_t letters = letter_count(text);
  const std::string_view tail = util::trim_end(text);
  const bool closes = !tail.empty() && std::string_view(",.:;").find(tail.back()) != std::string_view::npos;

  if (reference.test(text) || citation.test(text) || (closes && bracketed.test(text))) {
    std::string rest = citation.replace_all(reference.replace_all(text, ""), "");
    if (closes) rest = bracketed.replace_all(rest, "");
    if (ascii_digits(rest) == 0 && words <= 8) return false;  // its numbers only point elsewhere
  }
  const bool relation = has_any(text, {"±", "≤", "≥"});
  if (words <= 8) {
    std::string_view t = util::trim(text);
    bool fragment = starts_lower(t) && std::string_view(";,.").find(t.back()) != std::string_view::npos;
    if (fragment && !relation && t.find('%') == t.npos) return false;
  }
  if (words <= 4 && digits > 0) return true;
  if (letters >= 2 * digits || letters >= 40) return words <= 8 && relation;
  return true;
}

bool is_body_heading(std::string_view text) {
  static const Regex imrad(
      R"((?i)^\s*(?:\d+(?:\.\d+)*\.?\s+\S|(?:[IVX]{1,5}\.\s+)?(?:introduction|background|methods?|materials|results?|discussion|conclusions?|limitations|findings|analysis|participants|patients|study\s+design|statistical|outcomes?|interventions?)\b))");
  static const Regex back(
      R"((?i)^\s*(?:\d+\.?\s+)?(?:acknowledge?ments?|funding|conflicts?\s+of\s+interest|competing\s+interests?|disclosures?|declarations?|data\s+availability|author\s+contributions?|ethics|figure\s+(?:legends?|captions?)|tables?|figures?|supplementary|appendix|references?|bibliography)\b)");
  return imrad.test(text) && !back.test(text);
}

bool is_abstract_heading(std::string_view text) {
  static const Regex number(R"(^\s*(?:\d{1,2}\.?|[IVX]{1,4}\.)\s+)");
  std::string t = number.replace_first(util::trim(text), "");
  while (t.ends_with(':')) t.pop_back();
  t = util::to_lower(t);
  if (!t.ends_with("abstract")) return false;
  std::string_view before = util::trim_end(std::string_view(t).substr(0, t.size() - 8));
  return before.empty() || before == "article info" || before == "article information" ||
         before == "a r t i c l e i n f o";
}

bool ends_article(std::string_view text) {
  return ending_heading_shape(text) && one_of(alnum_key(text), kArticleEnds);
}

bool ends_body(std::string_view text) {
  if (!ending_heading_shape(text)) return false;
  std::string key = alnum_key(text);
  return one_of(key, kArticleEnds) || one_of(key, kBodyEnds);
}

bool prose_words(std::string_view text) {
  const auto words = util::words(text);
  if (words.size() >= 8) return true;
  if (words.size() < 6) return false;
  size_t long_words = 0, numbered = 0;
  for (std::string_view w : words) {
    long_words += letter_count(w) > 2;
    numbered += ascii_digits(w) > 0;
  }
  return long_words >= 5 && numbered < 2;
}

bool abstract_ends_here(std::string_view so_far, std::string_view ending) {
  std::string a = alnum_key(so_far), b = alnum_key(ending);
  return a.size() >= 20 && b.size() >= 8 && a.ends_with(b);
}

std::vector<std::string> running_lines(std::span<const std::vector<lines::Line>> pages) {
  struct Seen {
    std::set<uint32_t> pages;
    std::optional<float> top, bottom;  // least and greatest top, NaN ignored
  };
  std::map<std::string, Seen> seen;  // ordered by bytes
  for (const auto& page : pages) {
    for (const lines::Line& line : page) {
      std::string key = letter_key(line.text);
      if (util::char_count(key) <= 7) continue;
      Seen& s = seen[std::move(key)];
      s.pages.insert(line.page);
      if (std::isnan(line.y)) continue;
      s.top = s.top ? std::min(*s.top, line.y) : line.y;
      s.bottom = s.bottom ? std::max(*s.bottom, line.y) : line.y;
    }
  }
  std::vector<std::string> out;
  for (auto& [key, s] : seen)
    if (s.pages.size() > 2 && s.top && *s.bottom - *s.top < 0.03f) out.push_back(key);
  return out;
}

std::vector<std::vector<lines::Line>> front_matter_lines(std::span<const lines::PageRuns> pages) {
  static const std::vector<pdf::TextRun> kNoRuns;
  std::vector<std::vector<lines::Line>> out;
  out.reserve(pages.size());
  for (const lines::PageRuns& p : pages) {
    out.push_back(lines::lines_of_page(p.page, p.runs ? *p.runs : kNoRuns));
    lines::assign_columns(out.back());
  }
  const std::vector<std::string> running = running_lines(out);
  const std::set<std::string_view> running_keys(running.begin(), running.end());
  for (auto& page : out) {
    std::erase_if(page, [&](const lines::Line& l) {
      return furniture::is_page_furniture(l.text) || running_keys.contains(letter_key(l.text));
    });
  }
  return out;
}

}  // namespace vantorel::native::text
