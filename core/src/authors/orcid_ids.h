#pragma once
// ORCID iDs printed in the manuscript or carried by its links, tied to the authors of
// the card when the text rules and the model agree.
#include <cstdint>
#include <string>
#include <vector>

#include "authors/authors.h"
#include "models/llm.h"
#include "native/pages.h"
#include "pdf/signals.h"

namespace vantorel::orcid_ids {

struct Candidate {
  std::string orcid;
  std::string before;  // text before the iD
  std::string after;   // text after it
  uint32_t page = 0;
  bool from_link = false;
};

// The iDs written in the page texts with a valid check character.
std::vector<Candidate> text_candidates(const pages::Texts& texts);
// The iDs of the links, leaving out those already in `known`.
std::vector<Candidate> link_candidates(const std::vector<pdf::OrcidLink>& links, const pages::Runs& runs,
                                       const std::vector<Candidate>& known);
// Sets the authors' iDs; nothing without candidates or authors.
void apply(const llm::VlmConfig& cfg, authors::AuthorUsage& card, const std::vector<Candidate>& candidates);

}  // namespace vantorel::orcid_ids
