#include "numbers/numbers.h"

#include <set>

#include "numbers/counts.h"
#include "numbers/intervals.h"
#include "numbers/numbers_grim.h"
#include "numbers/numbers_sig.h"
#include "numbers/numbers_tables.h"
#include "numbers/numbers_twice.h"
#include "numbers/stats.h"
#include "numbers/units.h"

namespace vantorel::numbers {
namespace {

// The first of the findings that agree in check and summary stays.
void drop_repeats(std::vector<NumberFinding>& findings) {
  std::set<std::pair<std::string, std::string>> seen;
  std::erase_if(findings, [&](const NumberFinding& f) { return !seen.emplace(f.check, f.summary).second; });
}

}  // namespace

std::pair<std::vector<NumberFinding>, NumbersChecked> check_counted(const article::Article& article,
                                                                    std::string_view whole_text) {
  const auto units = units_of(article);
  const Source source(whole_text);
  std::vector<NumberFinding> findings;
  NumbersChecked checked;
  for (const auto& unit : units) {
    check_intervals(unit, source, findings, checked);
    check_percentages(unit, source, findings, checked);
    check_statistics(unit, source, findings, checked);
    check_arm_sums(unit, source, findings, checked);
  }
  randomized_counts(units, source, findings, checked);
  numbers_sig::significance(units, source, findings, checked);
  numbers_twice::printed_twice(units, source, findings, checked);
  numbers_tables::table_arithmetic(article, source, findings, checked);
  numbers_grim::grim(article, source, findings, checked);
  drop_repeats(findings);
  return {std::move(findings), checked};
}

Json to_json(const CellPlace& c) {
  return Json{{"page", c.page}, {"l", util::f32(c.l)}, {"t", util::f32(c.t)},         {"w", util::f32(c.w)},
              {"h", util::f32(c.h)}, {"row", c.row},     {"col", c.col},             {"rowLabel", c.row_label},
              {"colLabel", c.col_label}};
}

Json to_json(const Place& p) {
  Json o{{"label", p.label}, {"snippet", p.snippet}};
  if (p.table) o["table"] = to_json(*p.table);
  return o;
}

Json to_json(const NumberFinding& f) {
  return Json{{"headline", f.headline},
              {"check", f.check},
              {"summary", f.summary},
              {"calc", f.calc},
              {"places", util::json_array(f.places)}};
}

Json to_json(const std::vector<NumberFinding>& findings) { return util::json_array(findings); }

Json to_json(const NumbersChecked& c) {
  return Json{{"intervals", c.intervals},   {"percentages", c.percentages},
              {"statistics", c.statistics}, {"arms", c.arms},
              {"randomized", c.randomized}, {"counts", c.counts},
              {"significance", c.significance}, {"twice", c.twice},
              {"tables", c.tables},         {"grim", c.grim},
              {"abstractResults", c.abstract_results}};
}

}  // namespace vantorel::numbers
