#pragma once
// The reading view of the manuscript, sent whole in the "article" event.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "article/article_citations.h"
#include "tables/table_llm.h"
#include "util/json.h"

namespace vantorel::article {

// A region of one page; the aspect is width over height on the printed page.
struct CropPart {
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;
  float aspect = 0;
};

// A block printed around the abstract.
struct FrontBlock {
  std::string head;
  std::vector<std::string> paragraphs;
  std::vector<std::string> items;
  std::optional<CropPart> figure;  // a graphical abstract
  bool before_abstract = false;
};

struct ArticleSection {
  std::string head;
  std::string enumeration;
  std::vector<std::string> paragraphs;
};

// Where the reading view places a display item.
enum class DisplayPlacement {
  in_context,       // boxed with its caption on the body page where it is printed
  end_of_document,  // supplied at the end and placed at its first mention
  unmentioned,      // never mentioned; shown as a plate after the body
};

// One figure or table of the reading view.
struct ArticleDisplayItem {
  std::string kind;  // "figure" or "table"
  uint32_t number = 0;  // 0 when unnumbered
  std::string label;    // as printed, "Figure 1"
  std::string caption;
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;  // the region to crop
  float aspect = 0;                  // width over height as shown; below 0.9 reads as portrait
  std::optional<DisplayPlacement> placement;
  bool artwork_inferred = false;  // the artwork came from a page of its own
  uint16_t rotate = 0;            // degrees; 90 for an item printed sideways
  std::optional<table_llm::TypesetTable> typeset;
  bool absent = false;  // the table was not found on its page, only its caption
  std::vector<CropPart> continued;  // the same item on the following pages
};

// What the assembly repaired or set aside.
struct TypesettingLog {
  uint32_t furniture_lines = 0;
  uint32_t boilerplate_pages = 0;
  uint32_t columned_pages = 0;
  uint32_t lines_joined = 0;
  uint32_t paragraphs = 0;
  uint32_t hyphens_healed = 0;
  uint32_t caption_lines = 0;
  uint32_t cell_lines = 0;
  uint32_t items_in_context = 0;
  uint32_t items_from_plates = 0;
  uint32_t legend_captions = 0;
  uint32_t items_from_attachments = 0;
};

struct Article {
  std::vector<std::string> abstract_paragraphs;
  std::vector<FrontBlock> front_matter;
  std::vector<ArticleSection> sections;
  std::vector<ArticleDisplayItem> display_items;
  TypesettingLog typesetting;
  std::vector<article_citations::ArticleCitation> citations;
};

// Each record as a JSON object: floats widened to double (non-finite as null), optional
// members left out rather than written as null.
Json to_json(DisplayPlacement p);
Json to_json(const CropPart& c);
Json to_json(const std::vector<CropPart>& crops);
Json to_json(const FrontBlock& b);
Json to_json(const ArticleSection& s);
Json to_json(const ArticleDisplayItem& d);
Json to_json(const TypesettingLog& log);
Json to_json(const Article& a);

}  // namespace vantorel::article
