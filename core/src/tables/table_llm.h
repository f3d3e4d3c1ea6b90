#pragma once
// The typeset reading of one table: rows of cells made of styled runs, and its notes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/llm.h"
#include "native/pages.h"
#include "pdf/page.h"
#include "pdf/signals.h"
#include "run/observer.h"
#include "util/json.h"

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

}  // namespace vantorel::table_llm
