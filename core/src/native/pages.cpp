/*
 * Builds per-page views of rendered page images. The text and run lists point into the images
 * rather than copying them, and lookups by page number scan in list order.
 */
#include "native/pages.h"

namespace vantorel::pages {

Json to_json(const PageTop& p) { return {{"page", p.page}, {"top", util::f32(p.top)}}; }

Texts texts_of(const std::vector<pdf::PageImage>& images) {
  Texts out;
  out.reserve(images.size());
  // The text is a view into the image's own string.
  for (const auto& p : images) out.push_back(Text{p.page, p.text});
  return out;
}

Runs runs_of(const std::vector<pdf::PageImage>& images) {
  Runs out;
  out.reserve(images.size());
  // Holds the address of the image's runs, so resizing or destroying the images vector leaves it
  // dangling.
  for (const auto& p : images) out.push_back(native::lines::PageRuns{p.page, &p.runs});
  return out;
}

std::string whole_text(const Texts& texts) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) out += "\n\n";
    out += texts[i].text;
  }
  return out;
}

const std::vector<pdf::TextRun>* runs_on(const Runs& runs, uint32_t page) {
  for (const auto& r : runs)
    if (r.page == page) return r.runs;
  return nullptr;
}

const pdf::PageImage* image_of(const std::vector<pdf::PageImage>& images, uint32_t page) {
  for (const auto& p : images)
    if (p.page == page) return &p;
  return nullptr;
}

}  // namespace vantorel::pages
