#pragma once
// The authors read from the title page by the text model, grounded in the printed text
// and merged with the page reading's card.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authors/authors.h"
#include "models/llm.h"
#include "native/pages.h"
#include "util/json.h"

namespace vantorel::crosscheck {

// How the affiliation list printed on the page agreed with the model's reading.
struct AffiliationCheck {
  uint32_t entries = 0;
  uint32_t agreed = 0;
  uint32_t trimmed = 0;
  uint32_t unmatched = 0;
};
Json to_json(const AffiliationCheck& c);

}  // namespace vantorel::crosscheck

namespace vantorel::author_llm {

struct Checked {
  authors::AuthorUsage card;
  std::optional<crosscheck::AffiliationCheck> check;
};

// A page of an editorial system's cover sheet ("order of authors", "manuscript number").
bool is_cover_page(std::string_view page_text);

// The title text used to drop title fragments from model author lists.
std::string title_text(std::string_view title, const pages::Runs& runs);

// `texts` are the reading-order page texts; `keyed` the byline's keyed affiliation list.
Checked apply_checked(const llm::VlmConfig& cfg, const pages::Texts& texts, authors::AuthorUsage card,
                      const std::vector<std::pair<std::string, std::string>>& keyed, std::string_view title_text);

}  // namespace vantorel::author_llm
