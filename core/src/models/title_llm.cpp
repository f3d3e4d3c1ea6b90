// Stand-in until the model reading lands: the rules title stays.
#include "models/title_llm.h"

namespace vantorel::title_llm {

std::string read(const llm::VlmConfig&, const pages::Runs&, std::string_view rules_title) {
  return std::string(rules_title);
}

}  // namespace vantorel::title_llm
