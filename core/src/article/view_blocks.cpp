/*
 * Pure helpers for the reading view. One group turns a front page into cleaned lines and short
 * keys. A second group answers the set and position questions asked while pairing orphan captions
 * with unnumbered display items. A third expands mention number ranges and lists. Every returned
 * position indexes the span that was passed in, so callers must index that same span. An item
 * whose number is 0 counts as unnumbered throughout.
 */
#include "article/view_blocks.h"

#include <algorithm>

#include "native/text/text.h"
#include "util/floats.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::article {
namespace {

// Number 0 marks an item printed without a number; every orphan-pairing helper below uses this one
// test.
bool unnumbered(const ArticleDisplayItem& d) { return d.number == 0; }

// Returns the ascending indexes of the items the predicate keeps, rather than copies, so callers
// can map them back to their own span.
template <class T, class Keep>
std::vector<size_t> positions_where(std::span<const T> items, Keep keep) {
  std::vector<size_t> out;
  for (size_t i = 0; i < items.size(); ++i)
    if (keep(items[i])) out.push_back(i);
  return out;
}

// The npos from find_first_not_of is clamped to size, because substr past the end would throw;
// "12Abstract" gives "Abstract" and "123" gives an empty view.
std::string_view without_leading_digits(std::string_view s) {
  return s.substr(std::min(s.find_first_not_of("0123456789"), s.size()));
}

}  // namespace

std::vector<std::string> front_page_lines(std::string_view text) {
  std::vector<std::string> out;
  // A trailing newline ends the loop without adding an empty last line, while "a\n\nb" yields
  // three lines with an empty middle one.
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Dropping a final CR makes CRLF text give the same lines as LF text.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The first trim lets an indented margin number be reached and the second removes the gap
    // behind it, so " 12  Results" gives "Results"; a line that merely starts with digits loses
    // them too.
    out.emplace_back(util::trim(without_leading_digits(util::trim(line))));
  }
  return out;
}

std::string leading_key(std::string_view text, size_t n) {
  return std::string(util::first_chars(native::text::alnum_key(text), n));
}

namespace front_furniture {
const util::Regex& link_re() {
  // Built once on first call and shared; the anchors and the \S+ tail mean a link inside a
  // sentence, or followed by more words, does not match.
  static const util::Regex re(R"((?i)^(?:https?://|doi:\s*|www\.)\S+$)");
  return re;
}
}  // namespace front_furniture

// Keys pair the table flag with the number, so Figure 2 and Table 2 stay distinct; every kind
// other than "table" falls on the figure side, and duplicates collapse.
std::set<ItemKey> numbered_item_keys(std::span<const ArticleDisplayItem> items) {
  std::set<ItemKey> out;
  for (const ArticleDisplayItem& d : items)
    if (!unnumbered(d)) out.emplace(d.kind == "table", d.number);
  return out;
}

std::set<uint32_t> unnumbered_item_pages(std::span<const ArticleDisplayItem> items) {
  std::set<uint32_t> out;
  for (const ArticleDisplayItem& d : items)
    if (unnumbered(d)) out.insert(d.page);
  return out;
}

// Returns the orphan positions stored as the map's values; two keys that point at one position
// yield it once.
std::set<size_t> chosen_orphans(const std::map<OrphanKey, size_t>& chosen) {
  std::set<size_t> out;
  for (const auto& [key, position] : chosen) out.insert(position);
  return out;
}

// Keeps the chosen orphans in their original order, whatever order the set was built in; set
// entries past the span's end are simply never reached.
std::vector<OrphanCaption> keep_chosen_orphans(std::span<const OrphanCaption> orphans, const std::set<size_t>& chosen) {
  std::vector<OrphanCaption> out;
  for (size_t i = 0; i < orphans.size(); ++i)
    if (chosen.contains(i)) out.push_back(orphans[i]);
  return out;
}

std::set<uint32_t> orphan_pages(std::span<const OrphanCaption> orphans) {
  std::set<uint32_t> out;
  for (const OrphanCaption& o : orphans) out.insert(o.page);
  return out;
}

std::vector<size_t> orphans_on_page(std::span<const OrphanCaption> orphans, uint32_t page) {
  return positions_where(orphans, [&](const OrphanCaption& o) { return o.page == page; });
}

std::vector<size_t> unnumbered_items_on_page(std::span<const ArticleDisplayItem> items, uint32_t page) {
  return positions_where(items, [&](const ArticleDisplayItem& d) { return unnumbered(d) && d.page == page; });
}

std::vector<size_t> items_by_top(std::span<const ArticleDisplayItem> items, std::span<const size_t> positions) {
  std::vector<size_t> out(positions.begin(), positions.end());
  // Sorts the copy by each item's t, with ties keeping the given order; every position must be a
  // valid index into items.
  util::stable_sort_by_float(out, [&](size_t i) { return items[i].t; });
  return out;
}

std::vector<size_t> unnumbered_items_next_page(std::span<const ArticleDisplayItem> items,
                                               const OrphanCaption& orphan) {
  return positions_where(items, [&](const ArticleDisplayItem& d) {
    // The distance is taken as max minus min so the unsigned subtraction cannot wrap; a caption on
    // page 4 matches items on pages 3 and 5 but not on page 4.
    return unnumbered(d) && std::max(d.page, orphan.page) - std::min(d.page, orphan.page) == 1;
  });
}

std::vector<ArticleDisplayItem> orphan_item_order(std::span<const ArticleDisplayItem> items) {
  std::vector<ArticleDisplayItem> out(items.begin(), items.end());
  std::ranges::stable_sort(out, {}, [](const ArticleDisplayItem& d) {
    // The tuple compares the kind text first, then false before true, so numbered items precede
    // unnumbered ones, then number, then page.
    return std::make_tuple(std::string_view(d.kind), unnumbered(d), d.number, d.page);
  });
  return out;
}

std::vector<uint32_t> range_numbers(uint32_t lo, uint32_t hi) {
  std::vector<uint32_t> out;
  // The counter is 64-bit so that hi equal to UINT32_MAX still ends the loop; a 32-bit counter
  // would wrap to 0 and never stop.
  for (uint64_t n = lo; n <= hi; ++n) out.push_back(static_cast<uint32_t>(n));
  return out;
}

std::vector<uint32_t> listed_numbers(std::string_view text) {
  // Each match takes at most two digits, so longer runs split left to right; pieces parse_u32
  // rejects are dropped.
  static const util::Regex re(R"(\d{1,2})");
  std::vector<uint32_t> out;
  for (const util::Match& m : re.find_all(text))
    if (auto n = util::parse_u32(m.str(text))) out.push_back(*n);
  return out;
}

}  // namespace vantorel::article
