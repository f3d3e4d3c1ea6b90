// The intake entry points on fixture PDFs: counts, texts, renders and the streaming rasteriser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "env_var.h"
#include "fixtures.h"
#include "mini_pdf.h"
#include "pdf/intake.h"
#include "pdf/open_document.h"
#include "pdf/render.h"
#include "util/png.h"
#include "util/unicode.h"

namespace pdf = vantorel::pdf;
namespace util = vantorel::util;
using vantorel::test::EnvVar;
using vantorel::test::fixture_bytes;
using vantorel::test::text_pages_pdf;

namespace {

const pdf::Bytes& bytes_of(const std::string& name) {
  static std::map<std::string, pdf::Bytes> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, fixture_bytes(name)).first;
  return it->second;
}

util::RgbaImage decoded(const pdf::Bytes& png) {
  auto image = util::png_decode_rgba(png);
  EXPECT_TRUE(image) << image.error();
  return image ? *image : util::RgbaImage{};
}

const uint8_t* pixel(const util::RgbaImage& im, double fx, double fy) {
  const auto x = static_cast<size_t>(fx * (im.width - 1));
  const auto y = static_cast<size_t>(fy * (im.height - 1));
  return &im.pixels[(y * im.width + x) * 4];
}

// Share of pixels darker than mid-grey in a box of fractions of the image.
double dark_share(const util::RgbaImage& im, double x0, double y0, double x1, double y1) {
  size_t dark = 0, all = 0;
  for (auto y = static_cast<size_t>(y0 * im.height); y < static_cast<size_t>(y1 * im.height); ++y)
    for (auto x = static_cast<size_t>(x0 * im.width); x < static_cast<size_t>(x1 * im.width); ++x, ++all)
      dark += im.pixels[(y * im.width + x) * 4] < 128;
  return all ? static_cast<double>(dark) / static_cast<double>(all) : 0;
}

const pdf::Bytes kGarbage = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'D', 'F', '\n'};

}  // namespace

TEST(pdf_intake, PageCounts) {
  struct Case {
    const char* file;
    uint16_t pages;
  } cases[] = {{"intake-article.pdf", 2}, {"intake-75pages.pdf", 75}, {"intake-rotated.pdf", 3},
               {"intake-empty.pdf", 0},   {"intake-drawing.pdf", 1},  {"intake-form.pdf", 1}};
  for (const auto& c : cases) {
    auto n = pdf::page_count(bytes_of(c.file));
    ASSERT_TRUE(n) << c.file << ": " << n.error();
    EXPECT_EQ(*n, c.pages) << c.file;
  }
}

TEST(pdf_intake, BadInputGivesTheLoadError) {
  struct Case {
    const char* what;
    pdf::Bytes bytes;
    const char* why;
  } cases[] = {{"garbage", kGarbage, "not in PDF format"},
               {"no bytes", {}, "not in PDF format"},
               {"truncated", bytes_of("intake-truncated.pdf"), "not in PDF format"},
               {"encrypted", bytes_of("intake-encrypted.pdf"), "password"}};
  for (const auto& c : cases) {
    auto n = pdf::page_count(c.bytes);
    ASSERT_FALSE(n) << c.what;
    EXPECT_TRUE(n.error().starts_with("load PDF bytes failed: ")) << n.error();
    EXPECT_NE(n.error().find(c.why), std::string::npos) << n.error();
    auto texts = pdf::extract_texts(c.bytes, 60);
    ASSERT_FALSE(texts) << c.what;
    EXPECT_EQ(texts.error(), n.error());
    auto png = pdf::render_page_png(c.bytes, 1, 1.0f);
    ASSERT_FALSE(png) << c.what;
    EXPECT_TRUE(png.error().starts_with("load pdf: ")) << png.error();
    int calls = 0;
    auto images = pdf::rasterize_bytes_streaming(c.bytes, 60, 1.0f, [&](const pdf::PageImage&, uint32_t) { ++calls; });
    ASSERT_FALSE(images) << c.what;
    EXPECT_EQ(images.error(), n.error());
    EXPECT_EQ(calls, 0);
  }
}

TEST(pdf_intake, TextsOfEveryPageUpToTheLimit) {
  auto texts = pdf::extract_texts(bytes_of("intake-article.pdf"), 60);
  ASSERT_TRUE(texts) << texts.error();
  ASSERT_EQ(texts->size(), 2u);
  EXPECT_NE((*texts)[0].find("Introduction"), std::string::npos);
  EXPECT_NE((*texts)[1].find("Discussion"), std::string::npos);
  // The line-end hyphen reaches the settling as its marker (U+FFFE would not be settled).
  EXPECT_NE((*texts)[0].find("classification was done"), std::string::npos);
  EXPECT_EQ((*texts)[0].find("\xEF\xBF\xBE"), std::string::npos);

  auto many = pdf::extract_texts(bytes_of("intake-75pages.pdf"), 60);
  ASSERT_TRUE(many) << many.error();
  ASSERT_EQ(many->size(), 60u);
  EXPECT_NE(many->front().find("Line 1 of"), std::string::npos);
  EXPECT_NE(many->back().find("Line 60 of"), std::string::npos);

  auto none = pdf::extract_texts(bytes_of("intake-empty.pdf"), 60);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
  auto limited = pdf::extract_texts(bytes_of("intake-article.pdf"), 0);
  ASSERT_TRUE(limited);
  EXPECT_TRUE(limited->empty());
}

// Character positions are in unrotated page space: a quarter-turned page keeps its text.
TEST(pdf_intake, RotatedPagesKeepTheirText) {
  auto texts = pdf::extract_texts(bytes_of("intake-rotated.pdf"), 60);
  ASSERT_TRUE(texts) << texts.error();
  ASSERT_EQ(texts->size(), 3u);
  EXPECT_NE((*texts)[0].find("Upright page"), std::string::npos);
  EXPECT_NE((*texts)[1].find("Quarter turn page"), std::string::npos);
  EXPECT_NE((*texts)[2].find("Half turn page"), std::string::npos);
  EXPECT_TRUE(pdf::extract_texts(bytes_of("intake-drawing.pdf"), 60).value().at(0).empty());
}

TEST(pdf_intake, RenderSizesFollowThePage) {
  struct Case {
    const char* file;
    uint32_t page;
    float scale;
    uint32_t width, height;
  } cases[] = {
      {"intake-article.pdf", 1, 1.5f, 893, 1263},   // A4: 595.28 x 841.89 points
      {"intake-landscape.pdf", 1, 1.0f, 595, 419},  // landscape stays landscape
      {"intake-rotated.pdf", 2, 1.0f, 595, 419},    // /Rotate 90 shows the page turned
      {"intake-rotated.pdf", 3, 1.0f, 420, 596},    // the height follows the rounded width
      {"intake-article.pdf", 1, 0.0001f, 1, 1},     // the width never drops below 1
  };
  for (const auto& c : cases) {
    auto png = pdf::render_page_png(bytes_of(c.file), c.page, c.scale);
    ASSERT_TRUE(png) << c.file << " " << c.page << ": " << png.error();
    auto im = decoded(*png);
    EXPECT_EQ(im.width, c.width) << c.file << " " << c.page;
    EXPECT_EQ(im.height, c.height) << c.file << " " << c.page;
  }
}

TEST(pdf_intake, PageZeroIsThePageOneAndPagesBeyondFail) {
  const auto& bytes = bytes_of("intake-article.pdf");
  auto zero = pdf::render_page_png(bytes, 0, 0.5f);
  auto one = pdf::render_page_png(bytes, 1, 0.5f);
  auto two = pdf::render_page_png(bytes, 2, 0.5f);
  ASSERT_TRUE(zero && one && two);
  EXPECT_EQ(*zero, *one);
  EXPECT_NE(*one, *two);

  auto beyond = pdf::render_page_png(bytes, 3, 0.5f);
  ASSERT_FALSE(beyond);
  EXPECT_TRUE(beyond.error().starts_with("get page 3: ")) << beyond.error();
  auto far = pdf::render_page_png(bytes, 70000, 0.5f);
  ASSERT_FALSE(far);
  EXPECT_EQ(far.error(), "page out of range");
}

// A scale from the front end may be anything: without a usable one the image is 1 pixel
// wide (scales too large for the limits are in the size table below).
TEST(pdf_intake, UnusableScalesGiveTheSmallestImage) {
  const auto& bytes = bytes_of("intake-article.pdf");
  for (float scale : {NAN, -2.0f}) {  // no number, or below 1 pixel: a 1-pixel-wide image
    auto png = pdf::render_page_png(bytes, 1, scale);
    ASSERT_TRUE(png) << scale << ": " << png.error();
    EXPECT_EQ(decoded(*png).width, 1u);
  }
}

TEST(pdf_intake, PixelSizeBounds) {
  struct Case {
    float scale, width, height;
    uint32_t w, h;  // 0: refused
  } cases[] = {
      {1.5f, 595.276f, 841.89f, 893, 1263},
      {1.0f, 100.5f, 50.0f, 101, 50},         // halves round away from zero
      {16.0f, 1024.0f, 100.0f, 16384, 1600},  // the largest side allowed
      {16.0f, 1025.0f, 100.0f, 16384, 1598},  // too wide: the largest scale that fits
      {1.5f, 14400.0f, 14400.0f, 14142, 14142},  // the largest legal page, under the pixel cap
      {1.5f, 0.5f, 14400.0f, 0, 0},           // no scale fits: 28,800 pixels high at 1 wide
      {14.1f, 1000.0f, 1000.0f, 14100, 14100},
      {14.1f, 1000.0f, 1000.1f, 14100, 14101},
      {0.001f, 100.0f, 140.0f, 1, 1},   // 1 pixel wide at least
      {0.001f, 300.0f, 100.0f, 0, 0},   // ... but then less than 1 high
      {14.5f, 1000.0f, 1000.0f, 14142, 14142},  // 210 megapixels asked: scaled down under the cap
      {1e6f, 595.276f, 841.89f, 11584, 16383},  // a scale out of reach, or none at all
      {INFINITY, 595.276f, 841.89f, 11584, 16383},
      {1.0f, 0.0f, 100.0f, 0, 0},
      {1.0f, NAN, 100.0f, 0, 0},
      {1.0f, 100.0f, INFINITY, 0, 0},
      {1.0f, 100.0f, -5.0f, 0, 0},
  };
  for (const auto& c : cases) {
    auto size = pdf::pixel_size(c.scale, c.width, c.height);
    if (c.w == 0) {
      EXPECT_FALSE(size) << c.scale << " " << c.width << " " << c.height;
      continue;
    }
    ASSERT_TRUE(size) << size.error();
    EXPECT_EQ(size->width, c.w);
    EXPECT_EQ(size->height, c.h);
  }
}

TEST(pdf_intake, RendersOnWhiteWithDrawingsAndFormFields) {
  auto drawing = decoded(pdf::render_page_png(bytes_of("intake-drawing.pdf"), 1, 1.0f).value());
  const uint8_t* corner = pixel(drawing, 0.99, 0.99);
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[1], 255);
  EXPECT_EQ(corner[2], 255);
  EXPECT_EQ(corner[3], 255);
  EXPECT_GT(dark_share(drawing, 0.05, 0.05, 0.95, 0.95), 0.05);

  // The field's value is drawn by the form layer, not by the page content.
  auto form = decoded(pdf::render_page_png(bytes_of("intake-form.pdf"), 1, 1.0f).value());
  EXPECT_GT(dark_share(form, 0.2, 0.09, 0.45, 0.13), 0.02);
}

TEST(pdf_intake, RasteriserStreamsTheFirstPagesInOrder) {
  std::vector<uint32_t> seen;
  std::vector<uint32_t> totals;
  std::vector<pdf::Bytes> sunk;
  auto images = pdf::rasterize_bytes_streaming(bytes_of("intake-75pages.pdf"), 60, 0.5f,
                                               [&](const pdf::PageImage& im, uint32_t total) {
                                                 seen.push_back(im.page);
                                                 totals.push_back(total);
                                                 sunk.push_back(im.png);
                                               });
  ASSERT_TRUE(images) << images.error();
  ASSERT_EQ(images->size(), 60u);
  ASSERT_EQ(seen.size(), 60u);
  for (uint32_t i = 0; i < 60; ++i) {
    EXPECT_EQ(seen[i], i + 1);
    EXPECT_EQ(totals[i], 60u);
    const auto& im = (*images)[i];
    EXPECT_EQ(im.page, i + 1);
    EXPECT_EQ(im.png, sunk[i]);
    EXPECT_EQ(im.width, 142u);  // round(0.5 x 283.46)
    EXPECT_EQ(im.height, 199u);
    ASSERT_EQ(im.runs.size(), 1u) << i;
    EXPECT_EQ(im.runs[0].text, "Line " + std::to_string(i + 1) + " of seventy-five.");
    EXPECT_NE(im.text.find(im.runs[0].text), std::string::npos);
  }
}

TEST(pdf_intake, RasteriserOnEmptyAndUnrenderableDocuments) {
  int calls = 0;
  auto count = [&](const pdf::PageImage&, uint32_t) { ++calls; };
  auto empty = pdf::rasterize_bytes_streaming(bytes_of("intake-empty.pdf"), 60, 1.0f, count);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->empty());
  // With no page that can be rendered, the call ends with the first page's error.
  auto flat = pdf::rasterize_bytes_streaming(text_pages_pdf({{"0 0 0.00001 792", "Flat"}}), 60, 1.0f, count);
  ASSERT_FALSE(flat);
  EXPECT_TRUE(flat.error().starts_with("render page 1: a 1 x ")) << flat.error();
  EXPECT_EQ(calls, 0);
}

// A page that cannot be rendered costs that page alone, and the log says which; a page
// larger than the pixel limits at this scale is drawn at the largest scale within them.
TEST(pdf_intake, RasteriserLeavesOutOnlyTheUnreadablePage) {
  const auto doc = text_pages_pdf({{"0 0 612 792", "First page"},
                                   {"0 0 0.00001 792", "Second page"},  // no image fits its shape
                                   {"0 0 14400 800", "Third page"},  // the widest legal page
                                   {"0 0 612 792", "Fourth page"}});
  std::vector<uint32_t> sunk;
  testing::internal::CaptureStderr();
  auto images = pdf::rasterize_bytes_streaming(doc, 60, 1.5f, [&](const pdf::PageImage& im, uint32_t total) {
    sunk.push_back(im.page);
    EXPECT_EQ(total, 4u);
  });
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(images) << images.error();
  std::vector<uint32_t> pages;
  std::vector<std::string> texts;
  for (const auto& im : *images) {
    pages.push_back(im.page);
    texts.emplace_back(util::trim(im.text));
  }
  EXPECT_EQ(pages, (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(sunk, pages);
  EXPECT_EQ(texts, (std::vector<std::string>{"First page", "Third page", "Fourth page"}));
  EXPECT_EQ((*images)[1].width, pdf::kMaxSide);
  EXPECT_EQ((*images)[1].height, 910u);
  EXPECT_TRUE(err.starts_with("[pdf] page 2 left out: render page 2: a 1 x ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(pdf_intake, RasteriserRunsAreDisplayedPageFractions) {
  auto images = pdf::rasterize_bytes_streaming(bytes_of("intake-rotated.pdf"), 60, 0.5f, nullptr);
  ASSERT_TRUE(images) << images.error();
  ASSERT_EQ(images->size(), 3u);
  for (const auto& im : *images) ASSERT_EQ(im.runs.size(), 1u) << im.page;
  // The text sits at the top left of the unturned page: a quarter turn clockwise takes it to
  // the top right, a half turn to the bottom right.
  const auto& up = (*images)[0].runs[0];
  const auto& quarter = (*images)[1].runs[0];
  const auto& half = (*images)[2].runs[0];
  EXPECT_LT(up.l, 0.2f);
  EXPECT_LT(up.t, 0.2f);
  EXPECT_GT(up.w, up.h);
  EXPECT_GT(quarter.l, 0.8f);
  EXPECT_LT(quarter.t, 0.2f);
  EXPECT_GT(quarter.h, quarter.w);
  EXPECT_GT(half.l + half.w, 0.8f);
  EXPECT_GT(half.t, 0.8f);
  for (const auto& im : *images)
    for (const auto& r : im.runs)
      for (float v : {r.l, r.t, r.w, r.h}) EXPECT_TRUE(v >= 0 && v <= 1) << r.text;
}

TEST(pdf_intake, ArticleRunsCarryTheTextLayer) {
  auto images = pdf::rasterize_bytes_streaming(bytes_of("intake-article.pdf"), 60, 0.5f, nullptr);
  ASSERT_TRUE(images) << images.error();
  ASSERT_EQ(images->size(), 2u);
  std::string joined;
  for (const auto& r : (*images)[0].runs) {
    EXPECT_FALSE(util::trim(r.text).empty());
    joined += r.text + "|";
  }
  EXPECT_NE(joined.find("Efficient office workflows in field studies"), std::string::npos) << joined;
  EXPECT_NE(joined.find("classifica\x02|"), std::string::npos) << joined;
  EXPECT_EQ((*images)[0].runs.size(), 16u);  // one per line, the page number included
}

TEST(pdf_intake, ConcurrentCallsTakeTurns) {
  std::vector<std::jthread> threads;
  std::atomic<int> ok = 0;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 5; ++k) ok += pdf::page_count(bytes_of("intake-article.pdf")).value_or(0) == 2;
    });
  threads.clear();
  EXPECT_EQ(ok, 20);
}

// A document kept open between calls leaves the engine to other threads meanwhile, and their
// bindings ending does not tear the engine down under it.
TEST(pdf_intake, OpenDocumentSharesTheEngineBetweenCalls) {
  const auto& bytes = bytes_of("intake-article.pdf");
  auto doc = pdf::OpenDocument::open(bytes);
  ASSERT_TRUE(doc) << doc.error();
  auto before = doc->render_page(2, 0.5f);
  ASSERT_TRUE(before) << before.error();
  std::jthread other([&] { EXPECT_EQ(pdf::page_count(bytes).value_or(0), 2); });
  other.join();
  EXPECT_EQ(pdf::render_page_png(bytes, 2, 0.5f).value_or(pdf::Bytes{}), *before);
  auto after = doc->render_page(2, 0.5f);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(*after, *before);
  EXPECT_EQ(doc->texts(1).size(), 1u);
}

// The sink runs on the rasteriser's own thread outside the PDF lock: calling back into PDF
// code neither hangs nor is refused.
TEST(pdf_intake, SinkMayCallBackIntoPdfCode) {
  std::string inner;
  auto images =
      pdf::rasterize_bytes_streaming(bytes_of("intake-article.pdf"), 1, 0.5f, [&](const pdf::PageImage&, uint32_t) {
        auto n = pdf::page_count(bytes_of("intake-article.pdf"));
        inner = n ? "bound" : n.error();
      });
  ASSERT_TRUE(images) << images.error();
  EXPECT_EQ(inner, "bound");
  EXPECT_TRUE(pdf::page_count(bytes_of("intake-article.pdf")));  // and the lock was released
}

TEST(pdf_intake, BindingFolderAndItsFailure) {
  const auto& bytes = bytes_of("intake-article.pdf");
  {
    EnvVar dir("VANTOREL_PDFIUM_DIR", VT_PDFIUM_DEV_DIR);
    EXPECT_TRUE(pdf::page_count(bytes));
  }
  auto empty_dir = std::filesystem::temp_directory_path() / "vt-no-pdfium";
  std::filesystem::create_directories(empty_dir);
  EnvVar dir("VANTOREL_PDFIUM_DIR", empty_dir.string());
  auto n = pdf::page_count(bytes);
  ASSERT_FALSE(n);
  // The text of the second attempt: the bare name through the system's search.
  EXPECT_EQ(n.error().rfind("pdfium bind failed: libpdfium.so: ", 0), 0u) << n.error();
  auto png = pdf::render_page_png(bytes, 1, 1.0f);
  EXPECT_EQ(png.error(), n.error());
}
