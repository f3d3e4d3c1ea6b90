#pragma once
// The typeset reading of one table (rows of cells made of styled runs, and its notes) and
// the layout reading that builds it from the PDF's own phrases with the text model.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "models/llm.h"
#include "native/pages.h"
#include "pdf/page.h"
#include "pdf/signals.h"
#include "run/observer.h"
#include "util/json.h"
#include "util/result.h"

namespace vantorel::article {
struct ArticleDisplayItem;
}

namespace vantorel::table_llm {

struct Seg {
  std::string text;
  bool sup = false;
};

struct Cell {
  std::vector<Seg> segs;
  uint16_t span = 1;
  uint8_t indent = 0;
};

struct TypesetTable {
  uint16_t columns = 0;
  uint16_t header_rows = 0;
  std::vector<std::vector<Cell>> rows;
  std::vector<std::vector<Seg>> notes;
};

Json to_json(const TypesetTable& table);

// The word runs of a page, given the page runs and the page number; nothing when no page
// image has that number.
using PageWordRuns = std::function<std::optional<std::vector<pdf::TextRun>>(const pages::Runs&, uint32_t)>;
// The small drawn marks of each page that carries drawing.
using ArtworkBoxes = std::vector<std::pair<uint32_t, std::vector<pdf::Box>>>;

// Reads the layout of each single-page, present, unrotated table still without a reading
// with the text model and sends a "table" event for every table it considers.
void apply(const llm::VlmConfig& cfg, std::vector<article::ArticleDisplayItem>& items, const PageWordRuns& words,
           const pages::Runs& runs, const ArtworkBoxes& boxes, analysis::Observer& observer);

// --- phrases: the positioned pieces of a table's lines (page fractions) ---

struct Phrase {
  std::vector<Seg> segs;  // never empty; each text trimmed, single spaces inside
  size_t line = 0;        // from 0 at the top
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;

  // The segments' texts run together, trimmed.
  std::string text() const;
};

// The phrases of the runs inside the item's box, by line and left to right. The page aspect
// (width over height) turns horizontal gaps into the unit of the heights.
std::vector<Phrase> phrases(const article::ArticleDisplayItem& item, std::span<const pdf::TextRun> runs,
                            float page_aspect);
// Indices of the phrases grouped by consecutive equal `line`.
std::vector<std::vector<size_t>> lines_of(const std::vector<Phrase>& phrases);
// Phrase indices ordered by line, then left edge.
std::vector<size_t> in_reading_order(const std::vector<Phrase>& phrases, std::vector<size_t> fragments);
// A glyph-sized drawn shape sits inside one of the table's text lines: a symbol the text
// does not hold.
bool drawn_glyph(const std::vector<Phrase>& phrases, std::span<const pdf::Box> shapes);

// The width over height of a page of unknown size: US Letter, 8.5 by 11 inches.
inline constexpr float kLetterAspect = 8.5f / 11.0f;

// The page's width over its height from the item's crop aspect; US Letter when the item has
// no size.
float page_aspect(const article::ArticleDisplayItem& item);
// The phrases the text model would lay the table out from, or why it is not asked: no page
// words, a rotated table, a drawn glyph, undecodable text, too few or too many phrases.
[[nodiscard]] Result<std::vector<Phrase>> sendable(const article::ArticleDisplayItem& item,
                                                   const std::optional<std::vector<pdf::TextRun>>& runs,
                                                   std::span<const pdf::Box> shapes);

// --- the layout answer ---

struct GridCell {
  std::vector<size_t> fragments;  // indices into the phrases
  size_t span = 1;
};

// Every fragment in one cell or in the notes; each row's spans add up to `columns`.
struct Grid {
  std::vector<std::vector<GridCell>> rows;
  std::vector<size_t> notes;
  size_t columns = 0;
  size_t header_rows = 0;
};

// The first prompt: the phrases line by line with their extents on the 0-1000 scale.
std::string prompt(const std::vector<Phrase>& phrases);
// The model's {"column_starts", "header_lines", "continued", "notes_from"} placed over the
// phrases, or the reason it cannot be right, in words for the model.
[[nodiscard]] Result<Grid> parse(const std::vector<Phrase>& phrases, const Json& answer);
// Nothing when the grid is acceptable, else the reason.
[[nodiscard]] std::optional<std::string> check(const std::vector<Phrase>& phrases, const Grid& grid);
// The table of a checked grid: cell texts from the phrases, row labels indented, notes.
TypesetTable typeset(const std::vector<Phrase>& phrases, const Grid& grid);

}  // namespace vantorel::table_llm
