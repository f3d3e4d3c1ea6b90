#pragma once
// Which figures and tables the text mentions, and the numbers that unnumbered display
// items take from label lines in the page texts.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "article/article.h"
#include "native/pages.h"

namespace vantorel::article {

// (kind, number); kind is "figure" or "table".
using MentionSet = std::set<std::pair<std::string, uint32_t>>;

// The displays mentioned on the pages below `page_bound`. Never fails.
MentionSet display_mention_pages(const pages::Texts& texts, uint32_t page_bound);

// Gives unnumbered items the label lines no item carries yet, drops those that turn out
// to be supplementary, and puts the items in display order. Never fails.
void link_orphans(std::vector<ArticleDisplayItem>& items, const pages::Texts& texts);

// Capital I, V and X read from the right, a smaller symbol subtracting; none when the
// text holds another character or the value goes below 0.
std::optional<uint32_t> roman_value(std::string_view numeral);

}  // namespace vantorel::article
