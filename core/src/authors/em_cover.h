#pragma once
// Editorial-system cover sheets: the sheet's fields read from a page text, the authors
// card rebuilt in its author order, and a near-empty first page read by the vision model.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authors/authors.h"
#include "models/llm.h"
#include "pdf/page.h"

namespace vantorel::em_cover {

struct EmCover {
  std::string title;
  std::string manuscript_number;
  std::string article_type;
  std::vector<std::string> keywords;
  std::vector<std::string> author_order;
  std::string corresponding_author;
  std::string corresponding_affiliation;
  std::string country;
};

// A first page read from its image.
struct Reading {
  std::string title;
  authors::AuthorUsage card;
};

// Nothing when the page is no cover sheet.
std::optional<EmCover> parse(std::string_view page_text);
// The name of one line of a name field, degrees after the comma and trailing keys cut off.
std::optional<std::string> author_name(std::string_view line);
// A country written in ASCII capitals ("UNITED KINGDOM", "GUINEA-BISSAU").
bool is_country(std::string_view line);
authors::AuthorUsage reconcile(authors::AuthorUsage card, const EmCover& cover);
// Nothing when the reading fails.
std::optional<Reading> vision_read(const llm::VlmConfig& cfg, const pdf::Bytes& png);

}  // namespace vantorel::em_cover
