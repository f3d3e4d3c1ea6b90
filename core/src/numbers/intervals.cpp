#include "numbers/intervals.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "numbers/text.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::numbers {
namespace {

#define VT_NUM R"([+-]?(?:\d+(?:\.\d+)?|\.\d+))"

const util::Regex& ci_pattern() {
  static const util::Regex re("(?i)(?P<est>" VT_NUM R"()\s*(?:[a-zμ/%·²³\-]+\s*){0,3}(?:\(|\[|,|;)?\s*)"
                              R"((?:95\s*%\s*)?(?:CI|confidence interval)\s*(?:\[CI\]\s*)?[:,=]?\s*[\(\[]?\s*)"
                              "(?P<lo>" VT_NUM R"()\s*(?:to|–|-|,|;)\s*(?P<hi>)" VT_NUM ")");
  return re;
}

const util::Regex& bracket_pattern() {
  static const util::Regex re("(?P<est>" VT_NUM R"()\s*[\(\[]\s*(?P<lo>)" VT_NUM
                              R"()\s*(?:to|–|-|,|;)\s*(?P<hi>)" VT_NUM R"()\s*[\)\]])");
  return re;
}

const util::Regex& rate_pattern() {
  static const util::Regex re("(?i)(?P<e>" VT_NUM R"()\s*(?:[a-z%]+\s*){0,2}(?:per|/)\s*$)");
  return re;
}

#undef VT_NUM

bool level_after(std::string_view after) {
  static const util::Regex re(R"((?i)^\s*%\s*-?\s*(?:[a-z\-]+\s+){0,2}(?:C\.?I\b|confidence|credible|uncertainty))");
  return re.test(after);
}

bool not_an_estimate_before(std::string_view before) {
  static const util::Regex re(
      R"((?i)(?:\b(?:p|z|t|f|se|sd|sem|k|n|df|i2|i²|r2|r²|tau2?|τ2?|χ2|χ²|q)\s*(?:-?\s*value\s*)?[=<>≤≥]\s*-?\s*)"
      R"(|\d\s*[–-]\s*|±\s*|\+/-\s*|\d\.\s+|\d(?:\.\d+)?\s*[a-zμ%]*\s*[\(\[]\s*)$)");
  return re.test(before);
}

bool count_after(std::string_view after) {
  static const util::Regex re(
      R"((?i)^\s*(?:stud|trial|rct|patient|participant|cohort|case|subject|individual|event|sample|people|person|women|men|child|record|article|report|n\b))");
  return re.test(after);
}

bool effect_words(std::string_view text) {
  static const util::Regex re(
      R"((?i)differen|chang|Δ|delta|effect|reduc|decreas|increas|improv|\bless\b|\bmore\b|lower|higher|fewer|\bbeta\b|β)"
      R"(|coefficient|\bslope\b|\bMD\b|\bSMD\b|\bRD\b|point|declin|drop|fall|fell|loss|lost|gain|rise|rose|trend|avert)"
      R"(|saved|prevent|earlier|later|younger|older|shorter|longer|faster|slower|\bg\s*=|\bd\s*=|\bb\s*=|\br\s*=|hedges)"
      R"(|cohen|effect\s+size|estimate|correlat)");
  return re.test(text);
}

char32_t char_at(std::string_view s, size_t i) { return i < s.size() ? util::next_char(s, i) : 0; }

char32_t char_before(std::string_view s, size_t i) { return i == 0 ? 0 : util::last_char(s.substr(0, i)); }

bool signed_text(std::string_view s) { return !s.empty() && (s.front() == '+' || s.front() == '-'); }

// The reading of one match, or nothing for the look-alikes: a confidence level, a
// comma-group fragment, a p-value or statistic, a year, a word like '12-month', a piece of
// a longer token, a rate without its number, a count of studies or patients.
std::optional<Interval> reading_of(const Unit& unit, const util::Regex& re, const util::Match& m) {
  const std::string_view text = unit.text;
  const size_t est = re.group("est"), lo = re.group("lo"), hi = re.group("hi");
  Interval r;
  r.est_text = m.str(text, est);
  r.lo_text = m.str(text, lo);
  r.hi_text = m.str(text, hi);
  const auto e = num(r.est_text), l = num(r.lo_text), h = num(r.hi_text);
  // A number of hundreds of digits reads as infinite: nothing to hold against it.
  if (!e || !l || !h || !std::isfinite(e->value) || !std::isfinite(l->value) || !std::isfinite(h->value))
    return std::nullopt;
  const size_t es = m.groups[est].first, ee = m.groups[est].second;
  if (level_after(text.substr(ee))) return std::nullopt;
  for (size_t g : {est, lo, hi})
    if (thousands(text, m.groups[g].first, m.groups[g].second)) return std::nullopt;
  const std::string_view before = text.substr(0, es);
  if (not_an_estimate_before(before)) return std::nullopt;
  if (r.est_text.find('.') == std::string::npos && reads_as_year(r.est_text)) return std::nullopt;
  char32_t next = char_at(text, ee);
  if (next == U'-' && ee + 1 < text.size()) next = char_at(text, ee + 1);
  if (util::is_alphabetic(next)) return std::nullopt;
  if (es > 0 && !signed_text(r.est_text)) {
    const char32_t prev = char_before(text, es);
    const bool after_digit_comma = prev == U',' && es >= 2 && util::is_ascii_digit(char_before(text, es - 1));
    if (util::is_alphanumeric(prev) || prev == U'/' || prev == U'-' || after_digit_comma) return std::nullopt;
  }
  r.est = e->value;
  r.est_half = e->half;
  const std::string_view prefix = util::trim_end(before);
  if (util::to_lower(prefix).ends_with("per") || prefix.ends_with("/")) {
    const auto& rate = rate_pattern();
    const auto rm = rate.search(before);
    if (!rm) return std::nullopt;
    r.est_text = rm->str(before, rate.group("e"));
    const auto rv = num(r.est_text);
    if (!rv || !std::isfinite(rv->value)) return std::nullopt;
    r.est = rv->value;
    r.est_half = rv->half;
  } else if (!unit.interval_table && count_after(text.substr(ee))) {
    return std::nullopt;
  }
  // A minus sign set apart from its number by a space.
  if (!signed_text(r.est_text) && (prefix.ends_with("-") || prefix.ends_with("\u2212")) && prefix.size() < es) {
    r.est = -r.est;
    r.est_text = "-" + r.est_text;
  }
  r.lo = l->value;
  r.lo_half = l->half;
  r.hi = h->value;
  r.hi_half = h->half;
  r.start = m.start();
  r.end = m.end();
  return r;
}

bool within(double v, double a, double b, double m) { return v >= std::min(a, b) - m && v <= std::max(a, b) + m; }

// The window 61 characters before the reading's start to 40 after it.
std::string_view effect_window(std::string_view text, size_t start) {
  const size_t before = util::char_count(text.substr(0, start));
  const size_t from = before > 61 ? util::byte_offset_of_char(text, before - 61) : 0;
  const size_t to = start + util::byte_offset_of_char(text.substr(start), 40);
  return text.substr(from, to - from);
}

bool effect_context(const Unit& unit, size_t start) {
  if (unit.table) return effect_words(unit.table->row_label) || effect_words(unit.table->col_label);
  return effect_words(effect_window(unit.text, start));
}

bool is_percentage(std::string_view text, size_t start) {
  std::string_view rest = text.substr(start);
  const size_t n = rest.find_first_not_of("0123456789.+-");
  rest = util::trim_start(rest.substr(n == std::string_view::npos ? rest.size() : n));
  return rest.starts_with("%");
}

bool consistent(const Unit& unit, const Interval& r, double m) {
  const double est = r.est, lo = r.lo, hi = r.hi;
  if (within(est, lo, hi, m)) return true;
  if (is_percentage(unit.text, r.start) && (within(1 + est / 100, lo, hi, m) || within(1 - est / 100, lo, hi, m)))
    return true;
  if (!effect_context(unit, r.start)) return false;
  // Minus signs lost in print: of the lower bound, of the estimate, or of both bounds.
  return within(est, -lo, hi, m) || within(-est, lo, hi, m) || within(est, -std::abs(lo), -std::abs(hi), m) ||
         within(-est, -std::abs(lo), -std::abs(hi), m);
}

NumberFinding finding(const Unit& unit, const Interval& r, double m) {
  const std::string est = fmt(r.est), lo = fmt(r.lo), hi = fmt(r.hi);
  std::vector<Place> places{place_at(unit, r.start, r.end)};
  if (r.lo > r.hi + m)
    return {fmt::format("Interval printed backwards: {} ({} \u2013 {})", est, lo, hi), "interval.reversed",
            fmt::format("The interval's lower bound, {}, is above its upper bound, {}, and the estimate {} lies outside "
                        "it whichever way round it is read: one of the three numbers is likely misprinted.",
                        lo, hi, est),
            fmt::format("{} > {}", lo, hi), std::move(places)};
  return {fmt::format("Estimate {} outside its interval ({} \u2013 {})", est, lo, hi), "interval.outside",
          fmt::format("An estimate lies inside its own confidence interval, but {} is printed with the interval "
                      "{} \u2013 {}: the estimate or one of its bounds is likely misprinted.",
                      est, lo, hi),
          fmt::format("{} is not between {} and {}", est, lo, hi), std::move(places)};
}

}  // namespace

std::vector<Interval> interval_readings(const Unit& unit) {
  const auto& re = unit.interval_table ? bracket_pattern() : ci_pattern();
  std::vector<Interval> out;
  for (const auto& m : re.find_all(unit.text))
    if (auto r = reading_of(unit, re, m)) out.push_back(std::move(*r));
  return out;
}

void check_intervals(const Unit& unit, const Source& source, std::vector<NumberFinding>& findings,
                     NumbersChecked& checked) {
  for (const auto& r : interval_readings(unit)) {
    ++checked.intervals;
    const double m = std::max({r.est_half, r.lo_half, r.hi_half});
    if (consistent(unit, r, m)) continue;
    if (!source.has(unit, std::string_view(unit.text).substr(r.start, r.end - r.start))) continue;
    findings.push_back(finding(unit, r, m));
  }
}

}  // namespace vantorel::numbers
