#pragma once
// Tables read cell by cell with the OCR model from one image of all their pieces, grounded
// in the PDF words of the same crop and typeset.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "article/article.h"
#include "models/llm.h"
#include "native/pages.h"
#include "pdf/page.h"
#include "tables/table_html.h"
#include "tables/table_lines.h"
#include "tables/table_llm.h"
#include "tables/table_snap.h"

namespace vantorel::table_read {

// Why a reading was not accepted: short sentences, never shown, logged or stored.
using Problems = std::vector<std::string>;
using Reading = std::expected<table_llm::TypesetTable, Problems>;

// A table's rectangle on one page, with that page drawn at 25/9 pixels per point and all
// its runs.
struct Piece {
  pdf::Bytes image;
  std::vector<pdf::TextRun> runs;
  table_locate::Box box;  // page fractions
};

// The pieces one under another, and their words moved into that image: both axes in units
// of the image's width.
struct Stitched {
  pdf::Bytes png;
  std::vector<table_locate::Word> words;
};

// Only when the OCR model is installed; sends a "table" event per accepted reading. The
// pages are drawn by `render`.
void apply(const llm::VlmConfig& cfg, std::vector<article::ArticleDisplayItem>& items, const pdf::PageRender& render,
           const table_llm::PageWordRuns& words, const pages::Runs& runs, analysis::Observer& observer);

[[nodiscard]] Reading read_parts(const llm::VlmConfig& cfg, const std::vector<Piece>& pieces);
// Nothing when an image cannot be decoded, a crop is 8 pixels or less either way, or the
// result cannot be encoded.
std::optional<Stitched> stitch(const std::vector<Piece>& pieces);
// The OCR model's reading of the image; nothing when the request fails or holds no cell.
std::optional<Grid> read(const llm::VlmConfig& cfg, const pdf::Bytes& png);
// Every later repeat of the whole heading block removed.
void drop_repeated_heading(table_llm::TypesetTable& table);
// The table built from the PDF words under the grid's cells, or what kept it from being built.
[[nodiscard]] Reading typeset(const Grid& grid, const std::vector<table_locate::Word>& words);

}  // namespace vantorel::table_read
