#pragma once
// Word runs: a page's words rebuilt character by character from the text layer, each
// with the box of its glyphs. Words end at white space and wherever the next glyph leaves
// the word's line, jumps ahead or back, or changes size; glyphs across the reading
// direction are left out, and a glyph painted over the previous one is settled (kept
// once, or read as the combined sign: ">" over "-" is "≥").
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pdf/binding.h"
#include "pdf/page.h"
#include "pdf/runs.h"

namespace vantorel::pdf {

// One character as the text layer reports it.
struct Glyph {
  uint32_t unicode = 0;
  std::optional<PageBox> box;  // the loose box when proper, else the tight box when proper
  float angle = -1;        // radians in page space; -1 when the engine cannot tell
  double font_size = 0;
  float matrix_d = 0;  // d of the glyph's text matrix; 0 when unreadable
};

// The glyphs of an open text page, in the engine's order.
std::vector<Glyph> read_glyphs(const Api& api, const TextPage& text);

// The words of one page's glyphs in the order they were completed; `width` and `height`
// are the displayed page size in points (rotation applied), `rotation` in quarter turns.
// The texts are not repaired yet.
std::vector<TextRun> words_of_glyphs(std::span<const Glyph> glyphs, uint8_t rotation, float width, float height);

// The words of one page (from 1; 0 is page 1) of an open document, not repaired yet.
[[nodiscard]] Result<std::vector<TextRun>> page_words(const Document& doc, uint32_t page);

}  // namespace vantorel::pdf
