#pragma once
// The labelled blocks printed on the first pages around the abstract: highlights, key
// points, summaries, a graphical abstract.
#include <string_view>

namespace vantorel::article {

// One of the front heads ("highlights", "key points", ...) or a head that stops a
// block ("abstract", "keywords", "introduction", ...), after trimming and lower-casing.
bool is_front_head(std::string_view text);
// "Graphical abstract", trimmed, ASCII letters in any case.
bool is_artwork_head(std::string_view text);
// A front or stop head, or a front head with another such head beside it on one line.
bool opens_with_front_head(std::string_view text);

}  // namespace vantorel::article
