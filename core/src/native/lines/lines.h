#pragma once
// Reading-order lines of a page built from its text runs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "native/lines/column_split.h"
#include "native/lines/run_ref.h"
#include "native/lines/undouble.h"
#include "pdf/page.h"

namespace vantorel::native::lines {

// One reading-order line; boxes are page fractions, origin top left.
struct Line {
  std::string text;
  uint32_t page = 0;
  float x0 = 0;  // least left edge of its runs
  float x1 = 0;  // greatest right edge
  float y = 0;   // least top: the reading key
  float h = 0;   // greatest run height (not the band's extent)
  uint8_t column = 0;
  uint8_t cell_gaps = 0;  // gaps between its runs wider than any word space, as between table cells
};

// The lines of one page, in reading order; the caller's runs are left as they are.
std::vector<Line> lines_of_page(uint32_t page, const std::vector<pdf::TextRun>& runs);

// While one lives on a thread, lines_of_page keeps what it builds there: the many readers
// of one document then build each page's lines once. A page is found again only by equal
// runs. One made while another lives on the thread adds nothing.
class PageLinesMemo {
 public:
  PageLinesMemo();
  ~PageLinesMemo();
  PageLinesMemo(const PageLinesMemo&) = delete;
  PageLinesMemo& operator=(const PageLinesMemo&) = delete;

  struct Entry {
    uint32_t page = 0;
    std::vector<pdf::TextRun> runs;
    std::vector<Line> lines;
  };

 private:
  bool owner_ = false;
  std::vector<Entry> entries_;
};

using ColumnSplitter =
    std::function<std::optional<ColumnSplit>(std::span<const RunRef> runs, bool nested, bool early_page)>;

// The recursive line builder over cleaned runs; `top` is true for a whole page.
std::vector<Line> lines_of_runs(uint32_t page, std::span<const RunRef> runs, bool top);
// The same with the column split given, so the ordering can be driven without the gutter search.
std::vector<Line> lines_of_runs(uint32_t page, std::span<const RunRef> runs, bool top, const ColumnSplitter& split);

// The line at a position: the nearest line within 0.004 of y, else the first
// line in list order that starts at or below y.
std::optional<size_t> index_at(std::span<const Line> lines, float y, float x);

// One page of a document for flat_page_lines; the runs must outlive the sequence.
struct PageRuns {
  uint32_t page = 0;
  const std::vector<pdf::TextRun>* runs = nullptr;
};

// The lines of the first `count` pages, columns assigned, pages concatenated in
// order; each page's lines are built when the first of them is needed.
class FlatPageLines {
 public:
  FlatPageLines(std::vector<PageRuns> pages, size_t count);

  class Iterator {
   public:
    using value_type = Line;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    explicit Iterator(FlatPageLines* seq) : seq_(seq) {}
    const Line& operator*() const { return seq_->current(); }
    const Line* operator->() const { return &seq_->current(); }
    Iterator& operator++() {
      seq_->advance();
      return *this;
    }
    void operator++(int) { seq_->advance(); }
    bool operator==(std::default_sentinel_t) const { return seq_ == nullptr || seq_->done(); }

   private:
    FlatPageLines* seq_ = nullptr;
  };

  // A single pass: begin() continues where the last iteration stopped.
  Iterator begin() { return Iterator(this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  bool done();
  const Line& current();
  void advance();
  void fill();

  std::vector<PageRuns> pages_;
  size_t next_page_ = 0;
  std::vector<Line> lines_;  // of the page being read
  size_t at_ = 0;
};

FlatPageLines flat_page_lines(std::vector<PageRuns> pages, size_t count);

}  // namespace vantorel::native::lines
