#pragma once
// In-text citation markers of the native reading, and where the reference list starts
// on its first page (so that markers are read only in front of it).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "native/bibliography/bibliography.h"
#include "native/lines/lines.h"
#include "native/pages.h"
#include "util/json.h"

namespace vantorel::native::citations {

// How the reference list starts on the page of its first entry.
struct ListStart {
  // (column index on `page`, top of its highest entry), one for each column an entry
  // starts in, by column.
  std::vector<std::pair<uint8_t, float>> starts;
  uint32_t page = 0;

  // The list start of page `page`, from the entries that start there.
  static ListStart from_entries(std::span<const lines::PageRuns> pages, uint32_t page,
                                std::span<const bibliography::Entry> entries);
};
Json to_json(const ListStart& s);

// One citation marker found in the text.
struct Marker {
  std::string text;
  std::vector<uint32_t> numbers;  // the reference numbers it cites
  std::string snippet;            // up to 16 words of text just before it
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;
};

// The left edge of each column of a page, by column; [0] for a page missing or without lines.
std::vector<float> column_edges(std::span<const lines::PageRuns> pages, uint32_t page);

// Whether a position lies inside the reference list on the list's first page.
bool in_list_head(const std::optional<ListStart>& list_start, std::span<const lines::PageRuns> pages, uint32_t page,
                  float left, float top);

// The citation markers in front of the reference list; none when there are no entries.
std::vector<Marker> markers(std::span<const lines::PageRuns> pages, const pages::Texts& texts,
                            const std::optional<ListStart>& list_start, uint32_t entry_count,
                            std::optional<pages::PageTop> body_start);

}  // namespace vantorel::native::citations
