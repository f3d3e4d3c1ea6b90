#pragma once
// The rendered pages of a "FILE" sub-command, as the analysis run receives them (texts and
// runs repaired, at most 60 pages); on bad arguments or an unreadable PDF the message is
// printed and the exit status comes back instead.
#include <expected>
#include <string>
#include <vector>

#include "pdf/page.h"

namespace vantorel::inspect {

std::expected<std::vector<pdf::PageImage>, int> page_images(const std::vector<std::string>& args, const char* command);

}  // namespace vantorel::inspect
