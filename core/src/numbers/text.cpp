#include "numbers/text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::numbers {
namespace {

std::string_view strip_trailing(std::string_view s, char c) {
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// For a number too large or too small for a double: true when it overflows (its first
// significant digit stands at or above the units), false when it underflows.
bool overflows(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  const size_t e = s.find_first_of("eE");
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view ex = s.substr(e + 1);
    bool minus = !ex.empty() && ex.front() == '-';
    if (!ex.empty() && (ex.front() == '-' || ex.front() == '+')) ex.remove_prefix(1);
    for (char c : ex) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000L);
    if (minus) exponent = -exponent;
    s = s.substr(0, e);
  }
  const size_t point = std::min(s.find('.'), s.size());
  const size_t first = s.find_first_of("123456789");
  if (first == std::string_view::npos) return false;
  const long place = first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
  return place + exponent >= 0;
}

}  // namespace

std::string fmt(double v) {
  const std::string s = fmt::format("{:.4f}", v);
  return std::string(strip_trailing(strip_trailing(s, '0'), '.'));
}

std::string fmt_p(double p) {
  if (p < 0.0001) return "< 0.0001";
  if (p < 0.001) return fmt::format("{:.4f}", p);
  return fmt::format("{:.3f}", p);
}

std::optional<Reading> num(std::string_view text) {
  std::string_view s = util::trim(text);
  while (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (end != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    const bool negative = s.front() == '-';
    v = overflows(s) ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) v = -v;
  } else if (ec != std::errc{}) {
    return std::nullopt;
  }
  double half = 0.5;
  if (const size_t dot = s.find('.'); dot != std::string_view::npos)
    half = 0.5 * std::pow(10.0, -static_cast<double>(s.size() - dot - 1));
  return Reading{v, half};
}

std::string norm(std::string_view text) { return norm(text, "\u2013"); }

std::string norm(std::string_view text, std::string_view long_dash) {
  std::string out;
  out.reserve(text.size());
  util::for_each_char(text, [&](char32_t c, size_t from, size_t to) {
    switch (c) {
      case U'\u2212':
      case U'\u2012': out.push_back('-'); break;
      case U'\u2013':
      case U'\u2014': out.append(long_dash); break;
      case U'\u00A0':
      case U'\u2009':
      case U'\u202F': out.push_back(' '); break;
      default: out.append(text.substr(from, to - from));
    }
  });
  return out;
}

std::string cell_text(const table_llm::Cell& cell) {
  std::string joined;
  for (const auto& seg : cell.segs)
    if (!seg.sup) joined += seg.text;
  return norm(joined);
}

std::vector<Sentence> sentences(std::string_view text) {
  static const util::Regex end_re(R"([.!?]\s+(?:[A-Z0-9(]))");
  return sentences(text, end_re);
}

std::vector<Sentence> sentences(std::string_view text, const util::Regex& end_re) {
  std::vector<Sentence> out;
  size_t start = 0;
  for (const auto& m : end_re.find_all(text)) {
    out.push_back({start, text.substr(start, m.start() + 1 - start)});
    start = m.end() - 1;  // the capital, digit or bracket opens the next sentence
  }
  out.push_back({start, text.substr(start)});
  return out;
}

std::string_view snippet(std::string_view text, size_t start, size_t from, size_t back, size_t forward) {
  const size_t before = util::char_count(text.substr(0, start));
  const size_t begin = before > back ? util::byte_offset_of_char(text, before - back) : 0;
  const size_t to = from + util::byte_offset_of_char(text.substr(from), forward);
  std::string_view window = util::trim(text.substr(begin, to - begin));
  if (begin > 0) {
    const size_t space = window.find(' ');
    if (space != std::string_view::npos) window.remove_prefix(space + 1);
  }
  if (to < text.size()) {
    const size_t space = window.rfind(' ');
    if (space != std::string_view::npos) window = window.substr(0, space);
  }
  return window;
}

bool thousands(std::string_view text, size_t start, size_t end) {
  if (end < text.size() && text[end] == ',') {
    size_t i = end + 1;
    while (i < text.size() && i - end - 1 < 4 && ascii_digit(text[i])) ++i;
    if (i - end - 1 == 3) return true;
  }
  return start >= 2 && start <= text.size() && text[start - 1] == ',' && ascii_digit(text[start - 2]);
}

bool p_ends(std::string_view text, size_t end) {
  static const util::Regex more(R"(^(?:[\d.]|\s*[×xX·*]\s*10|\s*[eE]\s*[-−–]?\d))");
  return end > text.size() || !more.test(text.substr(end));
}

std::string plus_joined(const std::vector<uint64_t>& values) {
  std::string out;
  for (uint64_t v : values) out += (out.empty() ? "" : " + ") + std::to_string(v);
  return out;
}

bool reads_as_year(std::string_view text) {
  std::string_view s = text;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const bool negative = text.front() == '-';
  const auto v = util::parse_u64(s);
  return !negative && v && *v >= 1900 && *v <= 2100;
}

}  // namespace vantorel::numbers
