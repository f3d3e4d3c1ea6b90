#include "tables/table_read.h"

#include <algorithm>

#include "tables/table_crop.h"
#include "tables/table_crop_words.h"
#include "util/unicode.h"

namespace vantorel::table_read {
namespace {

constexpr const char* kOcrModel = "glm-ocr:q8_0";
constexpr const char* kPrompt = "Table Recognition:";
constexpr float kScale = 25.0f / 9.0f;  // 200 dots per inch
constexpr uint32_t kGap = 16;           // white pixel rows between two pieces
constexpr uint32_t kReplyLimit = 8192;
constexpr uint32_t kLeastContext = 16384;

bool wanted(const article::ArticleDisplayItem& d) {
  return d.kind == "table" && d.number != 0 && d.rotate == 0 && !d.absent && !d.typeset && d.w > 0 && d.h > 0;
}

// The item's own box, then its pieces overleaf; nothing unless every one of them can be
// drawn and has runs (an empty list counts).
std::optional<std::vector<Piece>> pieces_of(const article::ArticleDisplayItem& item, const pdf::PageRender& render,
                                            const table_llm::PageWordRuns& words, const pages::Runs& runs) {
  if (!render) return std::nullopt;
  std::vector<article::CropPart> parts{{item.page, item.l, item.t, item.w, item.h, item.aspect}};
  parts.insert(parts.end(), item.continued.begin(), item.continued.end());
  std::vector<Piece> out;
  for (const auto& p : parts) {
    auto image = render(p.page, kScale);
    if (!image) return std::nullopt;
    auto found = words(runs, p.page);
    if (!found) return std::nullopt;
    out.push_back({std::move(*image), std::move(*found), {p.l, p.t, p.l + p.w, p.t + p.h}});
  }
  return out;
}

// The piece's words whose centre lies in its box (edges included), moved from page
// fractions to the stitched image, `down` pixels from its top, in units of its width.
void add_words(const Piece& piece, const table_locate::Crop& crop, uint32_t down, float width,
               std::vector<table_locate::Word>& out) {
  const auto W = static_cast<float>(crop.page_width), H = static_cast<float>(crop.page_height);
  const auto left = static_cast<float>(crop.left), top = static_cast<float>(crop.top);
  const auto offset = static_cast<float>(down);
  const auto x = [&](float v) { return (v * W - left) / width; };
  const auto y = [&](float v) { return (v * H - top + offset) / width; };
  const auto& b = piece.box;
  for (const auto& r : piece.runs) {
    auto w = table_locate::word_of(r);
    if (!w) continue;
    const float cx = r.l + r.w * 0.5f, cy = r.t + r.h * 0.5f;
    if (!(b.x0 <= cx && cx <= b.x1 && b.y0 <= cy && cy <= b.y1)) continue;
    out.push_back({std::move(w->text), x(w->x0), x(w->x1), y(w->y0), y(w->y1)});
  }
}

using Key = std::vector<std::string>;

// Folded and lower-cased cell texts; superscripts, spans and indents do not count.
Key row_key(const std::vector<table_llm::Cell>& row) {
  Key key;
  for (const auto& cell : row) {
    std::string folded;
    for (const auto& s : cell.segs) util::for_each_char(s.text, [&](char32_t c, size_t, size_t) { folded += fold(c); });
    std::string lower;
    util::for_each_char(folded, [&](char32_t c, size_t, size_t) { lower += util::lower_char(c); });
    key.push_back(std::move(lower));
  }
  return key;
}

}  // namespace

void apply(const llm::VlmConfig& cfg, std::vector<article::ArticleDisplayItem>& items, const pdf::PageRender& render,
           const table_llm::PageWordRuns& words, const pages::Runs& runs, analysis::Observer& observer) {
  if (!llm::model_present(cfg.url, kOcrModel) || items.empty()) return;
  for (auto& item : items) {
    if (!wanted(item)) continue;
    const auto pieces = pieces_of(item, render, words, runs);
    if (!pieces) continue;  // read whole or not at all
    auto table = read_parts(cfg, *pieces);
    if (!table) continue;
    observer.table(item.number, &*table);
    item.typeset = std::move(*table);
  }
}

Reading read_parts(const llm::VlmConfig& cfg, const std::vector<Piece>& pieces) {
  const auto stitched = stitch(pieces);
  if (!stitched) return std::unexpected(Problems{"no crop"});
  const auto grid = read(cfg, stitched->png);
  if (!grid) return std::unexpected(Problems{"no reading"});
  auto table = typeset(*grid, stitched->words);
  if (table && pieces.size() > 1) drop_repeated_heading(*table);
  return table;
}

std::optional<Stitched> stitch(const std::vector<Piece>& pieces) {
  if (pieces.empty()) return std::nullopt;
  std::vector<table_locate::Crop> crops;
  uint32_t width = 0, height = kGap * static_cast<uint32_t>(pieces.size() - 1);
  for (const auto& p : pieces) {
    auto c = table_locate::crop(p.image, p.box);
    if (!c) return std::nullopt;
    width = std::max(width, c->image.width);
    height += c->image.height;
    crops.push_back(std::move(*c));
  }
  std::vector<uint8_t> canvas(size_t{width} * height * 4, 255);
  Stitched out;
  uint32_t down = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    table_locate::paste(canvas, width, crops[k].image, down);
    add_words(pieces[k], crops[k], down, static_cast<float>(width), out.words);
    down += crops[k].image.height + kGap;
  }
  auto png = util::png_encode_rgba(canvas.data(), width, height, size_t{width} * 4);
  if (!png) return std::nullopt;
  out.png = std::move(*png);
  return out;
}

std::optional<Grid> read(const llm::VlmConfig& cfg, const pdf::Bytes& png) {
  llm::VlmConfig ocr = cfg;
  ocr.model = kOcrModel;
  ocr.num_ctx = std::max(cfg.num_ctx, kLeastContext);
  ocr.temperature = 0.0f;
  const auto reply = llm::vision_text(ocr, png, kPrompt, kReplyLimit);
  if (!reply) return std::nullopt;
  return parse_html(*reply);
}

void drop_repeated_heading(table_llm::TypesetTable& table) {
  const size_t h = table.header_rows;
  auto& rows = table.rows;
  if (h == 0 || h >= rows.size()) return;
  std::vector<Key> keys;
  keys.reserve(rows.size());
  for (const auto& r : rows) keys.push_back(row_key(r));
  // Rows are kept or skipped in one pass: after a removed block the test goes on right
  // behind it, so every repeat goes wherever it stands.
  size_t kept = h;
  for (size_t p = h; p < rows.size();) {
    if (p + h <= rows.size() && std::equal(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(h),
                                           keys.begin() + static_cast<std::ptrdiff_t>(p))) {
      p += h;
      continue;
    }
    if (kept != p) rows[kept] = std::move(rows[p]);
    ++kept;
    ++p;
  }
  rows.resize(kept);
}

}  // namespace vantorel::table_read
