#include "numbers/stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "numbers/text.h"
#include "util/regex.h"

namespace vantorel::numbers {
namespace {

constexpr double kTiny = 1e-300;

double not_tiny(double v) { return std::abs(v) < kTiny ? kTiny : v; }

enum class Kind { t_df, t_any, f, chi2, z };

struct Statistic {
  Kind kind;
  double df1 = 0, df2 = 0;
};

// The p-value of statistic s: two-sided for t and z, upper tail for F and chi-square.
double p_of(const Statistic& st, double s) {
  switch (st.kind) {
    case Kind::t_df: return inc_beta(st.df1 / 2, 0.5, st.df1 / (st.df1 + s * s));
    case Kind::f: return s > 0 ? inc_beta(st.df2 / 2, st.df1 / 2, st.df2 / (st.df2 + st.df1 * s)) : 1;
    case Kind::chi2: return chi2_p(s, st.df1);
    case Kind::t_any:
    case Kind::z: return erfc_approx(s / std::numbers::sqrt2);
  }
  return 1;
}

std::optional<double> positive(std::string_view text) {
  const auto r = num(text);
  if (!r || !(r->value > 0)) return std::nullopt;
  return r->value;
}

const char* label_of(Kind k) {
  switch (k) {
    case Kind::t_df:
    case Kind::t_any: return "t";
    case Kind::f: return "F";
    case Kind::chi2: return "χ²";
    case Kind::z: return "z";
  }
  return "";
}

struct Range {
  double lo, hi;
  bool overlaps(const Range& o) const { return lo <= o.hi && hi >= o.lo; }
};

}  // namespace

double erfc_approx(double x) {
  if (x < 0) return 2 - erfc_approx(-x);
  const double u = 1 / (1 + x / 2);
  return u * std::exp(-x * x - 1.26551223 +
                      u * (1.00002368 +
                           u * (0.37409196 +
                                u * (0.09678418 +
                                     u * (-0.18628806 +
                                          u * (0.27886807 +
                                               u * (-1.13520398 +
                                                    u * (1.48851587 + u * (-0.82215223 + u * 0.17087277)))))))));
}

double ln_gamma(double x) {
  if (x < 0.5) return std::log(std::numbers::pi / std::sin(std::numbers::pi * x)) - ln_gamma(1 - x);
  static constexpr std::array<double, 8> c{676.5203681218851,   -1259.1392167224028,  771.3234287776531,
                                           -176.6150291621406,  12.507343278686905,   -0.13857109526572012,
                                           9.984369578019572e-6, 1.5056327351493116e-7};
  const double y = x - 1;
  const double w = y + 7.5;
  double series = 0.9999999999998099;
  for (size_t i = 0; i < c.size(); ++i) series += c[i] / (y + static_cast<double>(i + 1));
  return 0.9189385332046727 + (y + 0.5) * std::log(w) - w + std::log(series);
}

double beta_cf(double a, double b, double x) {
  const double qab = a + b, qap = a + 1, qam = a - 1;
  double c = 1;
  double d = 1 / not_tiny(1 - qab * x / qap);
  double h = d;
  for (int m = 1; m <= 299; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1 / not_tiny(1 + aa * d);
    c = not_tiny(1 + aa / c);
    const double even = d * c;
    h *= even;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1 / not_tiny(1 + aa * d);
    c = not_tiny(1 + aa / c);
    const double odd = d * c;
    h *= odd;
    if (std::abs(even * odd - 1) < 1e-12) break;
  }
  return h;
}

double inc_beta(double a, double b, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const double f = std::exp(ln_gamma(a + b) - ln_gamma(a) - ln_gamma(b) + a * std::log(x) + b * std::log(1 - x));
  if (x < (a + 1) / (a + b + 2)) return f * beta_cf(a, b, x) / a;
  return 1 - f * beta_cf(b, a, 1 - x) / b;
}

double chi2_p(double x, double df) {
  if (x <= 0) return 1;
  const double a = df / 2, y = x / 2;
  const double front = std::exp(a * std::log(y) - y - ln_gamma(a));
  double lower = 0;
  if (y < a + 1) {
    double term = 1 / a, sum = term;
    for (int n = 1; n <= 500; ++n) {
      term *= y / (a + n);
      sum += term;
      if (std::abs(term) < std::abs(sum) * 1e-14) break;
    }
    lower = sum * front;
  } else {
    double b = y + 1 - a, c = 1e300, d = 1 / b, h = d;
    for (int i = 1; i <= 499; ++i) {
      const double an = -i * (i - a);
      b += 2;
      d = not_tiny(an * d + b);
      c = not_tiny(b + an / c);
      d = 1 / d;
      const double step = d * c;
      h *= step;
      if (std::abs(step - 1) < 1e-14) break;
    }
    lower = 1 - front * h;
  }
  return 1 - lower;
}

void check_statistics(const Unit& unit, const Source& source, std::vector<NumberFinding>& findings,
                      NumbersChecked& checked) {
  static const util::Regex re(
      R"((?:\b(?P<t>t)\s*(?:\(\s*(?P<tdf>\d+(?:\.\d+)?)\s*\))?|\b(?P<f>F)\s*\(\s*(?P<fd1>\d+)\s*,\s*(?P<fd2>\d+(?:\.\d+)?)\s*\))"
      R"(|(?P<c>χ2|χ²|χ\^2|[Cc]hi-?squared?|X2)\s*\(\s*(?P<cdf>\d+)(?:\s*,\s*[Nn]\s*=\s*\d+)?\s*\)|\b(?P<z>[zZ]))\s*=\s*)"
      R"((?P<v>-?\d+(?:\.\d+)?)[^.;]{0,40}?\b[pP]\s*(?P<op>=|<|>|≤|≥)\s*(?P<p>0?\.\d+|1(?:\.0+)?))");
  static const size_t tg = re.group("t"), tdf = re.group("tdf"), fg = re.group("f"), fd1 = re.group("fd1"),
                      fd2 = re.group("fd2"), cg = re.group("c"), cdf = re.group("cdf"), vg = re.group("v"),
                      opg = re.group("op"), pg = re.group("p");
  const std::string_view text = unit.text;
  for (const auto& m : re.find_all(text)) {
    const auto v = num(m.str(text, vg)), p = num(m.str(text, pg));
    // A statistic of hundreds of digits reads as infinite: no p-value can be held against it.
    if (!v || !p || !std::isfinite(v->value) || !std::isfinite(p->value)) continue;
    if (!p_ends(text, m.groups[pg].second)) continue;
    Statistic st{Kind::z};
    if (m.has(tg)) {
      const auto df = positive(m.str(text, tdf));
      st = df ? Statistic{Kind::t_df, *df} : Statistic{Kind::t_any};
    } else if (m.has(fg)) {
      const auto d1 = positive(m.str(text, fd1)), d2 = positive(m.str(text, fd2));
      if (!d1 || !d2) continue;
      st = {Kind::f, *d1, *d2};
    } else if (m.has(cg)) {
      const auto df = positive(m.str(text, cdf));
      if (!df) continue;
      st = {Kind::chi2, *df};
    }
    const bool two_tailed = st.kind == Kind::t_df || st.kind == Kind::t_any || st.kind == Kind::z;
    const double s = two_tailed ? std::abs(v->value) : v->value, hv = v->half;
    const double p_small = st.kind == Kind::t_any ? erfc_approx((s + hv) / std::numbers::sqrt2) : p_of(st, s + hv);
    const double p_large = st.kind == Kind::t_any ? 1 : p_of(st, std::max(s - hv, 0.0));
    ++checked.statistics;

    const std::string_view op = m.str(text, opg);
    const Range printed = op == "<" || op == "≤"   ? Range{0, p->value}
                          : op == "="              ? Range{p->value - p->half, p->value + p->half}
                                                   : Range{p->value, 1};
    bool agree = Range{p_small, p_large}.overlaps(printed);
    if (st.kind == Kind::t_df || st.kind == Kind::z) agree = agree || Range{p_small / 2, p_large / 2}.overlaps(printed);
    if (two_tailed) {
      agree = agree || Range{1 - p_large / 2, 1 - p_small / 2}.overlaps(printed) ||
              (op == "=" && p->value > 0.5 && 1 - p_small / 2 > 0.5);
    }
    if (agree) continue;
    const double pc = p_small > printed.hi ? p_small : p_large;
    const bool computed_sig = pc < 0.05;
    const bool printed_sig = p->value < 0.05 || ((op == "<" || op == "≤") && p->value <= 0.05);
    const bool far = pc > 0 && p->value > 0 && std::abs(std::log10(pc / p->value)) >= 1;
    if (computed_sig == printed_sig && !far) continue;
    if (!source.has(unit, m.str(text))) continue;

    const bool any_df = st.kind == Kind::t_any;
    const char* label = label_of(st.kind);
    const std::string_view vt = m.str(text, vg), pt = m.str(text, pg);
    const std::string computed = fmt_p(pc);
    findings.push_back(
        {fmt::format("{} = {} cannot give p {} {}", label, vt, op, pt), "stat.p",
         fmt::format("A {} statistic of {}{} gives p {} {}, not the p {} {} printed beside it: the statistic or its "
                     "p-value is misprinted.",
                     label, vt, any_df ? " with any degrees of freedom" : "", any_df || p_small > printed.hi ? "≥" : "≈",
                     computed, op, pt),
         fmt::format("{} = {}{} → p {} {}", label, vt, any_df ? " (any df)" : "", any_df ? "≥" : "≈", computed),
         {place_at(unit, m.start(), m.end())}});
  }
}

}  // namespace vantorel::numbers
