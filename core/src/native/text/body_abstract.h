#pragma once
// Where the abstract stands among the page lines: the block under an abstract heading
// set in a side column, the line after the abstract's last words, and its opening line.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/lines/lines.h"
#include "native/pages.h"

namespace vantorel::native::text {

// The lines under an "Abstract" heading in a right-hand column of the abstract's page
// (the heading first), continued on the next page; empty without such a heading.
std::vector<const lines::Line*> side_column_block(std::span<const std::vector<lines::Line>> pages,
                                                  uint32_t abstract_page, std::span<const std::string> running_keys);

// Just below the line (or pair of lines) with which the abstract ends.
std::optional<pages::PageTop> after_abstract(std::span<const std::vector<lines::Line>> pages,
                                             std::string_view abstract_key, uint32_t abstract_page);

// The first line of the abstract's page whose key opens the abstract's key.
std::optional<pages::PageTop> abstract_opening(std::span<const std::vector<lines::Line>> pages,
                                               std::string_view abstract_key, uint32_t abstract_page);

// Without any label: the first page's block of 60 to 400 words, ending a sentence, set at a
// line pitch at least 5 % wider than the paragraph of four lines or more printed just below
// it after a gap (the abstract set apart from the body only by its type). Its lines joined by "\n".
struct UnlabelledAbstract {
  std::string text;
  uint32_t page = 0;
};
std::optional<UnlabelledAbstract> unlabelled_abstract(std::span<const std::vector<lines::Line>> pages);

}  // namespace vantorel::native::text
