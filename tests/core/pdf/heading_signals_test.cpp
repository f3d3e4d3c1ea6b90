// The heading signals and ORCID links read through the engine: the outline fixture, and small
// hand-written PDFs for what a typesetter does not make on purpose.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "env_var.h"
#include "fixtures.h"
#include "mini_pdf.h"
#include "pdf/intake.h"
#include "pdf/signals.h"

namespace pdf = vantorel::pdf;
using vantorel::test::EnvVar;
using vantorel::test::fixture_bytes;
using vantorel::test::mini_pdf;
using vantorel::test::pdf_stream;

namespace {

const pdf::HeadingSignals& outline_signals() {
  static const pdf::HeadingSignals signals = pdf::heading_signals(fixture_bytes("outline.pdf"));
  return signals;
}

// A catalog, a page tree of `pages` (object numbers) and the objects that follow them.
std::vector<std::string> document(const std::string& catalog_extra, const std::vector<int>& pages) {
  std::string kids;
  for (int p : pages) kids += fmt::format("{} 0 R ", p);
  return {"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>",
          fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size())};
}

std::string page(const std::string& extra) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] " + extra + " >>";
}

}  // namespace

TEST(heading_signals_outline, PagesDepthsAndUntitledParents) {
  // "Level eight" lies at depth 7 and is not read; the untitled bookmark gives no entry, its
  // children do; a bookmark with a web link and no destination has page 0.
  const std::vector<pdf::OutlineEntry> want = {
      {"1 Introduction", 1, 0},    {"1.1 Background", 1, 1}, {"2 Methods", 2, 0},   {"2.1 Level two", 3, 1},
      {"2.1.1 Level three", 4, 2}, {"Level four", 5, 3},     {"Level five", 6, 4},  {"Level six", 7, 5},
      {"Level seven", 8, 6},       {"Appendix A", 10, 1},    {"Appendix B", 11, 1}, {"Data availability", 0, 0},
      {"References", 12, 0},
  };
  EXPECT_EQ(outline_signals().outline, want);
  EXPECT_TRUE(pdf::heading_signals(fixture_bytes("intake-article.pdf")).outline.empty());
}

TEST(heading_signals_outline, LoopsAndLongOutlinesEnd) {
  // Object 5's sibling loops back to it through an untitled bookmark, and its child is its own sibling.
  auto looped = document("/Outlines 4 0 R", {3});
  looped.push_back(page(""));
  looped.push_back("<< /Type /Outlines /First 5 0 R /Last 6 0 R >>");
  looped.push_back("<< /Title (First  \t title) /Parent 4 0 R /Next 6 0 R /First 7 0 R /Dest [3 0 R /Fit] >>");
  looped.push_back("<< /Title () /Parent 4 0 R /Next 5 0 R /First 7 0 R >>");
  looped.push_back("<< /Title (Child) /Parent 5 0 R /Next 7 0 R >>");
  EXPECT_EQ(pdf::heading_signals(mini_pdf(looped)).outline,
            (std::vector<pdf::OutlineEntry>{{"First title", 1, 0}, {"Child", 0, 1}}));

  auto long_outline = document("/Outlines 4 0 R", {3});
  long_outline.push_back(page(""));
  long_outline.push_back("<< /Type /Outlines /First 5 0 R >>");
  const int n = 600;
  for (int i = 0; i < n; ++i) {
    std::string next = i + 1 < n ? fmt::format("/Next {} 0 R", 6 + i) : "";
    long_outline.push_back(fmt::format("<< /Title (Entry {}) /Parent 4 0 R {} >>", i, next));
  }
  const auto outline = pdf::heading_signals(mini_pdf(long_outline)).outline;
  ASSERT_EQ(outline.size(), 512u);
  EXPECT_EQ(outline.back().title, "Entry 511");
}

TEST(heading_signals_bold, BoldLinesAndLineFontsOfTheFixture) {
  const auto& s = outline_signals();
  const std::vector<std::pair<uint32_t, std::string>> want = {
      {1, "Bookmarks, bold headings and artwork in one document"},
      {1, "1 Introduction"},
      {1, "1.1 Background"},
      {2, "2 Methods"},
      {3, "2.1 Level two"},
      {4, "2.1.1 Level three"},
      {5, "Level four"},
      {6, "Level five"},
      {7, "Level six"},
      {8, "Level seven"},
      {9, "Level eight"},
      {10, "Appendix A"},
      {11, "Appendix B"},
      {12, "References"},
      {13, "Author information"},
  };
  EXPECT_EQ(s.bold_lines, want);

  std::map<std::string, pdf::LineFont> by_text;
  uint32_t last_page = 0;
  for (const auto& [page, font] : s.line_fonts) {
    EXPECT_GE(page, last_page);
    last_page = page;
    EXPECT_FALSE(font.text.empty());
    by_text.emplace(font.text, font);
  }
  EXPECT_EQ(last_page, 13u);
  const auto& heading = by_text.at("1 Introduction");
  EXPECT_EQ(heading.font, "Times-Bold");
  EXPECT_FLOAT_EQ(heading.size, 14.3f);
  EXPECT_TRUE(heading.bold);
  EXPECT_FLOAT_EQ(by_text.at("1.1 Background").size, 12.0f);
  const auto& small = by_text.at("Author identifiers are listed at the ORCID registry.");
  EXPECT_EQ(small.font, "Times-Roman");
  EXPECT_FLOAT_EQ(small.size, 10.0f);
  EXPECT_FALSE(small.bold);
}

TEST(heading_signals_bold, ScanStopsAfterAPageWithMoreThan300AndSizesAreEffective) {
  // Page 1 holds `first` one-word bold lines at 2 pt, 2.5 pt apart; page 2 one bold line set at
  // 5 pt in a text matrix that scales it by 3 vertically.
  auto pages = [](int first) {
    auto objects = document("", {3, 5});
    std::string lines;
    for (int i = 0; i < first; ++i) lines += fmt::format("BT /F1 2 Tf 10 {} Td (Bold) Tj ET\n", 790 - 2.5 * i);
    const std::string font = "/Resources << /Font << /F1 7 0 R >> >>";
    objects.push_back(page(font + " /Contents 4 0 R"));
    objects.push_back(pdf_stream(lines));
    objects.push_back(page(font + " /Contents 6 0 R"));
    objects.push_back(pdf_stream("BT /F1 5 Tf 2 0 0 3 50 400 Tm (Scaled) Tj ET"));
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    return pdf::heading_signals(mini_pdf(objects));
  };
  const auto over = pages(301);
  ASSERT_EQ(over.bold_lines.size(), 301u);
  EXPECT_EQ(over.bold_lines.back(), (std::pair<uint32_t, std::string>{1, "Bold"}));
  // The line fonts read on.
  ASSERT_FALSE(over.line_fonts.empty());
  const auto& [page, scaled] = over.line_fonts.back();
  EXPECT_EQ(page, 2u);
  EXPECT_EQ(scaled.text, "Scaled");
  EXPECT_EQ(scaled.font, "Helvetica-Bold");
  EXPECT_FLOAT_EQ(scaled.size, 15.0f);
  EXPECT_TRUE(scaled.bold);

  const auto at = pages(300);
  ASSERT_EQ(at.bold_lines.size(), 301u);
  EXPECT_EQ(at.bold_lines.back(), (std::pair<uint32_t, std::string>{2, "Scaled"}));
}

TEST(heading_signals_artwork, FigurePagesGetRegionsAndAHairlineNone) {
  std::map<uint32_t, pdf::Artwork> art;
  for (const auto& [page, a] : outline_signals().artwork) art.emplace(page, a);
  ASSERT_EQ(art.size(), 4u);  // the pages of text only have no record
  // Page 2: a framed TikZ drawing and a circle beside it.
  EXPECT_EQ(art.at(2).paths, 5u);
  ASSERT_EQ(art.at(2).regions.size(), 2u);
  EXPECT_LT(art.at(2).regions[0].top, art.at(2).regions[1].top);
  EXPECT_EQ(art.at(2).image_area, 0.0f);
  // Page 3: the embedded PNG, 6 cm wide.
  EXPECT_EQ(art.at(3).paths, 0u);
  EXPECT_NEAR(art.at(3).image_area, 0.0816f, 0.001f);
  ASSERT_EQ(art.at(3).regions.size(), 1u);
  EXPECT_NEAR(art.at(3).regions[0].width(), 6 / 21.0f, 0.002f);
  // Page 4: one hairline rule.
  EXPECT_EQ(art.at(4).paths, 1u);
  EXPECT_TRUE(art.at(4).regions.empty());
  // Page 5 is shown turned a quarter: the box at the unrotated bottom left is at the top left.
  EXPECT_EQ(art.at(5).paths, 1u);
  ASSERT_EQ(art.at(5).regions.size(), 1u);
  const auto& box = art.at(5).regions[0];
  EXPECT_LT(box.left, 0.1f);
  EXPECT_LT(box.top, 0.15f);
  EXPECT_GT(box.height(), box.width());  // 4 cm along the unrotated width, now upright
}

TEST(heading_signals_artwork, UnreadableInputGivesEmptyLists) {
  const pdf::Bytes garbage = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'D', 'F'};
  for (const auto& bytes : {garbage, pdf::Bytes{}}) {
    const auto s = pdf::heading_signals(bytes);
    EXPECT_TRUE(s.outline.empty() && s.bold_lines.empty() && s.line_fonts.empty() && s.artwork.empty());
    EXPECT_TRUE(pdf::orcid_links(bytes, 12).empty());
  }
}

TEST(orcid_links, FirstTwelvePagesNormalised) {
  const auto bytes = fixture_bytes("outline.pdf");
  const auto links = pdf::orcid_links(bytes, 12);
  // The registry's bare address carries no iD; page 13 lies beyond the limit.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].orcid, "0000-0000-1000-003X");
  EXPECT_EQ(links[1].orcid, "0000-0002-1825-0097");
  for (const auto& l : links) {
    EXPECT_EQ(l.page, 1u);
    EXPECT_GT(l.l, 0.1f);
    EXPECT_NEAR(l.t, 0.113f, 0.01f);  // the byline's line below the title
    EXPECT_GT(l.w, 0.1f);
    EXPECT_NEAR(l.h, 0.0135f, 0.005f);
  }
  EXPECT_LT(links[0].l, links[1].l);
  const auto all = pdf::orcid_links(bytes, 13);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].orcid, "0000-0000-1000-011X");
  EXPECT_EQ(all[2].page, 13u);
  EXPECT_TRUE(pdf::orcid_links(bytes, 0).empty());
}

TEST(orcid_links, WebLinksToTheRegistryOnlyAndTheirRectanglesAsWritten) {
  auto objects = document("", {3});
  objects.push_back(page("/Rotate 90 /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R]"));
  auto link = [](const char* rect, const std::string& action) {
    return fmt::format("<< /Type /Annot /Subtype /Link /Rect [{}] /A {} >>", rect, action);
  };
  auto uri = [](const char* u) { return fmt::format("<< /S /URI /URI ({}) >>", u); };
  objects.push_back(link("100 700 200 712", uri("https://ORCID.org/0000-0002-1825-009x")));
  objects.push_back(link("100 600 200 612", uri("https://example.org/0000-0002-1825-0097")));  // not the registry
  objects.push_back(link("100 500 200 512", uri("https://orcid.org/my-profile")));             // no iD
  objects.push_back(link("100 400 200 412", "<< /S /GoTo /D [3 0 R /Fit] >>"));                // not a web link
  objects.push_back(link("300 812 200 800", uri("orcid.org/0000-0001-5109-3700")));            // above, corners swapped
  const auto links = pdf::orcid_links(mini_pdf(objects), 12);
  ASSERT_EQ(links.size(), 2u);
  // The page is shown 800 wide and 600 high; the rectangle is divided by that as it stands.
  EXPECT_EQ(links[0].orcid, "0000-0002-1825-009X");
  EXPECT_FLOAT_EQ(links[0].l, 100 / 800.0f);
  EXPECT_FLOAT_EQ(links[0].t, 1 - 712 / 600.0f);
  EXPECT_FLOAT_EQ(links[0].w, 100 / 800.0f);
  EXPECT_FLOAT_EQ(links[0].h, 12 / 600.0f);
  EXPECT_EQ(links[1].orcid, "0000-0001-5109-3700");
  EXPECT_FLOAT_EQ(links[1].l, 200 / 800.0f);
  EXPECT_FLOAT_EQ(links[1].t, 1 - 812 / 600.0f);
  EXPECT_FLOAT_EQ(links[1].h, 12 / 600.0f);
}

TEST(heading_signals_binding, AnEngineWithoutAFunctionFailsByName) {
  // Any other shared library stands in for an engine that lacks the functions we call.
  void* symbol = dlsym(RTLD_DEFAULT, "zlibVersion");
  Dl_info info{};
  if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) GTEST_SKIP() << "no zlib to stand in";
  const auto dir = std::filesystem::temp_directory_path() / "vt-pdfium-lacking";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(info.dli_fname, dir / "libpdfium.so", std::filesystem::copy_options::overwrite_existing);
  EnvVar env("VANTOREL_PDFIUM_DIR", dir.string());
  auto n = pdf::page_count(fixture_bytes("outline.pdf"));
  ASSERT_FALSE(n);
  EXPECT_TRUE(n.error().starts_with("pdfium bind failed: ")) << n.error();
  EXPECT_NE(n.error().find("undefined symbol: FPDF_"), std::string::npos) << n.error();
  EXPECT_TRUE(pdf::heading_signals(fixture_bytes("outline.pdf")).outline.empty());
}
