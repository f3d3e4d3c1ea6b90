// Stand-ins until the reconciliation lands: no pair is found, none is judged.
#include "numbers/numbers_match.h"

namespace vantorel::numbers_match {

std::vector<Candidate> candidates(const article::Article&, std::string_view) { return {}; }

std::vector<numbers::NumberFinding> judge(const llm::VlmConfig&, const std::vector<Candidate>&) { return {}; }

}  // namespace vantorel::numbers_match
