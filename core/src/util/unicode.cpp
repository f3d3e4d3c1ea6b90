/*
 * Handles UTF-8 text by character. decode is the single validator behind validity checks,
 * stepping, boundary finding and lengths, and it turns each maximal invalid prefix into one
 * U+FFFD. append_utf8 writes code points back. Character properties, case mapping and
 * normalisation answer ASCII directly where they can; otherwise they convert to UTF-16 and call
 * ICU. Trimming, splitting and counting return views into the input.
 */
#include "util/unicode.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace vantorel::util {
namespace {

bool cont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one sequence at i. Returns the code point, or U+FFFD with len set to
// the maximal invalid prefix (WHATWG / Unicode "maximal subpart" practice).
char32_t decode(std::string_view s, size_t i, size_t& len, bool* ok = nullptr) {
  // Precondition: i < s.size(). len is always at least 1, so callers that add it always advance.
  auto b0 = static_cast<unsigned char>(s[i]);
  len = 1;
  if (ok) *ok = false;
  if (b0 < 0x80) {
    if (ok) *ok = true;
    return b0;
  }
  size_t need;
  char32_t cp;
  // The second-byte bounds exclude overlong forms (E0 needs A0 or more, F0 needs 90 or more),
  // UTF-16 surrogates (ED allows at most 9F) and code points above U+10FFFF (F4 allows at most
  // 8F).
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, F5 to FF and stray continuation bytes each become one replaced byte.
    return kReplacement;
  }
  for (size_t k = 1; k <= need; ++k) {
    // A sequence cut short keeps len at the bytes already checked, so "E2 82" at the end gives one
    // U+FFFD for both.
    if (i + k >= s.size()) return kReplacement;
    auto b = static_cast<unsigned char>(s[i + k]);
    // A bad byte is not consumed: "E2 41" gives U+FFFD of length 1, followed by "A".
    if (k == 1 ? (b < lo || b > hi) : !cont(b)) return kReplacement;
    cp = (cp << 6) | (b & 0x3F);
    len = k + 1;
  }
  if (ok) *ok = true;
  return cp;
}

template <class Fn>
std::string icu_transform(std::string_view s, Fn&& fn) {
  std::u16string src;
  for_each_char(s, [&](char32_t c, size_t, size_t) {
    // Code points above U+FFFF become surrogate pairs: U+1F600 gives D83D then DE00.
    if (c < 0x10000) {
      src.push_back(static_cast<char16_t>(c));
    } else {
      c -= 0x10000;
      src.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      src.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  });
  // The first guess is three units per input unit. On overflow ICU reports the size it needs, and
  // the call is repeated once with room for it.
  std::u16string dst(src.size() * 3 + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = fn(dst.data(), static_cast<int32_t>(dst.size()), src.data(), static_cast<int32_t>(src.size()), &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    dst.assign(static_cast<size_t>(n) + 1, u'\0');
    err = U_ZERO_ERROR;
    n = fn(dst.data(), static_cast<int32_t>(dst.size()), src.data(), static_cast<int32_t>(src.size()), &err);
  }
  // Any ICU failure gives back the input unchanged.
  if (U_FAILURE(err)) return std::string(s);
  dst.resize(static_cast<size_t>(n));
  return utf16_to_utf8(dst);
}

std::string normalize(std::string_view s, const UNormalizer2* norm) {
  if (!norm) return std::string(s);
  return icu_transform(s, [norm](UChar* d, int32_t dn, const UChar* src, int32_t sn, UErrorCode* e) {
    return unorm2_normalize(norm, src, sn, d, dn, e);
  });
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    bool ok;
    decode(s, i, len, &ok);
    if (!ok) return false;
    i += len;
  }
  return true;
}

char32_t next_char(std::string_view s, size_t& i) {
  size_t len;
  char32_t c = decode(s, i, len);
  i += len;
  return c;
}

size_t utf8_char_len(std::string_view s, size_t i) {
  // At or past the end the length is 1, so a position advanced by it always moves.
  if (i >= s.size()) return 1;
  size_t len;
  decode(s, i, len);
  return len;
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values above U+10FFFF cannot be encoded and become U+FFFD, so every branch
  // below writes valid UTF-8.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string to_utf8(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for_each_char(s, [&](char32_t c, size_t, size_t) { out.push_back(c); });
  return out;
}

std::string make_valid_utf8(std::string_view s) {
  // Valid text is copied as is. Otherwise each maximal invalid prefix becomes a 3-byte U+FFFD, so
  // the output can be longer than the input.
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for_each_char(s, [&](char32_t c, size_t, size_t) { append_utf8(out, c); });
  return out;
}

std::string utf16_to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t u = s[i];
    // A high surrogate pairs only with a low one that immediately follows it. Either half left
    // alone becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = kReplacement;
    }
    append_utf8(out, u);
  }
  return out;
}

std::string utf16le_to_utf8(const unsigned char* bytes, size_t len) {
  std::u16string units;
  units.reserve(len / 2);
  // Units are read low byte first. An odd trailing byte becomes one U+FFFD at the end.
  for (size_t i = 0; i + 1 < len; i += 2) units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  std::string out = utf16_to_utf8(units);
  if (len % 2) append_utf8(out, kReplacement);
  return out;
}

size_t floor_char_boundary(std::string_view s, size_t i) {
  if (i >= s.size()) return s.size();
  if (!cont(static_cast<unsigned char>(s[i]))) return i;
  // Back up to the lead byte whose sequence covers i; a stray continuation byte is its own character.
  size_t j = i;
  while (j > 0 && i - j < 3 && cont(static_cast<unsigned char>(s[j]))) --j;
  // For "é" (C3 A9) at i = 1, the lead byte at 0 spans two bytes, so 0 is returned. For "a"
  // followed by a stray 80 at i = 1, the byte at 0 covers only itself, so 1 is returned.
  size_t len;
  decode(s, j, len);
  return j + len > i ? j : i;
}

// ASCII is answered here: most of a page's characters are, and ICU's look-up is the cost.
bool is_white_space(char32_t c) {
  // ASCII white space here is space, tab, LF, VT, FF and CR.
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}
bool is_alphabetic(char32_t c) {
  // Setting bit 0x20 folds upper-case ASCII letters onto lower case, so one range test covers
  // both.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  // Any number category counts here: letter-like and other numbers as well as decimal digits.
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}
bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }
bool is_lowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }
bool is_uppercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
bool is_control(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }
bool is_mark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

int digit_value(char32_t c) {
  // Only decimal digits (category Nd) have a value here. Arabic-Indic digits give 0 to 9, while
  // superscripts and Roman numerals give -1.
  if (u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) return -1;
  return u_charDigitValue(static_cast<UChar32>(c));
}

namespace {

bool all_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

// ASCII text maps letter by letter in the root locale; the round trip through ICU is the cost.
std::string ascii_mapped(std::string_view s, char from, char to) {
  std::string out(s);
  for (char& c : out)
    if (c >= from && c <= static_cast<char>(from + 25)) c = static_cast<char>(c - from + to);
  return out;
}

}  // namespace

std::string to_lower(std::string_view s) {
  if (all_ascii(s)) return ascii_mapped(s, 'A', 'a');
  return icu_transform(s, [](UChar* d, int32_t dn, const UChar* src, int32_t sn, UErrorCode* e) {
    // The empty locale ID selects ICU's root case mapping.
    return u_strToLower(d, dn, src, sn, "", e);
  });
}

std::string to_upper(std::string_view s) {
  if (all_ascii(s)) return ascii_mapped(s, 'a', 'A');
  return icu_transform(s, [](UChar* d, int32_t dn, const UChar* src, int32_t sn, UErrorCode* e) {
    return u_strToUpper(d, dn, src, sn, "", e);
  });
}

std::string lower_char(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  return to_lower(to_utf8(c));
}

bool equal_ascii_ci(std::string_view a, std::string_view b) {
  // Only ASCII letters are folded; every other byte must match exactly.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return fold(x) == fold(y);
         });
}

std::string upper_char(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  // ICU's full case mapping can return more than one character: "ß" becomes "SS".
  return to_upper(to_utf8(c));
}

std::string nfc(std::string_view s) {
  UErrorCode err = U_ZERO_ERROR;
  return normalize(s, unorm2_getNFCInstance(&err));
}

std::string nfkd(std::string_view s) {
  UErrorCode err = U_ZERO_ERROR;
  return normalize(s, unorm2_getNFKDInstance(&err));
}

std::string strip_marks(std::string_view s) {
  std::string out;
  std::string d = nfkd(s);
  // NFKD splits composed letters into a base and marks, so "é" comes out as "e". Each kept
  // character is copied by its byte range from the decomposed text.
  for_each_char(d, [&](char32_t c, size_t a, size_t b) {
    if (!is_mark(c)) out.append(d, a, b - a);
  });
  return out;
}

std::string_view trim_start(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    if (!is_white_space(next_char(s, j))) break;
    i = j;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    // Steps back one character at a time from the end, so multi-byte white space such as U+3000 is
    // trimmed whole.
    size_t start = floor_char_boundary(s, end - 1);
    size_t j = start;
    char32_t c = next_char(s, j);
    if (j != end || !is_white_space(c)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

namespace {

std::vector<std::string_view> split_at(std::string_view s, std::string_view breaks, bool drop_cr) {
  std::vector<std::string_view> out;
  // The loop runs while start <= size, so a trailing break gives a final empty piece. "a\n" splits
  // into "a" and "", and empty text gives one empty piece.
  for (size_t start = 0; start <= s.size();) {
    const size_t end = std::min(s.find_first_of(breaks, start), s.size());
    std::string_view line = s.substr(start, end - start);
    // In lines, one "\r" is removed from the end of each piece, so CRLF text splits the same way
    // as LF text.
    if (drop_cr && line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string_view trim_pieces(std::string_view s, std::span<const std::string_view> pieces) {
  // Cuts repeat until a full pass removes nothing, so with pieces {"*"}, "**a*" becomes "a". Empty
  // pieces are skipped because they match everywhere and would keep cut true forever.
  for (bool cut = true; cut;) {
    cut = false;
    for (auto p : pieces) {
      if (p.empty()) continue;
      if (s.starts_with(p)) s.remove_prefix(p.size()), cut = true;
      if (s.ends_with(p)) s.remove_suffix(p.size()), cut = true;
    }
  }
  return s;
}

std::vector<std::string_view> lines(std::string_view s) { return split_at(s, "\n", true); }

// "\r\n" yields an empty piece between its two breaks.
std::vector<std::string_view> lines_at_any_break(std::string_view s) { return split_at(s, "\r\n", false); }

std::vector<std::string_view> split_any(std::string_view s, std::string_view separators) {
  return split_at(s, separators, false);
}

namespace {

// Maximal runs of the characters the test holds for.
template <class F>
std::vector<std::string_view> runs_where(std::string_view s, F in_run) {
  std::vector<std::string_view> out;
  // npos marks being outside a run. A run still open at the end is closed after the walk.
  size_t start = std::string_view::npos;
  for_each_char(s, [&](char32_t c, size_t a, size_t) {
    bool in = in_run(c);
    if (!in && start != std::string_view::npos) {
      out.push_back(s.substr(start, a - start));
      start = std::string_view::npos;
    } else if (in && start == std::string_view::npos) {
      start = a;
    }
  });
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

}  // namespace

std::vector<std::string_view> words(std::string_view s) {
  return runs_where(s, [](char32_t c) { return !is_white_space(c); });
}

size_t word_count(std::string_view s) {
  size_t n = 0;
  bool in_word = false;
  for_each_char(s, [&](char32_t c, size_t, size_t) {
    bool ws = is_white_space(c);
    // A word is counted where a non-white-space character follows white space or the start, so " a
    // b " gives 2.
    if (!ws && !in_word) ++n;
    in_word = !ws;
  });
  return n;
}

std::vector<std::string_view> alnum_runs(std::string_view s) { return runs_where(s, is_alphanumeric); }

std::string collapse_ws(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (auto w : words(s)) {
    if (!out.empty()) out.push_back(' ');
    out.append(w);
  }
  return out;
}

size_t char_count(std::string_view s) {
  size_t n = 0;
  for_each_char(s, [&](char32_t, size_t, size_t) { ++n; });
  return n;
}

size_t byte_offset_of_char(std::string_view s, size_t n) {
  size_t i = 0;
  // A count past the end is clamped to the size.
  for (size_t k = 0; k < n && i < s.size(); ++k) i += utf8_char_len(s, i);
  return std::min(i, s.size());
}

std::string_view first_chars(std::string_view s, size_t n) { return s.substr(0, byte_offset_of_char(s, n)); }

std::string_view last_chars(std::string_view s, size_t n) {
  // This takes two passes: one counts the characters, the other finds where the last n begin.
  size_t total = char_count(s);
  if (total <= n) return s;
  return s.substr(byte_offset_of_char(s, total - n));
}

char32_t first_char(std::string_view s) {
  size_t i = 0;
  // Empty text gives 0, and so does last_char on empty text.
  return s.empty() ? 0 : next_char(s, i);
}

char32_t last_char(std::string_view s) { return first_char(last_chars(s, 1)); }

}  // namespace vantorel::util
