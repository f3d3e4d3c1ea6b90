#include "tables/table_llm.h"

namespace vantorel::table_llm {
namespace {

Json to_json(const std::vector<Seg>& segs) {
  Json a = Json::array();
  for (const auto& s : segs) {
    Json o{{"text", s.text}};
    if (s.sup) o["sup"] = true;
    a.push_back(std::move(o));
  }
  return a;
}

Json to_json(const Cell& c) {
  Json o = Json::object();
  if (!c.segs.empty()) o["segs"] = to_json(c.segs);
  if (c.span != 1) o["span"] = c.span;
  if (c.indent != 0) o["indent"] = c.indent;
  return o;
}

}  // namespace

// Stand-in until the layout reading lands: no table is read.
void apply(const llm::VlmConfig&, std::vector<article::ArticleDisplayItem>&, const PageWordRuns&, const pages::Runs&,
           const ArtworkBoxes&, analysis::Observer&) {}

Json to_json(const TypesetTable& table) {
  Json rows = Json::array();
  for (const auto& row : table.rows) {
    Json r = Json::array();
    for (const auto& c : row) r.push_back(to_json(c));
    rows.push_back(std::move(r));
  }
  Json o{{"columns", table.columns}, {"headerRows", table.header_rows}, {"rows", std::move(rows)}};
  if (!table.notes.empty()) {
    Json notes = Json::array();
    for (const auto& n : table.notes) notes.push_back(to_json(n));
    o["notes"] = std::move(notes);
  }
  return o;
}

}  // namespace vantorel::table_llm
