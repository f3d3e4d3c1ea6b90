// Stand-in until the model reading lands: no check.
#include "models/abstract_llm.h"

namespace vantorel::abstract_llm {

std::optional<Checked> check(const llm::VlmConfig&, const pages::Texts&, const pages::Runs&, std::string_view) {
  return std::nullopt;
}

}  // namespace vantorel::abstract_llm
