// Stand-in until the gutter search lands: no page is split.
#include "native/column_split.h"

namespace vantorel::native::lines {

std::optional<ColumnSplit> split_columns(std::span<const RunRef>, bool, bool) { return std::nullopt; }

}  // namespace vantorel::native::lines
