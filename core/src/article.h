#pragma once
// The reading view of the manuscript, sent whole in the "article" event.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "table_llm.h"
#include "util/json.h"

namespace vantorel::article {

// One continuation crop of a display item on a later page.
struct CropPart {
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;
  float aspect = 0;
};

// One figure or table of the reading view.
struct ArticleDisplayItem {
  std::string kind;     // "figure" or "table"
  uint32_t number = 0;  // 0 when unnumbered
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;
  float aspect = 0;
  std::optional<table_llm::TypesetTable> typeset;
  bool absent = false;  // the table was not found on its page
  std::vector<CropPart> continued;
};

// The blocks whose readers are still to come keep their JSON form.
struct Article {
  std::vector<std::string> abstract_paragraphs;
  Json front_matter = Json::array();
  Json sections = Json::array();
  std::vector<ArticleDisplayItem> display_items;
  Json typesetting = Json::object();
  Json citations = Json::array();  // left out when empty
};

Json to_json(const CropPart& c);
Json to_json(const std::vector<CropPart>& crops);
Json to_json(const ArticleDisplayItem& d);
Json to_json(const Article& a);

}  // namespace vantorel::article
