/*
 * Finds the picture region under a given head on the early pages. artwork_under_head walks the
 * pages in order and skips any page numbered 5 or more or holding no runs. It turns each page's
 * runs into lines and stops at the first page with a line equal to the head, comparing trimmed
 * text and ignoring ASCII case. region_under then takes that page's text margins and the next
 * front head below as the crop's bounds.
 */
#include "native/article/artwork_under_head.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "article/front_matter.h"
#include "native/lines/lines.h"
#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::native::article {
namespace {

using lines::Line;

constexpr uint32_t kFrontPages = 5;  // pages below this number
constexpr float kTopMargin = 0.07f, kBottomMargin = 0.93f;
constexpr float kSidePad = 0.006f, kBelowHead = 0.004f, kAboveNext = 0.008f;
constexpr float kMinHeight = 0.08f;

std::optional<vantorel::article::CropPart> region_under(const std::vector<Line>& lines, const Line& head,
                                                        uint32_t page) {
  const float head_bottom = head.y + head.h;
  std::vector<float> next_tops, lefts, rights;
  for (const Line& l : lines) {
    // A front head bounds the region only if its top lies below the head's bottom. The left and
    // right edges come only from lines between the 0.07 and 0.93 margins, so running heads and
    // footers never widen the crop.
    if (l.y > head_bottom && vantorel::article::opens_with_front_head(l.text)) next_tops.push_back(l.y);
    if (l.y > kTopMargin && l.y + l.h < kBottomMargin) {
      lefts.push_back(l.x0);
      rights.push_back(l.x1);
    }
  }
  const auto next_top = util::nan_min(next_tops);
  const auto least_left = util::nan_min(lefts);
  const auto most_right = util::nan_max(rights);
  if (!next_top || !least_left || !most_right) return std::nullopt;
  const float left = std::max(*least_left - kSidePad, 0.0f);
  const float right = std::min(*most_right + kSidePad, 1.0f);
  const float top = head_bottom + kBelowHead;
  const float height = *next_top - kAboveNext - top;
  // The comparisons are negated so that a NaN height or edge also yields no region.
  if (!(height >= kMinHeight) || !(left < right)) return std::nullopt;
  const float width = right - left;
  return vantorel::article::CropPart{.page = page, .l = left, .t = top, .w = width, .h = height, .aspect = width / height};
}

}  // namespace

std::optional<vantorel::article::CropPart> artwork_under_head(const pages::Runs& pages, std::string_view head) {
  const std::string_view wanted = util::trim(head);
  for (const lines::PageRuns& p : pages) {
    if (p.page >= kFrontPages || !p.runs) continue;
    const std::vector<Line> lines = lines::lines_of_page(p.page, *p.runs);
    const auto at = std::ranges::find_if(lines, [&](const Line& l) { return util::equal_ascii_ci(util::trim(l.text), wanted); });
    // Only the first page that prints the head is tried; if no region fits there, later pages are
    // not searched.
    if (at != lines.end()) return region_under(lines, *at, p.page);
  }
  return std::nullopt;
}

}  // namespace vantorel::native::article
