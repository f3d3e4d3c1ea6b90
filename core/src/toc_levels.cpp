// Stand-ins until the level readers land: the sections stay as they are.
#include "toc_levels.h"

namespace vantorel::toc_levels {

void apply_outline(std::vector<types::Section>&, const std::vector<pdf::OutlineEntry>&, const pages::Texts&) {}

void assign(const llm::VlmConfig&, std::vector<types::Section>&, const pages::Texts&, std::string_view,
            const std::vector<std::string>&) {}

}  // namespace vantorel::toc_levels
