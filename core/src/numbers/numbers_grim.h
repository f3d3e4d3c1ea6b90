#pragma once
// GRIM: the mean of a whole-number measure over n people is a whole sum divided by n, so a
// printed mean that no such sum rounds to cannot be right for the column's group size.
#include <vector>

#include "article/article.h"
#include "numbers/numbers.h"
#include "numbers/units.h"

namespace vantorel::numbers_grim {

// Counts "grim" and reports "grim", over the means in typeset tables only.
void grim(const article::Article& article, const numbers::Source& source, std::vector<numbers::NumberFinding>& findings,
          numbers::NumbersChecked& checked);

}  // namespace vantorel::numbers_grim
