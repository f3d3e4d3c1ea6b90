#pragma once
// The end pages of a submission after its reference list: legend lists, plate pages
// (one caption with its artwork), artwork-only pages and submission-system attachment
// pages. Each reader examines only `first_page` and later pages and builds the page
// lines itself (without column assignment); nothing here fails.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../article/article.h"  // the core record, not native/article/article.h
#include "native/pages.h"
#include "pdf/signals.h"

namespace vantorel::native::plates {

// One display found on an end page.
struct Plate {
  std::string kind;   // "figure" or "table"
  std::string label;  // "Figure 3", "Table 2"
  std::string caption;
  uint32_t number = 0;
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;
  bool plate_page = false;  // a plate page; false for an entry of a legend list
  vantorel::article::DisplayPlacement placement = vantorel::article::DisplayPlacement::unmentioned;
};

// A page that holds a display's artwork without a caption.
struct ArtworkPage {
  uint32_t page = 0;
  std::optional<uint32_t> number;  // from a label on the page
  std::optional<char32_t> panel;   // lower case
  float top = 0.04f;               // where the artwork area begins
};

// Whether the text mentions the display of that kind ("figure" or "table") and number.
using MentionTest = std::function<bool(std::string_view kind, uint32_t number)>;
using ArtworkList = std::vector<std::pair<uint32_t, pdf::Artwork>>;

std::vector<Plate> find(const pages::Runs& pages, uint32_t first_page, const MentionTest& mentioned);
std::vector<ArtworkPage> artwork_pages(const pages::Runs& pages, uint32_t first_page, const ArtworkList& artwork);
std::vector<ArtworkPage> attachment_pages(const pages::Runs& pages, uint32_t first_page);

// The text without a margin line number before its first letter.
std::string unnumbered(std::string_view text);
// Page furniture, page numbers and download stamps.
bool is_furniture(std::string_view text);
// A submission system's download stamp ("Click here to access/download", "(PDF only)").
bool is_attachment_stamp(std::string_view text);

}  // namespace vantorel::native::plates
