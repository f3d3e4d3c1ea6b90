#pragma once
// Runs grouped into horizontal bands, margin line numbers removed, one line per band.
#include <cstdint>
#include <span>
#include <vector>

#include "native/lines/lines.h"

namespace vantorel::native::lines {

// One line per band, top to bottom, column 0.
std::vector<Line> band_lines(uint32_t page, std::span<const RunRef> runs);

}  // namespace vantorel::native::lines
