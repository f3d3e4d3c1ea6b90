#pragma once
// Small blocks of the reading view's front matter, orphan-caption pairing and mention
// numbers. Each is a pure function; positions index the list they were taken from.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "article/article.h"
#include "util/regex.h"

namespace vantorel::article {

// A caption line found in the page texts with no display item of its own.
struct OrphanCaption {
  std::string caption;
  uint32_t number = 0;
  uint32_t page = 0;
  bool is_table = false;
  bool is_supplementary = false;  // the number was printed with an S before it
};

// (table flag, number)
using ItemKey = std::pair<bool, uint32_t>;
// (table flag, supplementary flag, number)
using OrphanKey = std::tuple<bool, bool, uint32_t>;

// Front matter.

// The page's lines, each trimmed, its margin line number removed and trimmed again.
std::vector<std::string> front_page_lines(std::string_view text);
// The first n characters of the text's alnum key.
std::string leading_key(std::string_view text, size_t n);

namespace front_furniture {
// A whole line that is one web address, doi reference or www address.
const util::Regex& link_re();
}  // namespace front_furniture

// Orphan captions.

std::set<ItemKey> numbered_item_keys(std::span<const ArticleDisplayItem> items);
std::set<uint32_t> unnumbered_item_pages(std::span<const ArticleDisplayItem> items);
std::set<size_t> chosen_orphans(const std::map<OrphanKey, size_t>& chosen);
std::vector<OrphanCaption> keep_chosen_orphans(std::span<const OrphanCaption> orphans, const std::set<size_t>& chosen);
std::set<uint32_t> orphan_pages(std::span<const OrphanCaption> orphans);
std::vector<size_t> orphans_on_page(std::span<const OrphanCaption> orphans, uint32_t page);
std::vector<size_t> unnumbered_items_on_page(std::span<const ArticleDisplayItem> items, uint32_t page);
// The positions ordered by their items' tops, stable.
std::vector<size_t> items_by_top(std::span<const ArticleDisplayItem> items, std::span<const size_t> positions);
// The unnumbered items on the page before or after the caption's.
std::vector<size_t> unnumbered_items_next_page(std::span<const ArticleDisplayItem> items,
                                               const OrphanCaption& orphan);
// By kind, numbered before unnumbered, number, page; stable.
std::vector<ArticleDisplayItem> orphan_item_order(std::span<const ArticleDisplayItem> items);

// Mention numbers.

// lo, lo + 1, ..., hi; empty when lo > hi. The caller keeps the range short.
std::vector<uint32_t> range_numbers(uint32_t lo, uint32_t hi);
// Every one- or two-digit number of a mention group, left to right ("123" gives 12, 3).
std::vector<uint32_t> listed_numbers(std::string_view text);

}  // namespace vantorel::article
