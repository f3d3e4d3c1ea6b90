#pragma once
// The content of every "counts" event.
#include <cstdint>
#include <optional>
#include <string>

#include "util/json.h"

namespace vantorel::payload {

struct CountsPayload {
  std::string title;
  uint32_t abstract_words = 0;
  uint32_t body_words = 0;
  uint32_t references = 0;
  uint32_t display_items = 0;
  uint32_t tables = 0;
  uint32_t figures = 0;
  uint32_t authors = 0;
  std::optional<Json> keywords;  // the keyword list; absent until the keywords stage
  bool authors_pending = true;
  uint16_t pages_read = 0;
  uint16_t pages_total = 0;
  std::string abstract_text;
  std::string body_text;
  Json tiles = Json::object();  // tile name -> tile state
};

Json to_json(const CountsPayload& p);

}  // namespace vantorel::payload
