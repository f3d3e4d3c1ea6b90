#pragma once
// Hand-built single-column pages for the heading detector: body lines 0.015 apart
// (the line spacing), 0.01 tall, from 0.1 to 0.9, and lines placed by their gap above.
#include <optional>
#include <string>
#include <vector>

#include "line_table.h"
#include "native/headings/find.h"

namespace vantorel::test {

constexpr float kLeft = 0.1f, kRight = 0.9f, kBodyH = 0.01f, kSpacing = 0.015f;

class PageBuilder {
 public:
  // n body lines, each a sentence of 9 words; the first `kSpacing` below the last line.
  PageBuilder& prose(int n = 3, const std::string& ending = ".") {
    for (int k = 0; k < n; ++k) {
      const std::string text = "the residents of home " + std::to_string(++count_) + " slept rather better" + ending;
      add({text, kLeft, next(kSpacing), kRight, kBodyH});
    }
    return *this;
  }
  // A line `gap` below the last one (the first line at 0.1).
  PageBuilder& line(const std::string& text, float gap, float x0 = kLeft, float x1 = 0.4f, float h = kBodyH) {
    add({text, x0, next(gap), x1, h});
    return *this;
  }
  const LineTable& rows() const { return rows_; }
  float last_y() const { return y_; }

 private:
  float next(float gap) {
    y_ = rows_.empty() ? 0.1f : y_ + gap;
    return y_;
  }
  void add(LineRow row) { rows_.push_back(std::move(row)); }

  LineTable rows_;
  float y_ = 0.1f;
  int count_ = 0;
};

// The labels of the sections, in order.
inline std::vector<std::string> labels_of(const std::vector<types::Section>& sections) {
  std::vector<std::string> out;
  for (const auto& s : sections) out.push_back(s.label);
  return out;
}

// The detector over hand-built pages, without line fonts or artwork.
inline std::vector<types::Section> detect(const TablePages& pages, const native::headings::BoldLines& bold = {},
                                          std::optional<native::headings::ReferenceStart> start = std::nullopt,
                                          const native::headings::BoldLines& bold_starts = {}) {
  pdf::HeadingSignals signals;
  signals.bold_lines = bold;
  signals.bold_starts = bold_starts;
  return native::headings::find(pages.runs(), start, signals);
}

}  // namespace vantorel::test
