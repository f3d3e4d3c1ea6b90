#include "platform/memory.h"

#include <malloc.h>
#include <unistd.h>

namespace vantorel::memory {
namespace {

uint64_t ram_gb_now() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 16;
  return (static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size)) >> 30;
}

}  // namespace

uint64_t read_ram_gb() {
  static const uint64_t gb = ram_gb_now();
  return gb;
}

void return_unused() { malloc_trim(0); }

}  // namespace vantorel::memory
