#pragma once
// Where a lost ligature can sit: the spot test shared by learning and repair.
#include <string_view>

namespace vantorel::ligatures {

// Whether the character at position i of s sits where a lost ligature could be
// (e?ect, sta?, ?nd; with `capital`, signiCcant). Only the word around i, the
// run of non-white-space characters holding it, is looked at.
bool ligature_spot(std::u32string_view s, size_t i, bool capital);

}  // namespace vantorel::ligatures
