// Running text caught at the ends of a grown table goes, short lines trailing far below
// the last row go, and the table's notes under the last row come back.
#include <algorithm>
#include <cmath>
#include <optional>

#include "tables/table_snap.h"

namespace vantorel::table_locate {
namespace {

// Every quantity is measured on the lists as they were before anything goes.
class Trim {
 public:
  Trim(const std::vector<Ln>& lines, const std::vector<size_t>& table, const KeptWords& kept)
      : lines_(lines), table_(table), kept_(kept) {
    span_ = span_of(kept_words(kept));
    body_ = body_size();
    small_ = small_print();
    tail_ = 2.5f * std::max(gap_median(), 0.002f);
  }

  bool trimmable(size_t i, bool from_bottom) const {
    const size_t m = table_[i];
    const Ln& l = lines_[m];
    if (body_ && kept_size(m) < 0.95f * *body_) return false;
    if (from_bottom && small_ && narrow(l)) return true;
    if (wide_prose(m)) return true;
    if (pairs_on(m).size() != 1) return false;
    if (l.words.size() >= 2 && column_count(l) >= 3) return false;
    if (i > 0 && wide_prose(table_[i - 1])) return true;
    return i + 1 < table_.size() && wide_prose(table_[i + 1]);
  }

  // A short line of one kept piece lying far below the line before.
  bool isolated(size_t pos) const {
    const size_t m = table_[pos];
    const Ln& l = lines_[m];
    const auto pairs = pairs_on(m);
    if (pairs.size() != 1 || !narrow(l) || pairs[0]->words.size() >= 7) return false;
    const float gap = l.y0 - lines_[table_[pos - 1]].y1;
    return gap > std::max(tail_, kept_size(m)) && !note_like(l.text);
  }

  // The first position after `e` that is not a note taken back.
  size_t notes_end(size_t e) const {
    size_t pos = e;
    for (; pos < table_.size(); ++pos) {
      const size_t m = table_[pos];
      const auto pairs = pairs_on(m);
      const std::string first = pairs.empty() ? std::string() : text_of(pairs[0]->words);
      const float size = kept_size(m);
      if (note_like(first) || (body_ && size < 0.92f * *body_)) continue;
      if (pos == e) break;
      if (std::fabs(size - kept_size(table_[pos - 1])) >= 0.1f * size) break;
      if (!wide_prose(m)) break;
    }
    return pos;
  }

 private:
  std::vector<const Kept*> pairs_on(size_t line) const {
    std::vector<const Kept*> out;
    for (const auto& k : kept_)
      if (k.line == line) out.push_back(&k);
    return out;
  }

  float kept_size(size_t line) const {
    const auto pairs = pairs_on(line);
    if (pairs.empty()) return type_size(lines_[line].words);
    std::vector<float> heights;
    for (const auto* k : pairs)
      for (const auto& w : k->words) heights.push_back(w.height());
    return median(std::move(heights));
  }

  static bool narrow(const Ln& l) { return l.words.size() < 2 || column_count(l) <= 2; }

  bool wide_prose(size_t line) const {
    const auto pairs = pairs_on(line);
    const auto p = std::ranges::count_if(pairs, [](const Kept* k) { return prose(text_of(k->words)); });
    if (pairs.empty() || p == 0) return false;
    if (pairs.size() == 1) {
      const Span s = span_of(pairs[0]->words);
      return s.x1 - s.x0 > 0.6f * (span_.x1 - span_.x0);
    }
    return static_cast<size_t>(p) == pairs.size() || p >= 2;
  }

  std::optional<float> body_size() const {
    std::vector<float> sizes;
    for (const auto& l : lines_) {
      const auto segs = l.segments();
      if (std::ranges::any_of(segs, [](Segment s) { return s.size() >= 10 && prose(text_of(s)); }))
        sizes.push_back(type_size(l.words));
    }
    if (sizes.size() < 3) return std::nullopt;
    return median(std::move(sizes));
  }

  bool small_print() const {
    if (!body_) return false;
    std::vector<float> rows;
    for (size_t m : table_)
      if (lines_[m].words.size() >= 2 && column_count(lines_[m]) >= 3) rows.push_back(kept_size(m));
    return rows.size() >= 2 && median(std::move(rows)) < 0.92f * *body_;
  }

  float gap_median() const {
    std::vector<float> gaps;
    for (size_t i = 1; i < table_.size(); ++i) {
      const float g = lines_[table_[i]].y0 - lines_[table_[i - 1]].y1;
      if (g > -0.01f) gaps.push_back(g);
    }
    return median(std::move(gaps));
  }

  const std::vector<Ln>& lines_;
  const std::vector<size_t>& table_;
  const KeptWords& kept_;
  Span span_{};
  std::optional<float> body_;
  bool small_ = false;
  float tail_ = 0;
};

}  // namespace

void trim(const std::vector<Ln>& lines, std::vector<size_t>& table, KeptWords& kept) {
  const size_t n = table.size();
  size_t s = 0, e = 0;
  {
    const Trim t(lines, table, kept);
    std::vector<bool> bottom(n), top(n);
    for (size_t i = 0; i < n; ++i) {
      bottom[i] = t.trimmable(i, true);
      top[i] = t.trimmable(i, false);
    }
    for (size_t i = n; i-- > 0;)
      if (!bottom[i]) {
        e = i + 1;
        break;
      }
    while (e >= 2 && t.isolated(e - 1)) --e;
    e = t.notes_end(e);
    s = e;
    for (size_t i = 0; i < e; ++i)
      if (!top[i] && (i + 1 == e || !top[i + 1])) {
        s = i;
        break;
      }
  }
  if (e == 0 || s >= e) return;
  const std::vector<size_t> keep(table.begin() + static_cast<ptrdiff_t>(s), table.begin() + static_cast<ptrdiff_t>(e));
  std::erase_if(kept, [&](const Kept& k) { return std::ranges::find(keep, k.line) == keep.end(); });
  table = keep;
}

}  // namespace vantorel::table_locate
