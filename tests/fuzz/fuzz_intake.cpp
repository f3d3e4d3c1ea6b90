// The PDF intake as a run meets it: the page count, the early texts and the first
// pages rendered small.
#include "fuzz_target.h"
#include "pdf/intake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace pdf = vantorel::pdf;
  pdf::Bytes bytes(data, data + size);
  if (!pdf::page_count(bytes)) return 0;
  (void)pdf::extract_texts(bytes, 3);
  (void)pdf::rasterize_bytes_streaming(std::move(bytes), 2, 0.25f, [](const pdf::PageImage&, uint32_t) {});
  return 0;
}
