#pragma once
// UTF-8 text and Unicode properties (ICU). "Characters" are code points.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::util {

constexpr char32_t kReplacement = 0xFFFD;

// --- decoding ---
bool is_valid_utf8(std::string_view s);
// Decodes the character at byte i and advances i; a bad sequence yields U+FFFD
// and advances over its maximal invalid prefix (at least one byte).
char32_t next_char(std::string_view s, size_t& i);
// The first and last characters of a text; 0 for an empty text.
char32_t first_char(std::string_view s);
char32_t last_char(std::string_view s);
// Byte length of the (possibly invalid) sequence at byte i; at least 1.
size_t utf8_char_len(std::string_view s, size_t i);
void append_utf8(std::string& out, char32_t c);
std::string to_utf8(char32_t c);
std::string to_utf8(std::u32string_view s);
std::u32string to_u32(std::string_view s);
// Any bytes become valid UTF-8 (bad sequences become U+FFFD).
std::string make_valid_utf8(std::string_view s);
std::string utf16le_to_utf8(const unsigned char* bytes, size_t len);
std::string utf16_to_utf8(std::u16string_view s);
// The greatest character boundary at or before byte i.
size_t floor_char_boundary(std::string_view s, size_t i);

// Calls f(char32_t c, size_t byte_start, size_t byte_end) for each character.
template <class F>
void for_each_char(std::string_view s, F&& f) {
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    char32_t c = next_char(s, i);
    f(c, start, i);
  }
}

// --- properties ---
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);  // general category N (Nd, Nl, No)
bool is_alphanumeric(char32_t c);
bool is_lowercase(char32_t c);
bool is_uppercase(char32_t c);
bool is_control(char32_t c);  // general category Cc
bool is_mark(char32_t c);     // general category M
bool is_ascii_digit(char32_t c);
// Decimal value 0-9 of any Unicode decimal digit (Nd), else -1.
int digit_value(char32_t c);

// --- case and normalisation ---
std::string to_lower(std::string_view s);  // full case mapping of the whole text
std::string to_upper(std::string_view s);
std::string lower_char(char32_t c);  // full mapping of one character (no context)
std::string upper_char(char32_t c);
// Byte-equal once the ASCII letters are folded; every other byte must match exactly.
bool equal_ascii_ci(std::string_view a, std::string_view b);
std::string nfc(std::string_view s);
std::string nfkd(std::string_view s);
// NFKD, then every mark removed.
std::string strip_marks(std::string_view s);

// --- white space ---
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
// Any of the pieces cut from both ends, again and again while one is there.
std::string_view trim_pieces(std::string_view s, std::span<const std::string_view> pieces);
// Maximal runs of non-White_Space characters.
std::vector<std::string_view> words(std::string_view s);
size_t word_count(std::string_view s);
// Runs of white space become one U+0020; the ends are trimmed.
std::string collapse_ws(std::string_view s);
// Maximal runs of alphabetic or numeric characters, in order.
std::vector<std::string_view> alnum_runs(std::string_view s);

// --- lines ---
// The pieces between line feeds, each less a trailing "\r"; a text ending in "\n" ends
// with an empty line.
std::vector<std::string_view> lines(std::string_view s);
// The pieces between any two line breaks, "\r" and "\n" alike ("a\r\nb" is "a", "", "b").
std::vector<std::string_view> lines_at_any_break(std::string_view s);
// The pieces between any two of the given ASCII separator bytes ("1,,2" at "," is "1", "", "2").
std::vector<std::string_view> split_any(std::string_view s, std::string_view separators);

// --- counting and cutting by characters ---
size_t char_count(std::string_view s);
std::string_view first_chars(std::string_view s, size_t n);
std::string_view last_chars(std::string_view s, size_t n);
// Byte offset of the n-th character (s.size() when there are fewer).
size_t byte_offset_of_char(std::string_view s, size_t n);

}  // namespace vantorel::util
