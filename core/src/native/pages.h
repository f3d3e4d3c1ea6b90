#pragma once
// The per-page lists every reader of an analysis takes, in page order and borrowed
// from the rendered pages: (page number, settled text) and (page number, text runs).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/lines/lines.h"
#include "pdf/page.h"
#include "util/json.h"

namespace vantorel::pages {

struct Text {
  uint32_t page = 0;
  std::string_view text;
};

using Texts = std::vector<Text>;
using Runs = std::vector<native::lines::PageRuns>;

// A place on a page: its number and a top edge (page fraction).
struct PageTop {
  uint32_t page = 0;
  float top = 0;
};

Json to_json(const PageTop& p);

// The images must outlive the lists.
Texts texts_of(const std::vector<pdf::PageImage>& images);
Runs runs_of(const std::vector<pdf::PageImage>& images);

// The texts joined by a blank line ("\n\n").
std::string whole_text(const Texts& texts);
// The runs of the first entry for that page, or null.
const std::vector<pdf::TextRun>* runs_on(const Runs& runs, uint32_t page);
// The image of that page, or null.
const pdf::PageImage* image_of(const std::vector<pdf::PageImage>& images, uint32_t page);

}  // namespace vantorel::pages
