// Stand-ins until the ORCID reader lands: no iD is found or set.
#include "authors/orcid_ids.h"

namespace vantorel::orcid_ids {

std::vector<Candidate> text_candidates(const pages::Texts&) { return {}; }

std::vector<Candidate> link_candidates(const std::vector<pdf::OrcidLink>&, const pages::Runs&,
                                       const std::vector<Candidate>&) {
  return {};
}

void apply(const llm::VlmConfig&, authors::AuthorUsage&, const std::vector<Candidate>&) {}

}  // namespace vantorel::orcid_ids
