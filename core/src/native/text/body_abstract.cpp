#include "native/text/body_abstract.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "native/text/text.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::native::text {
namespace {

// The lines on the abstract's page or the page after it, in page-lines order.
std::vector<const lines::Line*> near_abstract(std::span<const std::vector<lines::Line>> pages, uint32_t page) {
  std::vector<const lines::Line*> out;
  for (const auto& list : pages)
    for (const auto& l : list)
      if (l.page == page || l.page == page + 1) out.push_back(&l);
  return out;
}

bool abstract_heading_text(std::string_view text) {
  std::string_view t = util::trim(text);
  while (t.ends_with(':')) t.remove_suffix(1);
  return util::equal_ascii_ci(t, "abstract");
}

// Median line height and gap limit of the block's lines on the abstract's page. The
// heading may be the block's only line there: then there is no height to skip by.
struct BlockMeasures {
  std::optional<float> median_height;
  float gap_limit = 0.0225f;
};

BlockMeasures measures_of(const std::vector<const lines::Line*>& block, uint32_t page) {
  BlockMeasures m;
  std::vector<float> heights, gaps;
  for (size_t i = 1; i < block.size(); ++i) {
    if (block[i]->page == page) heights.push_back(block[i]->h);
    if (block[i]->page == page && block[i - 1]->page == page && block[i]->y - block[i - 1]->y > 0)
      gaps.push_back(block[i]->y - block[i - 1]->y);
  }
  m.median_height = util::upper_median(std::move(heights));
  if (auto g = util::upper_median(std::move(gaps))) m.gap_limit = 1.5f * *g;
  return m;
}

// A paragraph: lines of one column, broken where a gap is over 1.25 times the smaller of its
// neighbouring gaps.
struct Paragraph {
  std::vector<const lines::Line*> lines;
  float pitch = 0;  // median gap between its lines
};

std::vector<Paragraph> paragraphs_of(const std::vector<lines::Line>& page) {
  constexpr float kNone = std::numeric_limits<float>::infinity();
  const auto gap = [&](size_t i) {
    return i == 0 || i >= page.size() || page[i].column != page[i - 1].column || page[i].y <= page[i - 1].y
               ? kNone
               : page[i].y - page[i - 1].y;
  };
  std::vector<Paragraph> out;
  std::vector<float> gaps;
  const auto close = [&] {
    if (!out.empty()) out.back().pitch = util::upper_median(std::move(gaps)).value_or(0.0f);
    gaps.clear();
  };
  for (size_t i = 0; i < page.size(); ++i) {
    const float g = gap(i);
    if (g == kNone || g > 1.25f * std::min(gap(i - 1), gap(i + 1))) {
      close();
      out.push_back({});
    } else {
      gaps.push_back(g);
    }
    out.back().lines.push_back(&page[i]);
  }
  close();
  return out;
}

constexpr size_t kUnlabelledMinWords = 60;
constexpr size_t kUnlabelledMaxWords = 400;
constexpr size_t kBodyMinLines = 4;
constexpr float kWiderPitch = 1.05f;

std::string joined_text(const Paragraph& p) {
  std::string out;
  for (const auto* l : p.lines) {
    if (!out.empty()) out += '\n';
    out += l->text;
  }
  return out;
}

}  // namespace

std::optional<UnlabelledAbstract> unlabelled_abstract(std::span<const std::vector<lines::Line>> pages) {
  const auto first = std::ranges::find_if(pages, [](const auto& list) { return !list.empty(); });
  if (first == pages.end()) return std::nullopt;
  const auto paragraphs = paragraphs_of(*first);
  for (size_t i = 0; i + 1 < paragraphs.size(); ++i) {
    const Paragraph& a = paragraphs[i];
    const Paragraph& body = paragraphs[i + 1];
    if (a.lines.size() < 2 || body.lines.size() < kBodyMinLines || a.pitch < kWiderPitch * body.pitch) continue;
    if (body.lines.front()->y - a.lines.back()->y <= 1.5f * a.pitch) continue;
    std::string text = joined_text(a);
    const size_t words = util::word_count(text);
    const std::string_view end = util::trim_end(text);
    if (words < kUnlabelledMinWords || words > kUnlabelledMaxWords || end.empty() ||
        std::string_view(".?!").find(end.back()) == std::string_view::npos)
      continue;
    return UnlabelledAbstract{std::move(text), a.lines.front()->page};
  }
  return std::nullopt;
}

std::vector<const lines::Line*> side_column_block(std::span<const std::vector<lines::Line>> pages,
                                                  uint32_t abstract_page, std::span<const std::string> running_keys) {
  std::vector<const lines::Line*> candidates;
  for (const auto* l : near_abstract(pages, abstract_page))
    if (!std::ranges::binary_search(running_keys, letter_key(l->text))) candidates.push_back(l);
  const auto head = std::ranges::find_if(candidates, [&](const lines::Line* l) {
    return l->page == abstract_page && l->x0 > 0.2f && abstract_heading_text(l->text);
  });
  if (head == candidates.end() || (*head)->column == 0) return {};
  const lines::Line& h = **head;
  std::vector<const lines::Line*> block_candidates;
  for (auto it = head; it != candidates.end(); ++it) {
    const lines::Line* l = *it;
    if (l->page == abstract_page ? l->column == h.column : l->x0 >= h.x0 - 0.03f) block_candidates.push_back(l);
  }
  const BlockMeasures m = measures_of(block_candidates, abstract_page);
  std::vector<const lines::Line*> block;
  bool skipping = false;
  for (const lines::Line* l : block_candidates) {
    if (block.empty()) {
      block.push_back(l);
      continue;
    }
    const lines::Line& last = *block.back();
    if (l->page == abstract_page) {
      if (!skipping && l->y > last.y + m.gap_limit && m.median_height && l->h < 0.88f * *m.median_height)
        skipping = true;
      if (!skipping) block.push_back(l);
      continue;
    }
    if (last.page == l->page && l->y > last.y + 0.04f) break;
    block.push_back(l);
  }
  if (diag::enabled("TEXT_DEBUG"))
    for (const auto* l : block)
      diag::raw(fmt::format("  [column] p{} t={:.3f} {}", l->page, l->y, util::first_chars(l->text, 70)));
  return block;
}

std::optional<pages::PageTop> after_abstract(std::span<const std::vector<lines::Line>> pages,
                                             std::string_view abstract_key, uint32_t abstract_page) {
  if (abstract_key.size() < 20 || abstract_page == 0) return std::nullopt;
  const auto near = near_abstract(pages, abstract_page);
  std::vector<std::string> keys;
  keys.reserve(near.size());
  for (const auto* l : near) keys.push_back(alnum_key(l->text));
  for (size_t i = 0; near.size() >= 2 && i + 1 < near.size(); ++i) {
    if (near[i]->page != near[i + 1]->page) continue;
    const std::string pair = keys[i] + keys[i + 1];
    if (pair.size() >= 12 && abstract_key.ends_with(pair)) return pages::PageTop{near[i + 1]->page, near[i + 1]->y + 0.0001f};
  }
  for (size_t i = 0; i < near.size(); ++i)
    if (keys[i].size() >= 8 && abstract_key.ends_with(keys[i])) return pages::PageTop{near[i]->page, near[i]->y + 0.0001f};
  return std::nullopt;
}

std::optional<pages::PageTop> abstract_opening(std::span<const std::vector<lines::Line>> pages,
                                               std::string_view abstract_key, uint32_t abstract_page) {
  if (abstract_key.size() < 20 || abstract_page == 0) return std::nullopt;
  for (const auto& list : pages)
    for (const auto& l : list) {
      if (l.page != abstract_page) continue;
      const std::string key = alnum_key(l.text);
      if (key.size() >= 8 && abstract_key.starts_with(key)) return pages::PageTop{l.page, l.y};
    }
  return std::nullopt;
}

}  // namespace vantorel::native::text
