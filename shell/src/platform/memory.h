#pragma once
// The installed memory, for the engine status and the chat keep-alive.
#include <cstdint>

namespace vantorel::memory {

// Whole GiB, rounded down; 16 when it cannot be read. Read once per process.
uint64_t read_ram_gb();

}  // namespace vantorel::memory
