#pragma once
// The abstract's extent checked by the text model: where it starts and ends, grounded
// in the printed front text and compared with the rule-based abstract.
#include <optional>
#include <string>
#include <string_view>

#include "models/llm.h"
#include "native/pages.h"
#include "util/json.h"

namespace vantorel::crosscheck {

// The model's reading of the abstract's extent against the rules'.
struct AbstractCheck {
  uint32_t native_words = 0;
  uint32_t model_words = 0;
  bool found = false;
  bool agreed = false;
  bool ends_at_part = false;
};
Json to_json(const AbstractCheck& c);

}  // namespace vantorel::crosscheck

namespace vantorel::abstract_llm {

struct Checked {
  crosscheck::AbstractCheck check;
  std::optional<std::string> grounded;  // the model's abstract, when found in the text
};

// Nothing when the front text is empty or the model call fails.
std::optional<Checked> check(const llm::VlmConfig& cfg, const pages::Texts& texts, const pages::Runs& runs,
                             std::string_view rules_abstract);

}  // namespace vantorel::abstract_llm
