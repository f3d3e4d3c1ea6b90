/*
 * Reads figure and table references out of page texts in two ways: prose mentions such as "Figs.
 * 2–4" or "Tables II and IV" become (kind, number) pairs, and label lines such as "Figure 3.
 * Growth" become captions that unnumbered display items adopt. In link_orphans, labels an item
 * already owns are discarded and one is kept per kind, supplementary flag and number. The rest are
 * paired with untaken unnumbered items, first on their own page and then beside it. Adopter
 * records positions, so removal comes after every adoption.
 */
#include "article/display_mentions.h"

#include <algorithm>
#include <map>

#include "article/view_blocks.h"
#include "pdf/soft_hyphen.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::article {
namespace {

// Label numbers above 60 and Roman table numbers above 30 are ignored; a range such as "3–25"
// (span 22, above 19) is not expanded but handed to listed_numbers.
constexpr uint32_t kMaxLabelNumber = 60, kMaxRomanTable = 30, kMaxRangeSpan = 19;
constexpr size_t kCaptionChars = 300, kTitleChars = 280, kMinTitleChars = 12;

// Any word of three or more letters starting "tab" ("Tab", "Tables") is a table; everything else
// the patterns admit is a figure.
bool names_table(std::string_view word) {
  const std::string lower = util::to_lower(word);
  return lower.size() > 2 && lower.starts_with("tab");
}

// A single range such as "3a to 5b" with first ≤ last goes to range_numbers(3, 5); descending
// pairs and comma lists fall through to listed_numbers.
std::vector<uint32_t> mention_numbers(std::string_view list) {
  static const util::Regex range(R"(^\s*(\d{1,2})[a-z]?\s*(?:–|—|-|to)\s*(\d{1,2})[a-z]?\s*$)");
  if (const auto m = range.search(list)) {
    const auto first = util::parse_u32(m->str(list, 1)), last = util::parse_u32(m->str(list, 2));
    if (first && last && *first <= *last && *last - *first <= kMaxRangeSpan) return range_numbers(*first, *last);
  }
  return listed_numbers(list);
}

// Only capital numerals are read, so "Tables II and IV" adds tables 2 and 4.
void insert_roman_tables(std::string_view text, MentionSet& out) {
  static const util::Regex table(R"(\b[Tt](?:ABLE|able)[Ss]?\s+([IVX]{1,5}\b(?:\s*(?:,|and|&)\s*[IVX]{1,5}\b)*))");
  static const util::Regex numeral(R"(\b[IVX]{1,5}\b)");
  for (const util::Match& m : table.find_all(text)) {
    const std::string_view list = m.str(text, 1);
    for (const util::Match& n : numeral.find_all(list))
      if (const auto v = roman_value(n.str(list)); v && *v >= 1 && *v <= kMaxRomanTable) out.emplace("table", *v);
  }
}

const util::Regex& label_line_re() {
  static const util::Regex re(R"((?i)^(fig(?:ure)?|tab(?:le)?)\.?\s+(s\s*)?(\d+))");
  return re;
}

bool label_rest_ok(std::string_view rest) {
  if (rest.empty()) return true;
  size_t at = 0;
  const char32_t c = util::next_char(rest, at);
  return std::u32string_view(U"-.:\u2013\u2014|").contains(c) || (c >= 'A' && c <= 'Z') ||
         (c >= 0xC0 && util::is_uppercase(c));
}

std::optional<OrphanCaption> label_line(std::string_view line, std::optional<std::string_view> next, uint32_t page) {
  std::string_view s = util::trim(line);
  // Leading digits are stripped so a line number glued to the label ("12Figure 3") still matches.
  s.remove_prefix(std::min(s.find_first_not_of("0123456789"), s.size()));
  s = util::trim_start(s);
  const auto m = label_line_re().search(s);
  if (!m) return std::nullopt;
  const auto number = util::parse_u32(m->str(s, 3));
  if (!number || *number < 1 || *number > kMaxLabelNumber) return std::nullopt;
  std::string_view rest = s.substr(m->end());
  rest.remove_prefix(std::min(rest.find_first_not_of(":."), rest.size()));
  rest = util::trim(rest);
  // The text after the number must be empty or open with punctuation or a capital, which rejects
  // prose like "Figure 3 shows".
  if (!label_rest_ok(rest)) return std::nullopt;
  std::string caption(util::first_chars(s, kCaptionChars));
  // A bare label borrows the next line as title: "Table 2" followed by "Sample sizes by site"
  // gives "Table 2. Sample sizes by site".
  if (rest.empty() && next) {
    const std::string_view title = util::trim(*next);
    if (util::char_count(title) >= kMinTitleChars && !label_line_re().test(title))
      caption += ". " + std::string(util::first_chars(title, kTitleChars));
  }
  return OrphanCaption{.caption = std::move(caption), .number = *number, .page = page,
                       .is_table = names_table(m->str(s, 1)), .is_supplementary = m->has(2)};
}

std::vector<OrphanCaption> label_lines(const pages::Texts& texts) {
  std::vector<OrphanCaption> out;
  for (const pages::Text& t : texts) {
    const std::vector<std::string_view> lines = util::lines(t.text);
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto next = i + 1 < lines.size() ? std::optional(lines[i + 1]) : std::nullopt;
      if (auto l = label_line(lines[i], next, t.page)) out.push_back(std::move(*l));
    }
  }
  return out;
}

// One label line per key, the first unless a later one stands on a page with an orphan.
std::vector<OrphanCaption> one_per_key(std::span<const OrphanCaption> labels, const std::set<uint32_t>& orphan_pages) {
  std::map<OrphanKey, size_t> chosen;
  for (size_t i = 0; i < labels.size(); ++i) {
    const OrphanCaption& l = labels[i];
    // The first index per key stays unless a later duplicate lies on a page with an unnumbered
    // item and the current choice does not.
    const auto [at, fresh] = chosen.try_emplace({l.is_table, l.is_supplementary, l.number}, i);
    if (!fresh && orphan_pages.contains(l.page) && !orphan_pages.contains(labels[at->second].page)) at->second = i;
  }
  return keep_chosen_orphans(labels, chosen_orphans(chosen));
}

// The caption without its own label ("Figure 3." …) in front; compiled once for every item.
std::string without_label(std::string_view caption, std::string_view kind, uint32_t number) {
  static const util::Regex lead(R"((?i)^\s*(figure|table) (\d+)\s*[.:\-–—]?\s*)");
  auto m = lead.search(caption);
  // Only the same kind and exact number are stripped: "Figure 3: Growth" for figure 3 becomes
  // "Growth", while "Fig. 3" stays whole.
  if (!m || !util::equal_ascii_ci(m->str(caption, 1), kind) || m->str(caption, 2) != std::to_string(number))
    return std::string(caption);
  return std::string(caption.substr(m->end()));
}

// Taken flags keep an item from adopting two labels; supplementary items are only marked, so
// positions stay valid until drop_removed.
class Adopter {
 public:
  explicit Adopter(std::vector<ArticleDisplayItem>& items) : items_(items), taken_(items.size(), false) {}

  std::vector<size_t> orphans_on(uint32_t page) const { return untaken(unnumbered_items_on_page(items_, page)); }
  std::vector<size_t> orphans_beside(const OrphanCaption& l) const {
    return untaken(unnumbered_items_next_page(items_, l));
  }

  void adopt(const OrphanCaption& l, size_t item) {
    taken_[item] = true;
    if (l.is_supplementary) {
      removed_.insert(item);
      return;
    }
    ArticleDisplayItem& d = items_[item];
    d.kind = l.is_table ? "table" : "figure";
    d.number = l.number;
    d.label = std::string(l.is_table ? "Table" : "Figure") + " " + std::to_string(l.number);
    d.caption = soft_hyphen::heal_joined(util::trim(without_label(l.caption, l.is_table ? "table" : "figure", l.number)));
  }

  // The counter gives each element its original position so it can be matched against removed_.
  void drop_removed() {
    size_t i = 0;
    std::erase_if(items_, [&](const ArticleDisplayItem&) { return removed_.contains(i++); });
  }

 private:
  std::vector<size_t> untaken(std::vector<size_t> positions) const {
    std::erase_if(positions, [&](size_t i) { return taken_[i]; });
    return positions;
  }

  std::vector<ArticleDisplayItem>& items_;
  std::vector<bool> taken_;
  std::set<size_t> removed_;
};

}  // namespace

std::optional<uint32_t> roman_value(std::string_view numeral) {
  int64_t total = 0, right = 0;
  for (auto c = numeral.rbegin(); c != numeral.rend(); ++c) {
    const int64_t v = *c == 'I' ? 1 : *c == 'V' ? 5 : *c == 'X' ? 10 : 0;
    if (v == 0) return std::nullopt;
    total += v >= right ? v : -v;
    if (total < 0) return std::nullopt;
    right = v;
  }
  // An empty numeral leaves the loop with total 0; this turns it into none.
  if (numeral.empty()) return std::nullopt;
  return static_cast<uint32_t>(total);
}

MentionSet display_mention_pages(const pages::Texts& texts, uint32_t page_bound) {
  static const util::Regex mention(
      R"((?i)\b(fig(?:ure)?|tab(?:le)?)s?\.?\s*(\d{1,2}[a-z]?(?:\s*(?:,|and|&|to|–|—|-)\s*\d{1,2}[a-z]?)*))");
  MentionSet out;
  for (const pages::Text& t : texts) {
    if (t.page >= page_bound) continue;
    // Example: "see Figs. 2–4" gives kind figure and list "2–4".
    for (const util::Match& m : mention.find_all(t.text)) {
      const std::string kind = names_table(m.str(t.text, 1)) ? "table" : "figure";
      for (uint32_t n : mention_numbers(m.str(t.text, 2))) out.emplace(kind, n);
    }
    insert_roman_tables(t.text, out);
  }
  return out;
}

void link_orphans(std::vector<ArticleDisplayItem>& items, const pages::Texts& texts) {
  const std::set<ItemKey> numbered = numbered_item_keys(items);
  std::vector<OrphanCaption> labels = label_lines(texts);
  // Supplementary labels stay even when the number is taken, so the items they reach can be
  // removed.
  std::erase_if(labels, [&](const OrphanCaption& l) {
    return !l.is_supplementary && numbered.contains({l.is_table, l.number});
  });
  labels = one_per_key(labels, unnumbered_item_pages(items));

  Adopter adopter(items);
  std::vector<bool> used(labels.size(), false);
  // On each page holding labels, labels and untaken unnumbered items are paired only when their
  // counts match, the k-th label with the k-th item in items_by_top order.
  for (uint32_t page : orphan_pages(labels)) {
    const std::vector<size_t> here = orphans_on_page(labels, page);
    const std::vector<size_t> orphans = items_by_top(items, adopter.orphans_on(page));
    if (here.empty() || here.size() != orphans.size()) continue;
    for (size_t k = 0; k < here.size(); ++k) {
      adopter.adopt(labels[here[k]], orphans[k]);
      used[here[k]] = true;
    }
  }
  for (size_t i = 0; i < labels.size(); ++i) {
    // A leftover label looks beside its page only when its own page has no untaken orphan, and
    // adopts only a single candidate.
    if (used[i] || !adopter.orphans_on(labels[i].page).empty()) continue;
    if (const auto beside = adopter.orphans_beside(labels[i]); beside.size() == 1) adopter.adopt(labels[i], beside[0]);
  }
  // Removal waits until both passes are done because Adopter's positions refer to the vector as it
  // was.
  adopter.drop_removed();
  items = orphan_item_order(items);
}

}  // namespace vantorel::article
