#pragma once
// Failing operations return a value or a text the user may read.
#include <expected>
#include <string>

namespace vantorel {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace vantorel
