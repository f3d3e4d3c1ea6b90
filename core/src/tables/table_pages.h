#pragma once
// Following a table onto the next page: does it reach the foot of its page, which rows at
// the top of the next page sit in its columns, and the two pieces in one image for the
// vision model.
#include <cstdint>
#include <optional>
#include <span>

#include "pdf/page.h"
#include "tables/table_snap.h"

namespace vantorel::table_locate {

bool ends_page(std::span<const pdf::TextRun> runs, const Box& box, uint32_t number);
std::optional<Box> continuation(std::span<const pdf::TextRun> next, uint32_t number,
                                std::span<const pdf::TextRun> current, const Box& box);
// The bottom of the table above a grey bar, the top of the next page's rows below it.
std::optional<pdf::Bytes> same_table_image(const pdf::Bytes& page, const Box& box, const pdf::Bytes& next,
                                           const Box& rows);

}  // namespace vantorel::table_locate
