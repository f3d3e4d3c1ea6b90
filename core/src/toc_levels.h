#pragma once
// Heading levels: from the PDF's own outline, then from one text-model reading that may
// also name headings the reader missed.
#include <string>
#include <string_view>
#include <vector>

#include "llm.h"
#include "pages.h"
#include "pdf_signals.h"
#include "types.h"

namespace vantorel::toc_levels {

// Levels from the outline when it names the sections; outline headings the reader
// missed are inserted. Nothing when the outline is empty or does not fit.
void apply_outline(std::vector<types::Section>& sections, const std::vector<pdf::OutlineEntry>& outline,
                   const pages::Texts& texts);
// Levels and roles from the text model; `bold` are the texts of the bold lines.
void assign(const llm::VlmConfig& cfg, std::vector<types::Section>& sections, const pages::Texts& texts,
            std::string_view body, const std::vector<std::string>& bold);

}  // namespace vantorel::toc_levels
