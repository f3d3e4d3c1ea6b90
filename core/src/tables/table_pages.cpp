// Stand-in until tables are followed across pages: no table runs on overleaf.
#include "tables/table_pages.h"

namespace vantorel::table_locate {

bool ends_page(std::span<const pdf::TextRun>, const Box&, uint32_t) { return false; }

std::optional<Box> continuation(std::span<const pdf::TextRun>, uint32_t, std::span<const pdf::TextRun>, const Box&) {
  return std::nullopt;
}

std::optional<pdf::Bytes> same_table_image(const pdf::Bytes&, const Box&, const pdf::Bytes&, const Box&) {
  return std::nullopt;
}

}  // namespace vantorel::table_locate
