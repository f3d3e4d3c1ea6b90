#pragma once
// The audit ledger: plain lines on what the rule-based reading found and where it is unsure.
#include <cstdint>
#include <string>
#include <vector>

#include "native/pages.h"
#include "structure/structure.h"

namespace vantorel::audit {

// Built from the native reading alone: it rebuilds the structure from the input.
std::vector<std::string> report_from(const structure::StructureInput& input, const pages::Texts& texts,
                                     const pages::Runs& runs);

// The ledger of a built structure; `reader_abstract_words` is the native reader's own count.
std::vector<std::string> ledger(const structure::DocStructure& doc, uint32_t reader_abstract_words);

}  // namespace vantorel::audit
