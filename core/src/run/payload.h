#pragma once
// The content of every "counts" event: title, word and item counts, page coverage,
// abstract and body text, the keyword list and the result tiles.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/keywords_llm.h"
#include "run/tiles.h"
#include "structure/structure.h"
#include "util/json.h"

namespace vantorel::payload {

struct CountsPayload {
  std::string title;
  structure::Counts counts;
  std::optional<std::vector<keywords_llm::Keyword>> keywords;  // absent until the keywords stage
  bool authors_pending = true;
  uint16_t pages_read = 0;
  uint16_t pages_total = 0;  // 0 when the page count could not be read
  std::vector<uint16_t> pages_unread;  // pages the rasteriser had to leave out, from 1
  std::string abstract_text;
  std::string body_text;
  tiles::TileMap tiles;

  static CountsPayload build(std::string title, const structure::Counts& counts, bool authors_pending,
                             uint16_t pages_read, uint16_t pages_total, std::string abstract_text,
                             std::string body_text, tiles::TileMap tiles);
  // Sets the list and the "keywords" tile, replacing one that may be there; no list
  // (nullopt) when the keywords were not read, which the tile says.
  static CountsPayload with_keywords(CountsPayload payload, std::optional<std::vector<keywords_llm::Keyword>> keywords,
                                     bool label_found);
};

// The payload as one JSON object; "keywords" is null until the keywords stage.
Json to_json(const CountsPayload& p);

}  // namespace vantorel::payload
