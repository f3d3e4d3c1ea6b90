#include "article/front_matter.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "util/unicode.h"

namespace vantorel::article {
namespace {

constexpr std::array<std::string_view, 11> kFrontHeads = {
    "highlights",
    "key points",
    "lay summary",
    "graphical abstract",
    "one sentence summary",
    "significance statement",
    "plain language summary",
    "impact and implications",
    "open research statement",
    "data availability statement",
    "scientific significance statement",
};

constexpr std::array<std::string_view, 6> kStopHeads = {
    "abstract", "keywords", "key words", "background", "introduction", "1. introduction",
};

bool listed(std::span<const std::string_view> heads, std::string_view lower) {
  return std::ranges::find(heads, lower) != heads.end();
}

// A front head itself, not a stop head.
bool front_head_lower(std::string_view lower) { return listed(kFrontHeads, lower); }

bool front_or_stop_lower(std::string_view lower) { return front_head_lower(lower) || listed(kStopHeads, lower); }

}  // namespace

bool is_front_head(std::string_view text) { return front_or_stop_lower(util::to_lower(util::trim(text))); }

bool is_artwork_head(std::string_view text) { return util::equal_ascii_ci(util::trim(text), "graphical abstract"); }

bool opens_with_front_head(std::string_view text) {
  const std::string lower = util::to_lower(util::trim(text));
  if (front_or_stop_lower(lower)) return true;
  return std::ranges::any_of(kFrontHeads, [&](std::string_view head) {
    return lower.size() > head.size() + 1 && lower.starts_with(head) && lower[head.size()] == ' ' &&
           is_front_head(std::string_view(lower).substr(head.size() + 1));
  });
}

}  // namespace vantorel::article
