#pragma once
// Affiliation keys printed on byline names, read as numbers; degree words; group authors.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::native::byline_tokens {

// None when the text is no key list; an empty list when it was one but no key survived.
using KeyList = std::optional<std::vector<uint32_t>>;

// Digit keys 1-60 as printed; `max` is the largest digit key of the block's list (0: none).
KeyList parse_digit_keys(std::string_view text, uint32_t max);
// Letter keys: a = 1 ... z = 26, aa = 27 ...; none when any exceeds `max`.
KeyList parse_letter_keys(std::string_view text, uint32_t max);
// The printed form of a letter key n >= 1: "a" ... "z", "aa" = 27, "bb" = 28, ...
std::string letter_key(uint32_t n);
// The number of alphabetic characters.
size_t letters(std::string_view text);
bool is_credential(std::string_view word);
bool is_group(const std::vector<std::string>& words);
bool ends_in_group_word(const std::vector<std::string>& words);

}  // namespace vantorel::native::byline_tokens
