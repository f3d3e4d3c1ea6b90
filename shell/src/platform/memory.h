#pragma once
// The installed memory, for the engine status and the chat keep-alive, and giving back
// what the process no longer uses.
#include <cstdint>

namespace vantorel::memory {

// Whole GiB, rounded down; 16 when it cannot be read. Read once per process.
uint64_t read_ram_gb();

// Hands the allocator's free memory back to the system: after a run, the freed pages of
// every thread's heap would otherwise stay resident.
void return_unused();

}  // namespace vantorel::memory
