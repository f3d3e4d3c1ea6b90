// Stand-ins until the cover-sheet reader lands: no sheet is recognised, no page is read.
#include "authors/em_cover.h"

namespace vantorel::em_cover {

std::optional<EmCover> parse(std::string_view) { return std::nullopt; }

authors::AuthorUsage reconcile(authors::AuthorUsage card, const EmCover&) { return card; }

std::optional<Reading> vision_read(const llm::VlmConfig&, const pdf::Bytes&) { return std::nullopt; }

}  // namespace vantorel::em_cover
