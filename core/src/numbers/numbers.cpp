#include "numbers/numbers.h"

namespace vantorel::numbers {

// Stand-in until the checks land: nothing found, nothing examined.
std::pair<std::vector<NumberFinding>, NumbersChecked> check_counted(const article::Article&, std::string_view) {
  return {};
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
