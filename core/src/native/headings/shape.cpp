#include "native/headings/shape.h"

#include <algorithm>

#include "native/furniture.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::headings {
namespace {

size_t count_of(std::string_view text, char c) { return static_cast<size_t>(std::ranges::count(text, c)); }

bool holds_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::ranges::any_of(parts, [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

bool ends_with_any(std::string_view text, std::initializer_list<std::string_view> ends) {
  return std::ranges::any_of(ends, [&](std::string_view e) { return text.ends_with(e); });
}

const util::Regex& excluded_start() {
  static const util::Regex re(
      R"((?i)^\s*(?:fig(?:ure)?s?|tab(?:le)?s?|supplementary\s+(?:fig|tab)|scheme|box)\s*\.?\s*s?\d|)"
      R"(^\s*(?:keywords?|key\s+words|running\s+(?:title|head)|word\s+count|corresponding\s+author|e-?mail|)"
      R"(correspondence|doi|received|accepted|published|https?://|www\.)\b|@|\bclick here\b|)"
      R"(^\s*(?:january|february|march|april|may|june|july|august|september|october|november|december)\s+\d{4}\b|)"
      R"(\bavailable\s+online\b|\bin\s+revised\s+form\b)");
  return re;
}

// "Label: value" where the value holds a number, a list or an address, or the line is long.
bool label_and_value(std::string_view u) {
  const size_t colon = u.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view value = util::trim(u.substr(colon + 1));
  if (value.empty()) return false;
  return ascii_digits(value) > 0 || holds_any(value, {";", "@"}) || util::word_count(u) > 10;
}

bool figure_or_unit(std::string_view u) {
  static const util::Regex re(R"((?i)^\s*(?:tables?|figures?|figs?\.?)\s*$|\d\s*[a-zµ]{1,3}/[a-z])");
  return re.test(u);
}

bool institution(std::string_view u) {
  static const util::Regex re(
      R"((?i)\b(?:department|university|institute|hospital|laboratory|school|faculty|centre|center|ltd|inc|gmbh|college|clinic)\b)");
  return count_of(u, ',') >= 2 && re.test(u);
}

bool sentence(std::string_view u) {
  static const util::Regex re(
      R"((?i)^(?:in|the|a|an|for|we|this|these|it|as|to|of|on|by|with|at|from|and|but|or|if|when|while|there)\b)");
  return util::word_count(u) >= 9 && re.test(u);
}

// A trailing stop, comma or dash ends running text, not a heading ("et al." aside).
bool trailing_punctuation(std::string_view u) {
  if (!ends_with_any(u, {".", ",", ";", "—", "–", "-", "[", "(", "="})) return false;
  if (numbered(u)) return false;
  return !(u.size() >= 6 && u.ends_with("et al."));
}

size_t letters(std::string_view text) {
  size_t n = 0;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) { n += util::is_alphabetic(c); });
  return n;
}

}  // namespace

size_t ascii_digits(std::string_view text) {
  return static_cast<size_t>(std::ranges::count_if(text, [](char c) { return c >= '0' && c <= '9'; }));
}

bool imrad_word(std::string_view text) {
  static const util::Regex re(
      R"((?i)^\s*(?:\d+(?:\.\d+)*\.?\s+)?(abstract|summary|background|introduction|methods?|materials?\s+and\s+methods?|)"
      R"(methodology|patients?\s+and\s+methods?|results?|results?\s+and\s+discussion|discussion|conclusions?|limitations|)"
      R"(acknowledge?ments?|references?|bibliography|funding|data\s+availability|conflicts?\s+of\s+interest|)"
      R"(competing\s+interests?|disclosures?|ethics|author\s+contributions?|supplementary|appendix|keywords?)\b[\s:]*$)");
  return re.test(text);
}

bool numbered(std::string_view text) {
  static const util::Regex two_digit_lead(R"(^\s*(\d{2})\s)");
  static const util::Regex head(R"(^\s*(?:\d{1,2}(?:\.\d{1,2}){0,3}[.)]?|[IVX]{1,5}\.|[ivx]{1,4}\))\s+(?:\|\s+)?[A-Z\p{Lu}][^\s]*\s+[\p{L}(])");
  if (auto m = two_digit_lead.search(text)) {
    // A two-digit lead of 31 or more is a line or page number.
    if (auto n = util::digits_u32(m->str(text, 1)); n && *n >= 31) return false;
  }
  return head.test(text);
}

bool capitals(std::string_view text) {
  size_t all = 0, upper = 0;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) {
    if (!util::is_alphabetic(c)) return;
    ++all;
    upper += util::is_uppercase(c);
  });
  return all >= 4 && 10 * upper >= 9 * all;
}

bool excluded_shape(std::string_view text) {
  const std::string_view u = util::trim(text);
  if (u.empty() || furniture::is_page_furniture(u)) return true;
  if (excluded_start().test(u)) return true;
  if (label_and_value(u)) return true;
  if (figure_or_unit(u)) return true;
  if (util::word_count(u) <= 1 && letters(u) < 5) return true;
  if (institution(u)) return true;
  if (sentence(u)) return true;
  if (trailing_punctuation(u)) return true;
  if (holds_any(u, {"=", "±", "≈"}) && ascii_digits(u) > 0) return true;
  if (holds_any(u, {"(", ")"}) && count_of(u, ',') >= 2) return true;
  return 3 * ascii_digits(u) > util::char_count(u);
}

bool abstract_subhead(std::string_view text) {
  static const util::Regex re(
      R"((?i)^\s*(?:background|objectives?|aims?|purpose|design(?:,?\s+settings?,?(?:\s+and)?\s+participants)?|setting|)"
      R"(participants|patients|methods?|materials?\s+and\s+methods?|interventions?|surgical\s+procedure|)"
      R"(main\s+outcomes?(?:\s+and\s+measures?)?|outcome\s+measurements?(?:\s+and\s+statistical\s+analysis)?|)"
      R"(measurements?|results?(?:\s+and\s+limitations)?|conclusions?|evidence\s+acquisition|evidence\s+synthesis|)"
      R"(importance|key\s+findings|limitations|significance|patient\s+summary)\b\s*:?)");
  return !capitals(text) && re.test(text);
}

bool same_line(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Cheap refusals first, as this runs for every pair of keys: fewer than 8 bytes is fewer
  // than 8 characters, and differing first characters share no prefix.
  constexpr size_t kLeast = 8;
  if (a.size() < kLeast || b.size() < kLeast) return false;
  const auto ascii = [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; };
  if (a[0] != b[0] && (ascii(a[0]) || ascii(b[0]))) return false;
  const std::u32string ca = util::to_u32(a), cb = util::to_u32(b);
  const size_t s = std::min(ca.size(), cb.size()), l = std::max(ca.size(), cb.size());
  const size_t p = static_cast<size_t>(std::ranges::mismatch(ca, cb).in1 - ca.begin());
  return s >= kLeast && 10 * p >= 8 * s && (p == s || 10 * l <= 16 * s + 80);
}

}  // namespace vantorel::native::headings
