#include "pdf/render.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "util/png.h"

namespace vantorel::pdf {
namespace {

// A white page to draw on. Its pixels are ours and whitened by memset, which costs far
// less than a fill through the engine.
class Bitmap {
 public:
  Bitmap(const Api& api, PixelSize size) : api_(api) {
    const size_t stride = size_t{size.width} * 4;
    const size_t bytes = stride * size.height;
    pixels_.reset(new (std::nothrow) uint8_t[bytes]);
    if (!pixels_) return;
    std::memset(pixels_.get(), 0xFF, bytes);
    bmp_ = api.FPDFBitmap_CreateEx(static_cast<int>(size.width), static_cast<int>(size.height), kBitmapBgra,
                                   pixels_.get(), static_cast<int>(stride));
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap() {
    if (bmp_) api_.FPDFBitmap_Destroy(bmp_);
  }
  fpdf::Bmp handle() const { return bmp_; }

 private:
  const Api& api_;
  std::unique_ptr<uint8_t[]> pixels_;
  fpdf::Bmp bmp_ = nullptr;
};

// A float that is a whole number in [1, kMaxSide] as an integer; nothing otherwise.
std::optional<uint32_t> side(float v) {
  if (!(v >= 1.0f && v <= static_cast<float>(kMaxSide))) return std::nullopt;
  return static_cast<uint32_t>(v);
}

}  // namespace

Result<PixelSize> pixel_size(float scale, float width, float height) {
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
    return fail(fmt::format("page size {} x {} points is not usable", width, height));
  float w = std::round(scale * width);
  if (std::isnan(w) || w < 1) w = 1;
  // A page too large for the limits at this scale gets the largest width that fits them.
  const double fit = std::min({kMaxSide / static_cast<double>(width), kMaxSide / static_cast<double>(height),
                               std::sqrt(kMaxPixels / (static_cast<double>(width) * height))});
  if (w > fit * width) w = std::max(1.0f, static_cast<float>(std::floor(fit * width)));
  auto height_for = [&](float pixels_wide) { return std::round(height * pixels_wide / width); };
  float h = height_for(w);
  // Rounding the height up may still cross a limit by a pixel.
  while (w > 1 && (h > kMaxSide || static_cast<double>(w) * h > kMaxPixels)) h = height_for(--w);
  auto sw = side(w);
  auto sh = side(h);
  if (!sw || !sh) {
    return fail(fmt::format("a {} x {} pixel image is outside 1 to {} pixels a side", w, h, kMaxSide));
  }
  if (static_cast<uint64_t>(*sw) * *sh > kMaxPixels)
    return fail(fmt::format("a {} x {} pixel image is over {} pixels", *sw, *sh, kMaxPixels));
  return PixelSize{*sw, *sh};
}

Result<RenderedPage> render_png(const Document& doc, const Page& page, float scale, uint32_t label) {
  const Api& api = doc.api();
  auto size = pixel_size(scale, page.width(), page.height());
  if (!size) return fail(fmt::format("render page {}: {}", label, size.error()));
  const int w = static_cast<int>(size->width);
  const int h = static_cast<int>(size->height);

  Bitmap bitmap(api, *size);
  if (!bitmap.handle()) return fail(fmt::format("render page {}: the bitmap could not be created", label));
  api.FPDF_RenderPageBitmap(bitmap.handle(), page.handle(), 0, 0, w, h, 0, kRenderFlags);
  if (doc.form()) api.FPDF_FFLDraw(doc.form(), bitmap.handle(), page.handle(), 0, 0, w, h, 0, kRenderFlags);

  const auto* pixels = static_cast<const uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.handle()));
  const int stride = api.FPDFBitmap_GetStride(bitmap.handle());
  if (!pixels || stride < w * 4) return fail(fmt::format("render page {}: the bitmap has no pixels", label));
  auto png = util::png_encode_rgba(pixels, size->width, size->height, static_cast<size_t>(stride));
  if (!png) return fail(fmt::format("encode page {}: {}", label, png.error()));
  return RenderedPage{std::move(*png), size->width, size->height};
}

Result<RenderedPage> render_page(const Document& doc, uint16_t index, float scale) {
  const uint32_t label = index + 1u;
  auto page = Page::open(doc, index);
  if (!page) return fail(fmt::format("get page {}: {}", label, page.error()));
  return render_png(doc, *page, scale, label);
}

Result<Bytes> render_numbered(const Document& doc, uint32_t page, float scale) {
  const uint32_t index = page == 0 ? 0 : page - 1;
  if (index > 0xFFFF) return fail("page out of range");
  auto rendered = render_page(doc, static_cast<uint16_t>(index), scale);
  if (!rendered) return fail(rendered.error());
  return std::move(rendered->png);
}

}  // namespace vantorel::pdf
