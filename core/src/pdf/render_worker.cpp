#include "pdf/render_worker.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pdf/binding.h"
#include "pdf/render.h"
#include "util/diag.h"

namespace vantorel::pdf::render_worker {
namespace {

bool write_all(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// False at the end of the channel.
bool read_index(int fd, uint16_t& index) {
  auto* p = reinterpret_cast<uint8_t*>(&index);
  size_t got = 0;
  while (got < sizeof index) {
    ssize_t n = read(fd, p + got, sizeof index - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool answer(int fd, uint16_t index, const Result<RenderedPage>& page) {
  FrameHeader h;
  h.index = index;
  if (page) {
    h.ok = 1;
    h.width = page->width;
    h.height = page->height;
    h.length = page->png.size();
    return write_all(fd, &h, sizeof h) && write_all(fd, page->png.data(), page->png.size());
  }
  h.length = page.error().size();
  return write_all(fd, &h, sizeof h) && write_all(fd, page.error().data(), page.error().size());
}

// The document's bytes, mapped read-only; they stay mapped until the process ends.
ByteView map_document() {
  struct stat st {};
  if (fstat(kDocumentFd, &st) != 0 || st.st_size <= 0) return {};
  void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, kDocumentFd, 0);
  if (p == MAP_FAILED) return {};
  return {static_cast<const uint8_t*>(p), static_cast<size_t>(st.st_size)};
}

}  // namespace

void limit_memory(uint64_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  (void)bytes;
#else
  rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_AS, &limit) != 0) diag::line("render", "the memory limit could not be set");
#endif
}

int serve(float scale, const PageHook& hook) {
  const ByteView pdf = map_document();
  auto binding = bind();
  if (!binding) {
    diag::line("render", binding.error());
    return 1;
  }
  auto doc = Document::open(*binding, pdf);
  if (!doc) {
    diag::line("render", "load PDF bytes failed: " + doc.error());
    return 1;
  }
  for (uint16_t index = 0; read_index(kChannelFd, index);) {
    if (hook && hook(kChannelFd, index)) continue;
    if (!answer(kChannelFd, index, render_page(*doc, index, scale))) return 1;
  }
  return 0;
}

}  // namespace vantorel::pdf::render_worker
