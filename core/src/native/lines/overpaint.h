#pragma once
// Text drawn twice leaves runs lying over one another.
#include <span>
#include <vector>

#include "native/lines/run_ref.h"

namespace vantorel::native::lines {

// The runs not covered to 90% of their width by wider runs on the same line, in run order.
std::vector<RunRef> drop_overpainted(std::span<const RunRef> runs);

}  // namespace vantorel::native::lines
