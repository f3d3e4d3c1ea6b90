#pragma once
// Reading a page's text layer from the engine: its plain text and the records its text
// runs are built from.
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/binding.h"
#include "pdf/runs.h"

namespace vantorel::pdf {

// The engine's own text inside a rectangle of unrotated page space (one scan of the page).
std::string bounded_text(const Api& api, fpdf::Text text, double left, double top, double right, double bottom);

// The engine's text within the whole page box. Line-end hyphens stay U+0002.
std::string page_text(const Page& page, const TextPage& text);


// The text rectangles with their texts and the characters with both boxes.
TextLayer read_text_layer(const Api& api, const TextPage& text);

// The page's text runs (see `runs_of_layer`); the caller opens and closes the text page.
std::vector<TextRun> extract_runs(const Api& api, const TextPage& text, uint8_t rotation, float width, float height);

}  // namespace vantorel::pdf
