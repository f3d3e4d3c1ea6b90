#pragma once
// Fitting the vision model's rough box for a table to the page's own text lines: keep the
// words it covers, grow line by line while the rows keep their rhythm and type, give back
// cut-off columns, keep captions, prose and notes out.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pdf/page.h"
#include "tables/table_lines.h"

namespace vantorel::table_locate {

// (left, top, right, bottom) in page fractions.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct ModelAnswer {
  enum class Kind { NotPresent, Box, Unreadable };
  Kind kind = Kind::Unreadable;
  Box box;
};

struct SnapOutcome {
  enum class Kind { NotFound, Absent, Box };
  Kind kind = Kind::NotFound;
  Box box;
};

// The words of one kept piece of a page line.
struct Kept {
  size_t line = 0;
  std::vector<Word> words;
};
using KeptWords = std::vector<Kept>;
// All words of all kept pieces, in order.
std::vector<Word> kept_words(const KeptWords& kept);
// The lines of the runs whose centre lies inside the box, edges included.
std::vector<Ln> lines_inside(std::span<const pdf::TextRun> runs, const Box& box);

// The working state of one fit; line indexes point into `lines`.
struct Fit {
  std::vector<Ln> lines;  // the page lines, furniture removed
  uint32_t number = 0;
  Box model;  // the model's box
  Box box;    // the working box
  std::optional<size_t> caption;
  bool above = false;  // the caption sits above the middle of the model's box
  float cmin = 0, cmax = 1;  // the extent of the caption's own piece
  std::vector<size_t> caption_lines;
  KeptWords kept;
  std::vector<size_t> table;
};

// `answer` is never Unreadable; `stored` is the display item's current box.
SnapOutcome snap(const ModelAnswer& answer, std::span<const pdf::TextRun> runs, uint32_t number, const Box& stored);

// Appends the pieces of the table lines outside the kept words that form a column of their own.
void widen(const std::vector<Ln>& lines, const std::vector<size_t>& table, KeptWords& kept);

// The caption steps of a fit; caption_band and caption_cut return false when no table is left.
// A caption line needs a segment that opens the table's own caption.
void caption_line(Fit& fit);
[[nodiscard]] bool caption_band(Fit& fit);
void caption_lines(Fit& fit);
[[nodiscard]] bool caption_cut(Fit& fit);
// Drops running prose at the ends of the table lines and takes back its notes.
void trim(const std::vector<Ln>& lines, std::vector<size_t>& table, KeptWords& kept);

}  // namespace vantorel::table_locate
