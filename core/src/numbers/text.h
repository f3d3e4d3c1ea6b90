#pragma once
// Number text: reading a printed number with its rounding, formatting numbers and
// p-values for messages, and the small text tests every number check shares.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table_llm.h"
#include "util/regex.h"

namespace vantorel::numbers {

// A printed number: its value and half a unit of its last printed decimal.
struct Reading {
  double value = 0;
  double half = 0;
};

// Four decimals, then trailing zeros and a trailing point dropped (1/3 is "0.3333").
std::string fmt(double v);
// A p-value for a message: "< 0.0001", four decimals below 0.001, else three.
std::string fmt_p(double p);
// Nothing when the text (trimmed, leading "+" dropped) is not a decimal number.
std::optional<Reading> num(std::string_view text);
// Minus signs and figure dashes to "-", en and em dashes to an en dash, odd spaces to " ".
std::string norm(std::string_view text);
// The same with en and em dashes to `long_dash`.
std::string norm(std::string_view text, std::string_view long_dash);
// The cell's ordinary (not raised) text, normalised.
std::string cell_text(const table_llm::Cell& cell);

struct Sentence {
  size_t start = 0;  // byte offset in the text
  std::string_view text;
};
// Sentences covering the text; the last one is always given, even when empty. A match of
// `end` closes a sentence after its first character and opens the next at its last.
std::vector<Sentence> sentences(std::string_view text);
std::vector<Sentence> sentences(std::string_view text, const util::Regex& end);

// A snippet of whole words: from `back` characters before byte `start` to `forward`
// characters after byte `from`, trimmed, with the words cut at either side dropped.
std::string_view snippet(std::string_view text, size_t start, size_t from, size_t back, size_t forward);

// The number at [start, end) is a piece of a comma-grouped number ("12,345").
bool thousands(std::string_view text, size_t start, size_t end);
// A p-value printed up to `end` really ends there: no digits, point or power of ten follow.
bool p_ends(std::string_view text, size_t end);

// Whole numbers joined with " + " ('40 + 60').
std::string plus_joined(const std::vector<uint64_t>& values);

// A whole number (optional sign, no point) that reads as a year from 1900 to 2100.
bool reads_as_year(std::string_view text);

}  // namespace vantorel::numbers
