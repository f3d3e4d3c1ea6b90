#pragma once
// The typeset reading of one table: rows of cells made of styled runs, and its notes.
#include <cstdint>
#include <string>
#include <vector>

#include "util/json.h"

namespace vantorel::table_llm {

struct Seg {
  std::string text;
  bool sup = false;
};

struct Cell {
  std::vector<Seg> segs;
  uint16_t span = 1;
  uint8_t indent = 0;
};

struct TypesetTable {
  uint16_t columns = 0;
  uint16_t header_rows = 0;
  std::vector<std::vector<Cell>> rows;
  std::vector<std::vector<Seg>> notes;
};

Json to_json(const TypesetTable& table);

}  // namespace vantorel::table_llm
