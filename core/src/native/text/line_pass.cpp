// The line pass: pages in order, each line through a fixed sequence of tests until
// one decides it. The end, the keyword state and the open sentence carry across pages;
// everything else starts again on every page.
#include "native/text/line_pass.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>

#include "native/displays/extents.h"
#include "native/measures.h"
#include "native/text/text.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::text {
namespace {

using lines::Line;
using article::Box;

bool keywords_lead(std::string_view t) {
  static const util::Regex lead(R"((?i)^\s*(?:key\s*words?|keywords?|index\s+terms|running\s+(?:title|head))\s*:)");
  static const util::Regex row(R"(^\s*(?:Key\s?[Ww]ords?|KEY\s?WORDS?|Index [Tt]erms|INDEX TERMS)\s*(?:$|\S[^.]*[;,]))");
  return lead.test(t) || row.test(t);
}

bool run_in_back(std::string_view t) {
  static const util::Regex re(
      R"(^\s*(?:Acknowledge?ments?|Conflicts?\s+of\s+[Ii]nterest|Competing\s+[Ii]nterests?|Funding|Disclosures?|Data\s+[Aa]vailability(?:\s+[Ss]tatement)?|Author\s+[Cc]ontributions?|Ethics\s+[Ss]tatement)\s*:?\s+[A-Z])");
  return re.test(t);
}

const util::Regex& section_prefix() {
  static const util::Regex re(R"(^\s*(?:\d{1,2}(?:\.\d{1,2})*(?:\.\s*|\s+)|[IVX]{1,5}\.\s+|(?:\d{1,2}|[ivx]{1,4})\)\s+))");
  return re;
}

bool ends_sentence(std::string_view t) { return !t.empty() && (t.back() == '.' || t.back() == '?' || t.back() == '!'); }

bool ends_with_any(std::string_view t, std::string_view chars) {
  return !t.empty() && chars.find(t.back()) != std::string_view::npos;
}

using util::first_char;

bool lower_start(std::string_view t) {
  const char32_t c = first_char(t);
  return (c >= U'a' && c <= U'z') || (c >= 0xAA && util::is_lowercase(c));
}

size_t words_with_letters(std::string_view t, size_t min_letters) {
  size_t n = 0;
  for (auto w : util::words(t)) {
    size_t letters = 0;
    util::for_each_char(w, [&](char32_t c, size_t, size_t) { letters += util::is_alphabetic(c) ? 1 : 0; });
    n += letters >= min_letters ? 1 : 0;
  }
  return n;
}

std::string head70(std::string_view t, size_t n = 70) { return std::string(util::first_chars(t, n)); }

// The caption of a table, read after the margin line number.
bool table_caption_text(std::string_view t) {
  std::string_view s = util::trim_start(t);
  while (!s.empty() && (s.front() == ' ' || (s.front() >= '0' && s.front() <= '9'))) s.remove_prefix(1);
  return util::to_lower(s.substr(0, std::min<size_t>(s.size(), 8))).starts_with("tab") && !label_only::re().test(t);
}

bool lower_starts_tab(std::string_view t) {
  const std::string_view s = util::trim_start(t);
  return util::to_lower(s.substr(0, std::min<size_t>(s.size(), 8))).starts_with("tab");
}

enum class Close { none, open, closed };

// The state of one column slot on the current page.
struct Slot {
  float last_top = 0, last_left = 0;
  Close state = Close::none;
  bool had_line = false;
  std::optional<float> table_top;
  std::array<float, 3> heights{0, 0, 0};
  std::array<float, 3> widths{1, 1, 1};
  size_t ring = 0;
  size_t rows = 0;
  bool crossed = false;

  void push(float h, float w) {
    heights[ring] = h;
    widths[ring] = w;
    ring = (ring + 1) % 3;
  }
  float max_height() const { return std::max({heights[0], heights[1], heights[2]}); }
};

// Measures of one page, computed once.
struct PageGeometry {
  float pitch = 0.02f;
  float band_start = 0, band_end = 0;
  float span = 0;
  std::map<uint8_t, float> column_widths;
  std::vector<Box> boxes;

  bool crosses(const Line& l) const { return l.x0 < band_start && l.x1 > band_end; }
  float width_of_column(const Line& l) const {
    if (crosses(l)) return span;
    const auto it = column_widths.find(l.column);
    return it == column_widths.end() ? 1.0f : it->second;
  }
  bool in_box(const Line& l) const {
    return std::ranges::any_of(boxes, [&](const Box& b) {
      return l.y >= b.top && l.y + l.h <= b.bottom + 0.002f && l.x0 >= b.left - 0.01f && l.x1 <= b.right + 0.01f;
    });
  }
};

PageGeometry geometry_of(std::span<const Line> lines, std::span<const displays::Rotated> rotated, float text_height) {
  PageGeometry g;
  g.pitch = page_pitch(lines);
  float right_left = std::numeric_limits<float>::max();
  float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
  for (const auto& l : lines) {
    if (l.column != 0) right_left = std::min(right_left, l.x0);
    lo = std::min(lo, l.x0);
    hi = std::max(hi, l.x1);
  }
  g.band_start = right_left - 0.02f;
  g.band_end = right_left + 0.02f;
  g.span = lines.empty() ? 0 : hi - lo;
  std::map<uint8_t, std::pair<float, float>> extents;
  for (const auto& l : lines) {
    if (l.column == 0 && l.x1 > g.band_end) continue;
    auto [it, fresh] = extents.try_emplace(l.column, l.x0, l.x1);
    if (!fresh) it->second = {std::min(it->second.first, l.x0), std::max(it->second.second, l.x1)};
  }
  for (const auto& [c, e] : extents) g.column_widths[c] = e.second - e.first > 0 ? e.second - e.first : 1.0f;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = lines[i].text;
    if (caption_start(t) && lower_starts_tab(t) && !label_only::re().test(t) && !article::continues_sentence(lines, i))
      g.boxes.push_back(article::extent(lines, i, {false, true, false}, text_height).box);
  }
  const uint32_t page = lines.empty() ? 0 : lines[0].page;
  for (const auto& r : rotated)
    if (r.page == page) g.boxes.push_back({r.left - 0.01f, r.top - 0.005f, r.right + 0.005f, r.bottom + 0.005f});
  return g;
}

// Upper medians of the left and right edges of a column's prose lines.
std::optional<std::pair<float, float>> prose_edges(std::span<const Line> lines, uint8_t column) {
  std::vector<float> lefts, rights;
  for (const auto& l : lines)
    if (l.column == column && prose_words(l.text)) {
      lefts.push_back(l.x0);
      rights.push_back(l.x1);
    }
  if (lefts.empty()) return std::nullopt;
  return std::pair{*util::upper_median(lefts), *util::upper_median(rights)};
}

class Pass {
 public:
  explicit Pass(const PassInput& in) : in_(in), m_(*in.measures), th_(m_.text_height()), debug_(diag::enabled("TEXT_DEBUG")) {}

  PassResult run() {
    for (const auto& page : in_.pages) {
      if (page.empty() || in_.boilerplate->contains(page[0].page)) continue;
      const size_t before = body_words_;
      if (!end_ || page[0].page <= end_->page) read_page(page);
      if (debug_) diag::raw(fmt::format("  p{} +{} words", page[0].page, body_words_ - before));
    }
    return std::move(out_);
  }

 private:
  struct Page {
    std::span<const Line> lines;
    PageGeometry geo;
    std::optional<float> prev_top;
    bool caption_open = false;
    uint8_t caption_column = 0;
    bool last_sentence_end = false;
    std::vector<uint8_t> table_columns;
    uint8_t table_caption_column = 0;
    float table_caption_top = 0;
    std::array<Slot, 8> slots;

    Slot& slot(uint8_t column) { return slots[std::min<uint8_t>(column, 7)]; }
    bool in_table(uint8_t column) const { return std::ranges::find(table_columns, column) != table_columns.end(); }
    void leave_table(uint8_t column) { std::erase(table_columns, column); }
  };

  void read_page(std::span<const Line> lines) {
    Page p{lines, geometry_of(lines, in_.rotated, th_)};
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      if (end_ && l.page > end_->page) break;
      read_line(p, i);
    }
  }

  bool in_body(const Line& l) const {
    const auto& bs = in_.body_start;
    return l.page > bs.page || (l.page == bs.page && l.y >= bs.top) ||
           (l.page == bs.page && l.column != 0 && l.y >= bs.top - 0.006f);
  }

  bool reference_line(const Line& l) const {
    return std::ranges::any_of(in_.reference_lines, [&](const bibliography::LinePlace& r) {
      return r.page == l.page && std::abs(r.y - l.y) < 0.002f && std::abs(r.x - l.x0) < 0.01f;
    });
  }

  bool before_stops(const Line& l) const {
    return std::ranges::all_of(in_.stops, [&](const Boundary& b) { return m_.lies_before(l, b); });
  }

  bool running(const Line& l) const { return std::ranges::binary_search(in_.running_keys, letter_key(l.text)); }

  bool footnote(const Line& l) const {
    if (th_ <= 0 || l.y <= 0.7f) return false;
    const float* bottom = m_.column_bottom(l.page, l.column);
    return bottom && l.y > *bottom + 0.004f && m_.block_height(l) < 0.88f * th_;
  }

  bool heading_here(const Line& l, std::string_view t) const {
    return std::ranges::any_of(in_.headings, [&](const types::Section& s) {
      if (s.page != l.page || util::trim(s.label) != t) return false;
      return !s.at || (std::abs(s.at->l - l.x0) < 0.02f && std::abs(s.at->t - l.y) < 0.003f);
    });
  }

  static bool panel_letters(std::string_view t) {
    const auto words = util::words(t);
    return !words.empty() && words.size() <= 4 &&
           std::ranges::all_of(words, [](std::string_view w) { return w.size() == 1 && w[0] >= 'A' && w[0] <= 'Z'; });
  }

  void set_end(const Line& l) { end_ = Boundary{l.page, l.column, l.y}; }

  void read_line(Page& p, size_t i) {
    const Line& l = p.lines[i];
    const std::string_view t = util::trim(l.text);
    const bool body = in_body(l);
    if (end_ && !m_.lies_before(l, *end_)) return;
    if (keywords_lead(t)) {
      keyword_ = {true, l.page, l.column, l.y};
      keyword_next_ = true;
      p.prev_top = l.y;
      return;
    }
    const bool reference = reference_line(l);
    if (footnote(l)) {
      if (debug_ && util::word_count(t) >= 6)
        diag::raw(fmt::format("  dropped p{} t={:.3f} as footnote: {}", l.page, l.y, head70(t)));
      return;
    }
    if (heading_here(l, t)) return heading_path(p, i, t, body, reference);
    if (panel_letters(t)) return;
    if (reference || !before_stops(l) || !body || running(l)) {
      p.prev_top = l.y;
      return;
    }
    const bool after_last_head = LinePos{l.page, i} > in_.last_body_heading;
    if (run_in_back(t) && after_last_head && body_words_ >= 200) {
      set_end(l);
      if (debug_) diag::raw(fmt::format("  body ended at p{} by run-in {}", l.page, util::debug_quoted(head70(t, 60))));
      return;
    }
    if (keyword_next_ && keyword_line(l, t)) return;
    if (ends_body(t) && after_last_head && body_words_ >= 200) {
      set_end(l);
      keyword_next_ = false;
      if (debug_) diag::raw(fmt::format("  body ended at p{} by line {}", l.page, util::debug_quoted(t)));
      return;
    }
    const bool caption_line = caption_state(p, i, t);
    if (!cell_like(t)) p.last_sentence_end = ends_sentence(t);
    const bool table_line = table_mode(p, i, t, caption_line);
    p.prev_top = l.y;
    decide(p, i, t, table_line);
  }

  // Keyword lines after a keywords lead; moves the block along when the line is one.
  bool keyword_line(const Line& l, std::string_view t) {
    const float d = l.y - keyword_.top;
    const bool closely = keyword_.active && l.page == keyword_.page && l.column == keyword_.column && d > 0 && d < 0.05f;
    const std::string_view e = util::trim_end(t);
    const bool stop = !e.empty() && e.back() == '.';
    const std::string_view e1 = stop ? e.substr(0, e.size() - 1) : e;
    const bool semi = [&](std::string_view s) { return s.find(';') != std::string_view::npos; }(t);
    const bool comma = closely && !semi &&
                       (stop ? e1.find(';') == std::string_view::npos && terms_line(e1, ",") : terms_line(t, ","));
    const bool semi_stripped = stop && terms_line(e1, ";");
    const bool term = keyword_term_line(t);
    if (!(terms_line(t, ";") || semi_stripped || comma || term)) return false;
    keyword_next_ = !stop && (comma || term || ends_with_any(e, ";,"));
    keyword_ = {true, l.page, l.column, l.y};
    return true;
  }

  // Opens, keeps or closes the caption; true for a line that opens one.
  bool caption_state(Page& p, size_t i, std::string_view t) {
    const Line& l = p.lines[i];
    if (caption_start(t) && !article::continues_sentence(p.lines, i)) {
      p.caption_open = !label_only::re().test(t);
      p.caption_column = l.column;
      return true;
    }
    if (!(p.caption_open && p.caption_column == l.column)) {
      p.caption_open = false;
      return false;
    }
    if (!p.prev_top) return false;
    const float g = l.y - *p.prev_top;
    if (g > 1.5f * p.geo.pitch) {
      p.caption_open = false;
    } else if (g > 1.35f * p.geo.pitch && p.last_sentence_end && !cell_like(t)) {
      p.caption_open = false;
      if (debug_) diag::raw(fmt::format("  caption closed by a paragraph p{} t={:.3f}: {}", l.page, l.y, head70(t)));
    }
    return false;
  }

  bool reads_as_prose(std::string_view t, bool larger) const {
    return prose_words(t) && (!cell_like(t) || (larger && reads_as_sentence(t)));
  }

  // Whether the table of the line's column ends at this line.
  bool table_ends(Page& p, size_t i, std::string_view t) const {
    const Line& l = p.lines[i];
    const Slot& s = p.slot(l.column);
    const float dp = m_.pitch();
    const float w = l.x1 - l.x0;
    const float col_w = p.geo.width_of_column(l);
    const float gap_above = s.table_top ? l.y - *s.table_top : 1.0f;
    const Line* next = nullptr;
    for (const auto& n : p.lines)
      if (n.column == l.column && n.y > l.y + 0.002f) {
        next = &n;
        break;
      }
    bool resumes = false;
    if (next) {
      const bool next_prose = prose_words(next->text) &&
                              (!cell_like(next->text) || (next->h >= 0.95f * th_ && reads_as_sentence(next->text)));
      const float dn = next->y - l.y;
      resumes = next_prose && next->x1 - next->x0 >= 0.6f * p.geo.width_of_column(*next) && dn >= 0.75f * dp &&
                dn <= 1.6f * dp;
    }
    const bool body_size_in_table =
        ((l.column != 0 && !s.table_top) || s.crossed) && !p.geo.crosses(l) && l.h >= 0.9f * th_;
    const float mh = s.max_height();
    const bool larger = mh > 0 && mh < 0.92f * l.h && (mh < 0.85f * l.h || mh < 0.9f * th_) && l.h >= 0.95f * th_;
    const bool wider = std::ranges::all_of(s.widths, [&](float x) { return w > x + 0.12f; });
    resumes = resumes && reads_as_prose(t, larger) && w >= 0.6f * col_w && gap_above >= 0.75f * dp &&
              (body_size_in_table || larger || gap_above <= 1.6f * dp || wider);
    const bool heading_like = util::word_count(t) < 7 && capital_start(t) && !t.ends_with('.') && is_body_heading(t);
    return heading_like || resumes ||
           (open_sentence_ && (body_size_in_table || larger) && l.h >= 0.95f * th_ && prose_words(t) && !cell_like(t) &&
            w >= 0.6f * col_w);
  }

  // Updates the table columns; true for a line of the table.
  bool table_mode(Page& p, size_t i, std::string_view t, bool caption_line) {
    const Line& l = p.lines[i];
    const bool was_in = p.in_table(l.column);
    if (caption_line && table_caption_text(t)) {
      p.table_columns.clear();
      if (l.y < 0.15f) {
        for (const auto& o : p.lines)
          if (!p.in_table(o.column)) p.table_columns.push_back(o.column);
        std::ranges::sort(p.table_columns);
      } else {
        p.table_columns.push_back(l.column);
      }
      for (auto& s : p.slots) s.rows = 0;
      p.table_caption_column = l.column;
      p.table_caption_top = l.y;
    } else if (was_in && table_ends(p, i, t)) {
      p.leave_table(l.column);
    }
    const bool now_in = p.in_table(l.column);
    if (was_in || now_in) {
      Slot& s = p.slot(l.column);
      s.push(l.h, l.x1 - l.x0);
      s.table_top = l.y;
      s.crossed = p.geo.crosses(l);
      if (now_in && !caption_line) ++s.rows;
    }
    return now_in && (l.column == p.table_caption_column || l.y >= p.table_caption_top - 0.002f);
  }

  void decide(Page& p, size_t i, std::string_view t, bool table_line) {
    const Line& l = p.lines[i];
    Slot& s = p.slot(l.column);
    const bool label = in_.labels->label_at(l.page, p.lines, i, true);
    const bool boxed = p.geo.in_box(l);
    if (label || (boxed && l.h < 0.92f * th_)) out_.display_lines.push_back({l.page, l.y, l.x0});
    const char* kind = nullptr;
    if (p.caption_open || table_line || boxed)
      kind = p.caption_open ? "caption" : "table";
    else if (label)
      kind = "label";
    else if (!cell_like(t))
      return keep(p, l, t);
    else if (number_heavy_kept(p, l, t)) {
      out_.number_heavy_lines.push_back({l.page, l.y, l.x0});
      return keep(p, l, t);
    } else
      kind = "cell";
    const size_t words = util::word_count(t);
    if (std::string_view(kind) != "cell" || words >= 3) s.state = Close::none;
    s.had_line = true;
    keyword_next_ = false;
    if (debug_ && words >= 6)
      diag::raw(fmt::format("  dropped p{} t={:.3f} as {}: {}", l.page, l.y, kind, head70(t)));
  }

  // A cell-like line that still carries the column's sentence.
  bool number_heavy_kept(Page& p, const Line& l, std::string_view t) const {
    const Slot& s = p.slot(l.column);
    const bool sentence = reads_as_sentence(t);
    const bool short_end = util::word_count(t) < 4 && ends_with_any(t, ".);");
    if (s.state == Close::none) return open_sentence_ && !s.had_line && (sentence || short_end);
    const float pp = p.geo.pitch;
    const float dy = l.y - s.last_top;
    return (sentence || (s.state == Close::open && short_end)) && dy >= 0.6f * pp && dy <= 1.6f * pp &&
           l.x0 >= s.last_left - 0.04f && l.x0 <= s.last_left + 0.02f &&
           (l.x1 - l.x0 >= 0.6f * p.geo.width_of_column(l) || ends_with_any(t, ").;")) &&
           (s.state == Close::open || words_with_letters(t, 3) >= 3);
  }

  void keep(Page& p, const Line& l, std::string_view t) {
    Slot& s = p.slot(l.column);
    const bool closed = ends_sentence(t);
    s.last_top = l.y;
    s.last_left = l.x0;
    s.state = closed ? Close::closed : Close::open;
    s.had_line = true;
    open_sentence_ = !closed;
    join_line(out_.body, t);
    body_words_ += util::word_count(t);
    keyword_next_ = false;
  }

  void heading_path(Page& p, size_t i, std::string_view t, bool body, bool reference) {
    const Line& l = p.lines[i];
    Slot& s = p.slot(l.column);
    s.state = Close::none;
    const auto edges = prose_edges(p.lines, l.column);
    const bool placed = !edges || std::abs(l.x0 - edges->first) <= 0.05f ||
                        std::abs((l.x0 + l.x1) / 2 - (edges->first + edges->second) / 2) <= 0.03f;
    bool followed = false;
    for (size_t k = i + 1, seen = 0; k < p.lines.size() && seen < 2 && !followed; ++k) {
      const Line& n = p.lines[k];
      if (n.column != l.column) continue;
      ++seen;
      followed = (prose_words(n.text) && !cell_like(n.text)) || reads_as_sentence(n.text);
    }
    const float mh = s.max_height();
    const bool larger = mh > 0 && l.h > 1.05f * mh;
    bool closes = false;
    if (util::word_count(t) <= 10 && placed) {
      if (ends_with_any(t, ".:"))
        closes = false;
      else if (is_body_heading(t))
        closes = true;
      else if (cell_like(t))
        closes = false;
      else
        closes = s.rows != 0 && followed && larger;
    }
    if (p.in_table(l.column)) {
      if (debug_)
        diag::raw(fmt::format("  heading p{} t={:.3f} {}: placed {} rows {} larger {} closes {}", l.page, l.y,
                              util::debug_quoted(t), placed, s.rows, larger, closes));
      if (closes) p.leave_table(l.column);
    }
    if (body && !reference && before_stops(l) && !running(l) && !p.geo.in_box(l) && !p.in_table(l.column) &&
        stands_as_heading(t)) {
      out_.body += t;
      out_.body += ' ';
      body_words_ += util::word_count(t);
      open_sentence_ = false;
      s.had_line = true;
    }
    p.caption_open = false;
    keyword_next_ = false;
  }

  struct KeywordBlock {
    bool active = false;
    uint32_t page = 0;
    uint8_t column = 0;
    float top = 0;
  };

  const PassInput& in_;
  const BodyMeasures& m_;
  const float th_;
  const bool debug_;
  PassResult out_;
  size_t body_words_ = 0;
  std::optional<Boundary> end_;
  KeywordBlock keyword_;
  bool keyword_next_ = false;
  bool open_sentence_ = false;
};

}  // namespace

bool stands_as_heading(std::string_view text) {
  const std::string_view t = util::trim(text);
  for (std::string_view mark : {"\u2713", "\u2714", "\u2717", "\u2718", ",", ";"})
    if (t.find(mark) != std::string_view::npos) return false;
  const auto m = section_prefix().search(t);
  const std::string_view h = m ? t.substr(m->end()) : t;
  const size_t n = util::word_count(h);
  if (n < 1 || n > 12 || words_with_letters(h, 2) * 5 < n * 3) return false;
  return capital_start(util::trim_start(h));
}

void join_line(std::string& body, std::string_view line) {
  const std::string_view t = util::trim(line);
  if (body.size() >= 3 && body.ends_with("- ") && lower_start(t)) {
    const std::string_view before = std::string_view(body).substr(0, body.size() - 2);
    size_t at = util::floor_char_boundary(before, before.size() - 1);
    const char32_t c = util::next_char(before, at);
    const auto w = util::words(t);
    const std::string_view first = w.empty() ? std::string_view() : w[0];
    if (util::is_alphanumeric(c) && first != "or" && first != "to" && first != "and" && first != "nor")
      body.pop_back();
  }
  body += t;
  body += ' ';
}

PassResult line_pass(const PassInput& in) { return Pass(in).run(); }

}  // namespace vantorel::native::text
