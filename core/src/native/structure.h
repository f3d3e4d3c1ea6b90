#pragma once
// The native reading of one manuscript: its page texts and runs, with the PDF's heading
// signals, become the structure input every later step reads.
#include <optional>
#include <string_view>

#include "authors/em_cover.h"
#include "native/pages.h"
#include "pdf/signals.h"
#include "structure/structure.h"  // the core record, not this file

namespace vantorel::native::structure {

// Reads a submission-system cover sheet from the text of page 1.
using CoverReader = std::optional<em_cover::EmCover> (*)(std::string_view page_text);

// `signals` may be null; `abstract_override` is an abstract settled elsewhere. Never fails.
vantorel::structure::StructureInput read_with(const pages::Texts& texts, const pages::Runs& runs,
                                              const pdf::HeadingSignals* signals,
                                              std::optional<std::string_view> abstract_override,
                                              CoverReader cover = &em_cover::parse);

}  // namespace vantorel::native::structure
