#pragma once
// Byte arrays that reached the shell outside the command message (the window POSTs
// them to its own scheme, large ones in parts). Each is claimed once, by its handle.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::uploads {

using Bytes = std::vector<uint8_t>;

// At most this many unclaimed uploads are kept; a new one drops the oldest.
inline constexpr size_t kMaxPending = 64;

// Stores the bytes and returns their one-time handle.
std::string put(Bytes bytes);
// The bytes of the handle, removed from the store; none when unknown or claimed.
std::optional<Bytes> take(const std::string& handle);
// The parts of one array joined in order; none (and nothing claimed) when one is missing.
std::optional<Bytes> take_all(const std::vector<std::string>& handles);

// An empty buffer with room for n bytes whose memory is already mapped in: touching
// fresh pages one fault at a time costs more than the copy on some machines.
Bytes buffer(size_t n);

}  // namespace vantorel::uploads
