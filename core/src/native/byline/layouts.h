#pragma once
// Bylines laid out otherwise than as a run of marked names: names in a grid or in rows
// with their institutions, institution lines that carry the name in parentheses,
// name / e-mail / key rows and numbered author rows.
#include <optional>
#include <vector>

#include "native/lines/lines.h"
#include "native/pages.h"
#include "native/parsed.h"

namespace vantorel::native::byline::layouts {

// The lines of a page and of the next page (empty when there is none), furniture removed;
// nothing when no layout is found.
std::optional<parsed::Byline> layout_byline(const std::vector<lines::Line>& page, const std::vector<lines::Line>& next);
// The author order of the first submission-system cover sheet among the pages.
std::optional<parsed::Byline> cover_byline(const pages::Texts& texts);

}  // namespace vantorel::native::byline::layouts
