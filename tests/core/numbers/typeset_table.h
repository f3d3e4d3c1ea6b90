#pragma once
// Typeset tables and their display items built in code, one text per cell.
#include <string>
#include <utility>
#include <vector>

#include "article/article.h"
#include "tables/table_llm.h"

namespace vantorel::numbers {

inline table_llm::Cell cell(const std::string& text, uint16_t span = 1) {
  table_llm::Cell c;
  if (!text.empty()) c.segs = {{text}};
  c.span = span;
  return c;
}

inline std::vector<table_llm::Cell> row(const std::vector<std::string>& texts) {
  std::vector<table_llm::Cell> out;
  for (const auto& t : texts) out.push_back(cell(t));
  return out;
}

// Every row one text per column; the first `header_rows` rows are headings.
inline table_llm::TypesetTable typeset(uint16_t header_rows, const std::vector<std::vector<std::string>>& rows) {
  table_llm::TypesetTable t;
  t.header_rows = header_rows;
  for (const auto& r : rows) {
    t.rows.push_back(row(r));
    t.columns = std::max<uint16_t>(t.columns, static_cast<uint16_t>(r.size()));
  }
  return t;
}

inline article::ArticleDisplayItem table_item(const std::string& caption, table_llm::TypesetTable t) {
  article::ArticleDisplayItem item;
  item.kind = "table";
  item.number = 2;
  item.label = "Table 2";
  item.caption = caption;
  item.page = 3;
  item.l = 0.1f;
  item.t = 0.2f;
  item.w = 0.5f;
  item.h = 0.25f;
  item.typeset = std::move(t);
  return item;
}

}  // namespace vantorel::numbers
