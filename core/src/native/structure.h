#pragma once
// The native reading of one manuscript: its page texts and runs, with the PDF's heading
// signals, become the structure input every later step reads.
#include <optional>
#include <string_view>

#include "pages.h"
#include "pdf_signals.h"
#include "../structure.h"  // the core record, not this file

namespace vantorel::native::structure {

// `signals` may be null; `abstract_override` is an abstract settled elsewhere. Never fails.
vantorel::structure::StructureInput read_with(const pages::Texts& texts, const pages::Runs& runs,
                                              const pdf::HeadingSignals* signals,
                                              std::optional<std::string_view> abstract_override);

}  // namespace vantorel::native::structure
