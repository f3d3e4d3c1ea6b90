#pragma once
// The labelled blocks printed on the first pages around the abstract: highlights, key
// points, summaries, a graphical abstract.
#include <string>
#include <string_view>
#include <vector>

#include "article/article.h"
#include "native/pages.h"

namespace vantorel::article {

// The blocks under the front heads of the pages below 5, in page and line order, at most
// six; a block whose first paragraph repeats the first abstract paragraph is left out.
// No block has a figure yet.
std::vector<FrontBlock> front_matter(const pages::Texts& texts, const std::vector<std::string>& abstract_paragraphs);

// One of the front heads ("highlights", "key points", ...) or a head that stops a
// block ("abstract", "keywords", "introduction", ...), after trimming and lower-casing.
bool is_front_head(std::string_view text);
// "Graphical abstract", trimmed, ASCII letters in any case.
bool is_artwork_head(std::string_view text);
// A front or stop head, or a front head with another such head beside it on one line.
bool opens_with_front_head(std::string_view text);

}  // namespace vantorel::article
