#pragma once
// The render worker: a process of its own that opens the run's PDF and renders the pages
// the run asks for, so that a page that crashes or exhausts the engine costs that process
// only. The run and its workers speak over one socket: the run writes page indexes (16-bit,
// native order), the worker answers each with a frame header and its payload (the PNG, or
// the page's error text).
#include <cstdint>
#include <functional>

namespace vantorel::pdf::render_worker {

// File descriptors a worker is started with.
inline constexpr int kChannelFd = 3;
inline constexpr int kDocumentFd = 4;

inline constexpr uint32_t kMagic = 0x31525456;  // "VTR1"
inline constexpr uint64_t kMaxPayload = uint64_t{1} << 30;

struct FrameHeader {
  uint32_t magic = kMagic;
  uint32_t index = 0;  // the page, from 0
  uint32_t ok = 0;     // 1: the payload is a PNG of width x height; 0: an error text
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t reserved = 0;
  uint64_t length = 0;  // payload bytes
};
static_assert(sizeof(FrameHeader) == 32);

// Called before each page; true when it has answered the page itself (test builds only).
using PageHook = std::function<bool(int channel, uint16_t index)>;

// Caps the worker's address space; nothing under a sanitiser, whose shadow memory needs more.
void limit_memory(uint64_t bytes);

// Renders pages until the channel closes. The exit status: 0 when the channel closed,
// 1 when the document cannot be read or the channel fails.
int serve(float scale, const PageHook& hook);

}  // namespace vantorel::pdf::render_worker
