#include "authors/author_llm.h"

#include <algorithm>
#include <array>

#include "util/unicode.h"

namespace vantorel::author_llm {

bool is_cover_page(std::string_view page_text) {
  static constexpr std::array<std::string_view, 4> kMarks = {"powered by editorial manager", "--manuscript draft--",
                                                             "manuscript number", "order of authors"};
  const std::string lower = util::to_lower(page_text);
  return std::ranges::any_of(kMarks, [&](std::string_view m) { return lower.contains(m); });
}

// Stand-ins until the model reading lands: the title as it is, the card unchanged.

std::string title_text(std::string_view title, const pages::Runs&) { return std::string(title); }

Checked apply_checked(const llm::VlmConfig&, const pages::Texts&, authors::AuthorUsage card,
                      const std::vector<std::pair<std::string, std::string>>&, std::string_view) {
  return Checked{std::move(card), std::nullopt};
}

}  // namespace vantorel::author_llm
