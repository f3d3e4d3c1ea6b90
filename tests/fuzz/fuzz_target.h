#pragma once
// The entry point every fuzz target defines: libFuzzer calls it when the target is
// built with clang, and the replay program calls it in the ordinary build.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
