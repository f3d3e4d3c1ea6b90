#include "pdf/runs.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "native/lines/lines.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/json.h"
#include "util/unicode.h"

namespace vantorel::pdf {

PageBox PageBox::normalised(double x0, double x1, double y0, double y1) {
  return {std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Stray characters a rectangle's text may hold beyond its placed characters, at each end.
constexpr size_t kMaxStray = 8;

// The unrotated page: W and H in points.
struct Frame {
  uint8_t rotation = 0;
  float W = 0, H = 0;
};

std::optional<Frame> frame_of(uint8_t rotation, float width, float height) {
  if (!(width > 0) || !(height > 0)) return std::nullopt;
  if (rotation > 3) rotation = 0;
  if (rotation % 2 == 1) std::swap(width, height);
  return Frame{rotation, width, height};
}

// --- geometry ---

bool proper(const PageBox& b) { return b.left < b.right && b.bottom < b.top; }
double box_width(const PageBox& b) { return b.right - b.left; }
double box_height(const PageBox& b) { return b.top - b.bottom; }
double centre_x(const PageBox& b) { return (b.left + b.right) / 2; }
double centre_y(const PageBox& b) { return (b.bottom + b.top) / 2; }
bool contains(const PageBox& b, double x, double y) {
  return b.left <= x && x <= b.right && b.bottom <= y && y <= b.top;
}
PageBox union_of(const PageBox& a, const PageBox& b) {
  return {std::min(a.left, b.left), std::max(a.right, b.right), std::min(a.bottom, b.bottom), std::max(a.top, b.top)};
}

float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// A page-space box as a run box: fractions of the displayed page, top-left origin.
TextRun to_run(const PageBox& b, const Frame& f) {
  const float x = clamp01(static_cast<float>(b.left / f.W));
  const float y = clamp01(static_cast<float>((f.H - b.top) / f.H));
  const float w = clamp01(static_cast<float>((b.right - b.left) / f.W));
  const float h = clamp01(static_cast<float>((b.top - b.bottom) / f.H));
  TextRun r;
  switch (f.rotation) {
    case 1:
      r.l = clamp01(1 - y - h), r.t = x, r.w = h, r.h = w;
      break;
    case 2:
      r.l = clamp01(1 - x - w), r.t = clamp01(1 - y - h), r.w = w, r.h = h;
      break;
    case 3:
      r.l = y, r.t = clamp01(1 - x - w), r.w = h, r.h = w;
      break;
    default:
      r.l = x, r.t = y, r.w = w, r.h = h;
  }
  return r;
}

// --- text ---

std::string compact(std::string_view s) {
  std::string out;
  util::for_each_char(s, [&](char32_t c, size_t a, size_t b) {
    if (!util::is_white_space(c)) out.append(s.substr(a, b - a));
  });
  return out;
}

// Two copies of the same text back to back ("abab").
bool is_doubling(std::string_view compact_text) {
  std::u32string c = util::to_u32(compact_text);
  if (c.size() < 2 || c.size() % 2 != 0) return false;
  return std::equal(c.begin(), c.begin() + c.size() / 2, c.begin() + c.size() / 2);
}

bool valid_scalar(uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

bool ends_with_space(std::string_view s) { return util::trim_end(s).size() != s.size(); }

void trim_start_of(std::string& s) { s = std::string(util::trim_start(s)); }
void trim_end_of(std::string& s) { s = std::string(util::trim_end(s)); }

// --- segments and their characters ---

struct Placed {
  char32_t c;
  PageBox box;
  bool space() const { return util::is_white_space(c); }
};

struct Segment {
  std::string_view text;
  PageBox box;
  bool has_text = false;  // not blank
  bool usable = false;    // has text and a proper box
  std::string compact;
  bool overlaid = false;
  std::vector<Placed> placed;

  size_t placed_letters() const {
    return static_cast<size_t>(std::count_if(placed.begin(), placed.end(), [](const Placed& p) { return !p.space(); }));
  }
};

std::vector<Segment> segments_of(const TextLayer& layer) {
  std::vector<Segment> out;
  out.reserve(layer.rects.size());
  for (const auto& r : layer.rects) {
    Segment s;
    s.text = r.text;
    s.box = r.box;
    s.has_text = !util::trim(r.text).empty();
    s.usable = s.has_text && proper(r.box);
    s.compact = compact(r.text);
    out.push_back(std::move(s));
  }
  return out;
}

// A segment is overlaid when a narrower segment with other text sits inside it. Candidates
// are sorted by centre height so that each segment looks only at centres within its height.
void mark_overlaid(std::vector<Segment>& segs) {
  struct Centre {
    double y;
    size_t k;
  };
  std::vector<Centre> centres;
  for (size_t k = 0; k < segs.size(); ++k)
    if (segs[k].has_text && !is_doubling(segs[k].compact)) centres.push_back({centre_y(segs[k].box), k});
  util::stable_sort_by_float(centres, [](const Centre& c) { return c.y; });

  for (size_t j = 0; j < segs.size(); ++j) {
    Segment& sj = segs[j];
    const double hj = box_height(sj.box);
    if (!(hj > 0)) continue;
    auto it = std::upper_bound(centres.begin(), centres.end(), sj.box.bottom,
                               [](double v, const Centre& c) { return util::total_less(v, c.y); });
    for (; it != centres.end() && it->y < sj.box.top; ++it) {
      const Segment& sk = segs[it->k];
      if (it->k == j || !(it->y > sj.box.bottom)) continue;
      const double cx = centre_x(sk.box);
      if (cx > sj.box.left + 0.2 * hj && cx < sj.box.right - 0.2 * hj && box_width(sk.box) < 0.9 * box_width(sj.box) &&
          sk.compact != sj.compact) {
        sj.overlaid = true;
        break;
      }
    }
  }
}

std::optional<size_t> segment_at(const std::vector<Segment>& segs, std::optional<size_t> prev, double x, double y) {
  if (prev) {
    if (contains(segs[*prev].box, x, y)) return prev;
    if (*prev + 1 < segs.size() && contains(segs[*prev + 1].box, x, y)) return *prev + 1;
  }
  for (size_t i = 0; i < segs.size(); ++i)
    if (contains(segs[i].box, x, y)) return i;
  return std::nullopt;
}

size_t narrowest_at(const std::vector<Segment>& segs, size_t taken, double x, double y) {
  size_t best = taken;
  for (size_t i = 0; i < segs.size(); ++i) {
    if (i == best || !contains(segs[i].box, x, y)) continue;
    const double wi = box_width(segs[i].box), wb = box_width(segs[best].box);
    if (util::total_less(wi, wb) || (i < best && !util::total_less(wb, wi))) best = i;
  }
  return best;
}

// Puts every character into the segment that holds its centre.
void place_chars(const std::vector<LayerChar>& chars, std::vector<Segment>& segs) {
  std::optional<size_t> prev;
  for (const auto& ch : chars) {
    if (!valid_scalar(ch.code)) continue;
    const auto c = static_cast<char32_t>(ch.code);
    if (util::is_white_space(c)) {
      if (prev && segs[*prev].overlaid) {
        Segment& s = segs[*prev];
        s.placed.push_back({U' ', s.placed.empty() ? s.box : s.placed.back().box});
      }
      continue;
    }
    const PageBox* centre = proper(ch.tight) ? &ch.tight : proper(ch.loose) ? &ch.loose : nullptr;
    if (!centre) {
      if (prev) segs[*prev].placed.push_back({c, segs[*prev].box});
      continue;
    }
    const PageBox& box = proper(ch.loose) ? ch.loose : ch.tight;
    const double x = centre_x(*centre), y = centre_y(*centre);
    auto taken = segment_at(segs, prev, x, y);
    if (!taken) continue;
    // Inside an overlaid segment the character belongs to the innermost segment.
    if (segs[*taken].overlaid) taken = narrowest_at(segs, *taken, x, y);
    segs[*taken].placed.push_back({c, box});
    prev = taken;
  }
}

// --- runs ---

struct Built {
  TextRun run;
  std::string raw;  // the text as cut to its placed characters
  bool cut_start = false, cut_end = false;
  float x0 = 0, x1 = 0;  // left and right of the placed characters, fractions of W
  bool jumbled = false;
  bool lone = false;
};

// A split segment's characters regrouped into runs by their gaps.
void rebuild_split(const Segment& s, const Frame& f, std::vector<Built>& out) {
  std::vector<double> gaps;
  for (size_t i = 1; i < s.placed.size(); ++i) {
    const Placed& a = s.placed[i - 1];
    const Placed& b = s.placed[i];
    if (!a.space() && !b.space() && b.box.left >= a.box.right - 1.0)
      gaps.push_back(std::max(b.box.left - a.box.right, 0.0));
  }
  util::sort_total(gaps);
  const double m = gaps.empty() ? 0.0 : 3 * gaps[gaps.size() / 2];

  struct Piece {
    std::string text;
    PageBox box;
  };
  std::vector<Piece> pieces;
  bool at_break = true;
  for (const Placed& p : s.placed) {
    if (p.space()) {
      at_break = true;
      continue;
    }
    bool joined = false;
    if (!at_break && !pieces.empty()) {
      Piece& last = pieces.back();
      const double h = std::max(box_height(last.box), box_height(p.box));
      const double gap = p.box.left - last.box.right;
      if (p.box.left >= last.box.right - 0.15 * h && gap < std::max(0.12 * h, std::min(m, 0.3 * h)) &&
          std::abs(p.box.top - last.box.top) < 0.5 * h) {
        util::append_utf8(last.text, p.c);
        last.box = union_of(last.box, p.box);
        joined = true;
      }
    }
    if (!joined) pieces.push_back({util::to_utf8(p.c), p.box});
    at_break = false;
  }
  for (auto& piece : pieces) {
    Built b;
    b.run = to_run(piece.box, f);
    b.run.text = piece.text;
    b.raw = std::move(piece.text);
    b.x0 = static_cast<float>(piece.box.left / f.W);
    b.x1 = static_cast<float>(piece.box.right / f.W);
    b.jumbled = true;
    out.push_back(std::move(b));
  }
}

// A run set over or against a split segment's characters.
bool jumbled_by(const Segment& s, const std::vector<const Segment*>& splits) {
  const PageBox& a = s.box;
  const double cx = centre_x(a), cy = centre_y(a), h = box_height(a);
  for (const Segment* k : splits) {
    const PageBox& b = k->box;
    if (!(b.bottom < cy && cy < b.top) || !(box_width(a) < box_width(b))) continue;
    if ((b.left < cx && cx < b.right) || std::abs(b.left - a.right) < 0.15 * h || std::abs(a.left - b.right) < 0.15 * h)
      return true;
  }
  return false;
}

// The segment's text without the stray characters (at most 8 at each end) that none of its
// placed characters account for.
std::string_view cut_text(std::string_view text, const std::vector<Placed>& placed) {
  struct At {
    char32_t c;
    size_t start, end;
  };
  std::vector<At> a;
  util::for_each_char(text, [&](char32_t c, size_t start, size_t end) {
    if (!util::is_white_space(c)) a.push_back({c, start, end});
  });
  std::vector<char32_t> b;
  for (const Placed& p : placed)
    if (!p.space()) b.push_back(p.c);
  if (b.empty() || b.size() > a.size()) return text;
  const size_t e = a.size() - b.size();
  for (size_t s = e > kMaxStray ? e - kMaxStray : 0; s <= std::min(e, kMaxStray); ++s) {
    if (!std::equal(b.begin(), b.end(), a.begin() + static_cast<ptrdiff_t>(s),
                    [](char32_t x, const At& y) { return x == y.c; }))
      continue;
    const size_t from = s == 0 ? 0 : a[s - 1].end;
    const size_t to = s + b.size() == a.size() ? text.size() : a[s + b.size()].start;
    return text.substr(from, to - from);
  }
  return text;
}

Built ordinary_run(const Segment& s, const std::vector<const Segment*>& splits, const Frame& f, bool doubled) {
  Built b;
  b.run = to_run(s.box, f);
  b.run.text = std::string(s.text);
  b.jumbled = jumbled_by(s, splits);
  if (doubled) {
    b.raw = b.run.text;
  } else {
    std::string_view cut = cut_text(s.text, s.placed);
    b.raw = std::string(cut);
    b.cut_start = !util::trim_start(s.text).starts_with(util::trim_start(cut));
    b.cut_end = !util::trim_end(s.text).ends_with(util::trim_end(cut));
  }
  auto first = std::find_if(s.placed.begin(), s.placed.end(), [](const Placed& p) { return !p.space(); });
  auto last = std::find_if(s.placed.rbegin(), s.placed.rend(), [](const Placed& p) { return !p.space(); });
  const double x0 = first == s.placed.end() ? s.box.left : first->box.left;
  const double x1 = first == s.placed.end() ? s.box.right : last->box.right;
  b.x0 = static_cast<float>(x0 / f.W);
  b.x1 = static_cast<float>(x1 / f.W);
  return b;
}

// --- end spaces ---

enum class Side { Left, Right };

// The gap (fraction of W) to the nearest run on the same line on one side; infinite when none.
float same_line_gap(const std::vector<Built>& runs, size_t i, Side side, float h_per_w) {
  const TextRun& a = runs[i].run;
  const float floor = -0.3f * a.h * h_per_w;
  float best = kInf;
  for (size_t k = 0; k < runs.size(); ++k) {
    const TextRun& b = runs[k].run;
    if (k == i || !(b.t < a.t + 0.75f * a.h && a.h > 0.55f * b.h && b.h > 0.55f * a.h && b.t + b.h > a.t + 0.25f * a.h))
      continue;
    const float gap = side == Side::Right ? runs[k].x0 - runs[i].x1 : runs[i].x0 - runs[k].x1;
    if (gap > floor && gap < best) best = gap;
  }
  return best;
}

void mark_lone_initials(std::vector<Built>& runs, float h_per_w) {
  for (size_t i = 0; i < runs.size(); ++i) {
    Built& r = runs[i];
    r.lone = r.cut_end && util::char_count(util::trim(r.raw)) == 1 &&
             std::isinf(same_line_gap(runs, i, Side::Left, h_per_w));
  }
}

// A run that follows a lone initial on its line, just right of it.
bool follows_lone_initial(const std::vector<Built>& runs, const Built& q, float e) {
  return std::any_of(runs.begin(), runs.end(), [&](const Built& k) {
    return k.lone && k.run.l < q.run.l && std::abs(q.x0 - k.x1) < e && k.run.t < q.run.t + 0.75f * q.run.h &&
           q.run.t + 0.25f * q.run.h < k.run.t + k.run.h;
  });
}

void apply_both(Built& r, void (*edit)(std::string&)) {
  edit(r.run.text);
  edit(r.raw);
}

// Evens out the spaces at the ends of runs cut from their rectangles or rebuilt from characters.
void fix_end_spaces(std::vector<Built>& runs, float h_per_w) {
  mark_lone_initials(runs, h_per_w);
  for (size_t i = 0; i < runs.size(); ++i) {
    Built& q = runs[i];
    const float e = 0.15f * q.run.h * h_per_w;
    if (q.jumbled) {
      const float right = same_line_gap(runs, i, Side::Right, h_per_w);
      const float left = same_line_gap(runs, i, Side::Left, h_per_w);
      apply_both(q, trim_end_of);
      if (std::isfinite(right) && right > e) apply_both(q, [](std::string& s) { s += ' '; });
      if (left < e) apply_both(q, trim_start_of);
      continue;
    }
    if (q.cut_start && same_line_gap(runs, i, Side::Left, h_per_w) < e && follows_lone_initial(runs, q, e))
      apply_both(q, trim_start_of);
    if (q.lone && ends_with_space(q.raw) && same_line_gap(runs, i, Side::Right, h_per_w) < e)
      apply_both(q, trim_end_of);
  }
}

// --- debug dump ---

std::optional<float> read_float(std::string_view s) {
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// RUNS_DEBUG="t0,t1,l0,l1": the window of runs to print.
std::optional<std::array<float, 4>> debug_window() {
  auto value = diag::env("RUNS_DEBUG");
  if (!value) return std::nullopt;
  std::vector<float> nums;
  std::string_view rest = *value;
  while (true) {
    const size_t comma = rest.find(',');
    if (auto v = read_float(rest.substr(0, comma))) nums.push_back(*v);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (nums.size() != 4) return std::nullopt;
  return std::array<float, 4>{nums[0], nums[1], nums[2], nums[3]};
}

void dump_runs(const std::vector<Built>& runs) {
  auto window = debug_window();
  if (!window) return;
  const auto [t0, t1, l0, l1] = *window;
  for (const Built& b : runs) {
    const TextRun& r = b.run;
    if (!(t0 <= r.t && r.t <= t1 && l0 <= r.l && r.l <= l1)) continue;
    diag::raw(fmt::format("run l={:.4f} r={:.4f} t={:.4f} h={:.4f} {} \u2192 {} jumbled={} cut=({}, {})", r.l,
                          r.l + r.w, r.t, r.h, util::dump(Json(r.text)), util::dump(Json(b.raw)), b.jumbled,
                          b.cut_start, b.cut_end));
  }
}

std::vector<TextRun> runs_from(std::vector<Segment>& segs, const std::vector<LayerChar>& chars, const Frame& f,
                               bool doubled) {
  if (!doubled) mark_overlaid(segs);
  place_chars(chars, segs);

  std::vector<const Segment*> splits;
  std::vector<bool> split(segs.size(), false);
  for (size_t i = 0; i < segs.size(); ++i) {
    split[i] = segs[i].overlaid && segs[i].placed_letters() < util::char_count(segs[i].compact);
    if (split[i]) splits.push_back(&segs[i]);
  }

  std::vector<Built> built;
  for (size_t i = 0; i < segs.size(); ++i) {
    if (split[i])
      rebuild_split(segs[i], f, built);
    else if (segs[i].usable)
      built.push_back(ordinary_run(segs[i], splits, f, doubled));
  }
  if (!doubled && f.rotation == 0) fix_end_spaces(built, f.H / f.W);
  dump_runs(built);

  std::vector<TextRun> out;
  out.reserve(built.size());
  for (Built& b : built) {
    if (!doubled) b.run.text = std::move(b.raw);
    out.push_back(std::move(b.run));
  }
  return out;
}

}  // namespace

std::vector<TextRun> runs_of_layer(const TextLayer& layer, uint8_t rotation, float width, float height, bool doubled) {
  auto frame = frame_of(rotation, width, height);
  if (!frame) return {};
  auto segs = segments_of(layer);
  return runs_from(segs, layer.chars, *frame, doubled);
}

std::vector<TextRun> runs_of_layer(const TextLayer& layer, uint8_t rotation, float width, float height) {
  auto frame = frame_of(rotation, width, height);
  if (!frame) return {};
  auto segs = segments_of(layer);
  std::vector<TextRun> probe;
  for (const Segment& s : segs) {
    if (!s.usable) continue;
    probe.push_back(to_run(s.box, *frame));
    probe.back().text = std::string(s.text);
  }
  const bool doubled = native::lines::undouble(probe).has_value();
  return runs_from(segs, layer.chars, *frame, doubled);
}

}  // namespace vantorel::pdf
