#pragma once
// A fixture PDF's page texts and runs, as the byline reader takes them.
#include <string>
#include <vector>

#include "fixtures.h"
#include "native/pages.h"
#include "pdf/intake.h"

namespace vantorel::test {

struct FixtureDoc {
  explicit FixtureDoc(const char* name) {
    auto pages = pdf::rasterize_bytes_streaming(fixture_bytes(name), 60, 0.25f, [](const pdf::PageImage&, uint32_t) {});
    if (pages) images = std::move(*pages);
    texts = pages::texts_of(images);
    runs = pages::runs_of(images);
  }
  std::vector<pdf::PageImage> images;
  pages::Texts texts;
  pages::Runs runs;
};

}  // namespace vantorel::test
