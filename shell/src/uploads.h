#pragma once
// Byte arrays that reached the shell outside the command message (the window POSTs
// large bytes to its own scheme). Each is claimed once, by the handle it was given.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::uploads {

using Bytes = std::vector<uint8_t>;

// At most this many unclaimed uploads are kept; a new one drops the oldest.
inline constexpr size_t kMaxPending = 4;

// Stores the bytes and returns their one-time handle.
std::string put(Bytes bytes);
// The bytes of the handle, removed from the store; none when unknown or claimed.
std::optional<Bytes> take(const std::string& handle);

}  // namespace vantorel::uploads
