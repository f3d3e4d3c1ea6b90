// Stand-ins until the model reading lands: the title as it is, the card unchanged.
#include "authors/author_llm.h"

namespace vantorel::author_llm {

std::string title_text(std::string_view title, const pages::Runs&) { return std::string(title); }

Checked apply_checked(const llm::VlmConfig&, const pages::Texts&, authors::AuthorUsage card,
                      const std::vector<std::pair<std::string, std::string>>&, std::string_view) {
  return Checked{std::move(card), std::nullopt};
}

}  // namespace vantorel::author_llm
