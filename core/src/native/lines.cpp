// Stand-in until the line builder lands.
#include "native/lines.h"

namespace vantorel::native::lines {

std::optional<std::vector<pdf::TextRun>> undouble(const std::vector<pdf::TextRun>&) { return std::nullopt; }

}  // namespace vantorel::native::lines
