#include "numbers/numbers_twice.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <tuple>

#include "numbers/text.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::numbers_twice {
namespace {

using numbers::Interval;
using numbers::Unit;

struct Reading {
  const Unit* unit;
  Interval interval;
};

bool agree(double a, double ha, double b, double hb) {
  return std::abs(std::abs(a) - std::abs(b)) <= std::max(ha, hb) + 1e-9;
}

// Which of estimate, lower and upper bound agree.
std::array<bool, 3> agreeing(const Interval& a, const Interval& b) {
  return {agree(a.est, a.est_half, b.est, b.est_half), agree(a.lo, a.lo_half, b.lo, b.lo_half),
          agree(a.hi, a.hi_half, b.hi, b.hi_half)};
}

bool all_decimal(const Interval& i) {
  return std::ranges::all_of(std::array{&i.est_text, &i.lo_text, &i.hi_text},
                             [](const std::string* t) { return t->find('.') != std::string::npos; });
}

size_t shared(const std::set<std::string>& a, const std::set<std::string>& b) {
  return static_cast<size_t>(std::ranges::count_if(a, [&](const std::string& w) { return b.contains(w); }));
}

std::string written(const Interval& i) { return fmt::format("{} ({} \u2013 {})", i.est_text, i.lo_text, i.hi_text); }

std::string_view matched(const Reading& r) {
  return std::string_view(r.unit->text).substr(r.interval.start, r.interval.end - r.interval.start);
}

std::string capitalised(std::string_view s) {
  if (s.empty()) return {};
  size_t i = 0;
  const char32_t first = util::next_char(s, i);
  return util::upper_char(first) + std::string(s.substr(i));
}

numbers::NumberFinding finding(const Reading& r, const Reading& c, const std::array<bool, 3>& same) {
  const auto& a = r.interval;
  const auto& b = c.interval;
  const auto [name, av, bv] = !same[0]   ? std::tuple{"estimate", a.est, b.est}
                              : !same[1] ? std::tuple{"lower bound", a.lo, b.lo}
                                         : std::tuple{"upper bound", a.hi, b.hi};
  return {fmt::format("Same result, different {}: {} vs {}", name, written(a), written(b)), "twice.interval",
          fmt::format("{} gives {} and {} gives {}. Two of the three numbers agree, so the two report one result, and "
                      "its {} is misprinted in one of them.",
                      capitalised(where_(*r.unit)), written(a), where_(*c.unit), written(b), name),
          fmt::format("{} \u2260 {}", numbers::fmt(av), numbers::fmt(bv)),
          {numbers::place_at(*r.unit, a.start, a.end), numbers::place_at(*c.unit, b.start, b.end)}};
}

}  // namespace

std::set<std::string> about(const Unit& unit, const Interval& reading) {
  static const util::Regex word(R"([a-z][a-z0-9\-]{2,})");
  static const std::set<std::string, std::less<>> common{
      "confidence", "interval", "ratio", "hazard", "odds",  "auc",  "area",  "curve", "estimate",
      "mean",       "difference", "relative", "risk", "rate", "the",  "and",   "was",   "were",
      "with",       "for",        "from",     "than", "that", "this", "which", "group", "groups"};
  std::string context;
  if (unit.table) {
    context = unit.table->row_label + " " + unit.table->col_label;
  } else {
    const std::string_view text = unit.text;
    const size_t before = util::char_count(text.substr(0, reading.start));
    const size_t from = before > 121 ? util::byte_offset_of_char(text, before - 121) : 0;
    const std::string_view after = text.substr(reading.end);
    context = std::string(text.substr(from, reading.start - from)) + " " +
              std::string(after.substr(0, util::byte_offset_of_char(after, 80)));
  }
  const std::string lower = util::to_lower(context);
  std::set<std::string> out;
  for (const auto& m : word.find_all(lower)) {
    const std::string_view w = m.str(lower);
    if (!common.contains(w)) out.emplace(w);
  }
  return out;
}

std::string where_(const Unit& unit) {
  if (unit.abstract) return "the abstract";
  if (unit.table || unit.label.starts_with("Table") || unit.label.starts_with("Figure")) return unit.label;
  return fmt::format("\u201c{}\u201d", unit.label);
}

void printed_twice(const std::vector<Unit>& units, const numbers::Source& source,
                   std::vector<numbers::NumberFinding>& findings, numbers::NumbersChecked& checked) {
  std::vector<Reading> all;
  for (const auto& unit : units)
    for (auto& i : numbers::interval_readings(unit)) all.push_back({&unit, std::move(i)});
  std::vector<std::optional<std::set<std::string>>> contexts(all.size());
  const auto context_of = [&](size_t i) -> const std::set<std::string>& {
    if (!contexts[i]) contexts[i] = about(*all[i].unit, all[i].interval);
    return *contexts[i];
  };

  // An abstract reading is held against everything outside the abstract, a body or caption
  // reading against table cells only, and a cell against nothing.
  std::vector<size_t> outside_abstract, cells;
  for (size_t i = 0; i < all.size(); ++i) {
    if (!all[i].unit->abstract) outside_abstract.push_back(i);
    if (all[i].unit->table) cells.push_back(i);
  }

  for (size_t ri = 0; ri < all.size(); ++ri) {
    const Reading& r = all[ri];
    if (r.unit->table) continue;
    const std::vector<size_t>& cands = r.unit->abstract ? outside_abstract : cells;
    if (cands.empty()) continue;
    if (std::ranges::any_of(cands, [&](size_t ci) {
          return std::ranges::all_of(agreeing(r.interval, all[ci].interval), std::identity{});
        })) {
      if (r.unit->abstract) ++checked.twice;
      continue;
    }
    for (size_t ci : cands) {
      const Reading& c = all[ci];
      const auto same = agreeing(r.interval, c.interval);
      if (std::ranges::count(same, true) != 2 || !all_decimal(r.interval) || !all_decimal(c.interval) ||
          shared(context_of(ri), context_of(ci)) < 2)
        continue;
      if (r.unit->abstract) ++checked.twice;
      if (source.has(*r.unit, matched(r)) && source.has(*c.unit, matched(c))) findings.push_back(finding(r, c, same));
      break;
    }
  }
}

}  // namespace vantorel::numbers_twice
