#pragma once
// The columns of a set of text runs, found from the gutters between them.
#include <optional>
#include <span>
#include <vector>

#include "native/run_ref.h"

namespace vantorel::native::lines {

struct ColumnSplit {
  std::vector<std::vector<RunRef>> columns;  // left to right
  std::vector<RunRef> rest;                  // runs outside every column
};

// Nothing when the runs are not set in columns. `nested` is true on a part of a
// page that was split already; `early_page` on pages 1 and 2.
std::optional<ColumnSplit> split_columns(std::span<const RunRef> runs, bool nested, bool early_page);

}  // namespace vantorel::native::lines
