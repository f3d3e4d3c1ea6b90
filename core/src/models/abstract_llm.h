#pragma once
// The abstract's extent checked by the text model: where it starts and ends, grounded
// in the printed front text and compared with the rule-based abstract.
#include <optional>
#include <string>
#include <string_view>

#include "crosscheck/crosscheck.h"
#include "models/llm.h"
#include "native/pages.h"

namespace vantorel::abstract_llm {

struct Checked {
  crosscheck::AbstractCheck check;
  std::optional<std::string> grounded;  // the model's abstract, when found in the text
};

// Nothing when the front text is empty or the model call fails.
std::optional<Checked> check(const llm::VlmConfig& cfg, const pages::Texts& texts, const pages::Runs& runs,
                             std::string_view rules_abstract);

}  // namespace vantorel::abstract_llm
