#pragma once
// Number findings: reported numbers that cannot all be right, with the places they stand,
// and the rule-based checks that find them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "article/article.h"
#include "util/json.h"

namespace vantorel::numbers {

// The table cell a number stands in.
struct CellPlace {
  std::string row_label;
  std::string col_label;
  uint64_t row = 0;
  uint64_t col = 0;
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;
};

struct Place {
  std::string label;
  std::string snippet;
  std::optional<CellPlace> table;
};

struct NumberFinding {
  std::string headline;
  std::string check;  // such as "interval.reversed"
  std::string summary;
  std::string calc;
  std::vector<Place> places;
};

// How many items each check examined.
struct NumbersChecked {
  uint32_t intervals = 0;
  uint32_t percentages = 0;
  uint32_t statistics = 0;
  uint32_t arms = 0;
  uint32_t randomized = 0;
  uint32_t counts = 0;
  uint32_t significance = 0;
  uint32_t twice = 0;
  uint32_t tables = 0;
  uint32_t grim = 0;
  uint32_t abstract_results = 0;
};

// The rule-based findings over the reading view and the whole text (page texts joined
// by blank lines), with the counters of what was examined.
std::pair<std::vector<NumberFinding>, NumbersChecked> check_counted(const article::Article& article,
                                                                    std::string_view whole_text);

Json to_json(const CellPlace& c);
Json to_json(const Place& p);
Json to_json(const NumberFinding& f);
Json to_json(const std::vector<NumberFinding>& findings);
Json to_json(const NumbersChecked& c);

}  // namespace vantorel::numbers
