#pragma once
// The cross-check record behind every "crosscheck" event.
#include <cstdint>
#include <optional>

#include "util/json.h"

namespace vantorel::crosscheck {

struct AffiliationCheck {
  uint32_t entries = 0;
  uint32_t agreed = 0;
  uint32_t trimmed = 0;
  uint32_t unmatched = 0;
};

struct AbstractCheck {
  uint32_t native_words = 0;
  uint32_t model_words = 0;
  bool found = false;
  bool agreed = false;
  bool ends_at_part = false;
};

// The usage records keep their JSON form until their readers exist.
struct CrossCheck {
  Json references = Json::object();
  Json figures = Json::object();
  Json tables = Json::object();
  Json authors = Json::object();
  Json invariants = Json::array();
  Json numbers = Json::array();
  std::optional<Json> numbers_checked;
  std::optional<AffiliationCheck> affiliations_check;
  std::optional<AbstractCheck> abstract_check;
};

Json to_json(const AffiliationCheck& c);
Json to_json(const AbstractCheck& c);
Json to_json(const CrossCheck& c);

}  // namespace vantorel::crosscheck
