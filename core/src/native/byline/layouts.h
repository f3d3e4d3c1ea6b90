#pragma once
// Bylines laid out otherwise than as a run of marked names: names in a grid or in rows
// with their institutions, institution lines that carry the name in parentheses,
// name / e-mail / key rows, numbered author rows, names side by side, numbered lists,
// letter signatures and submission cover sheets.
#include <optional>
#include <vector>

#include "native/lines/lines.h"
#include "native/pages.h"
#include "native/parsed.h"

namespace vantorel::native::byline::layouts {

// The lines of a page and of the next page (empty when there is none), furniture removed;
// nothing when no layout is found.
std::optional<parsed::Byline> layout_byline(const std::vector<lines::Line>& page, const std::vector<lines::Line>& next);
// One line of names set side by side over their institution lines, closed by a row of
// e-mail addresses; `runs` are the page's text runs.
std::optional<parsed::Byline> side_by_side(const std::vector<lines::Line>& page, const std::vector<pdf::TextRun>& runs);
// Authors numbered 1, 2, ... one per line.
std::optional<parsed::Byline> ordinal_byline(const std::vector<lines::Line>& page);
// The positions of right-aligned, marked name lines followed in their column by a keyed
// line: the signature of a letter. The lines have their columns and no page furniture.
std::optional<std::vector<size_t>> signature_block(const std::vector<lines::Line>& page);
// The author order of the first submission-system cover sheet among the pages.
std::optional<parsed::Byline> cover_byline(const pages::Texts& texts);

}  // namespace vantorel::native::byline::layouts
