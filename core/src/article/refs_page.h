#pragma once
// The page on which the reference list starts, read from the page texts alone.
#include <cstdint>
#include <optional>

#include "native/pages.h"

namespace vantorel::article {

// The first page holding a line that is only a references heading ("5. References",
// "Bibliography:", "Literature cited").
std::optional<uint32_t> refs_page_from_text(const pages::Texts& texts);

}  // namespace vantorel::article
