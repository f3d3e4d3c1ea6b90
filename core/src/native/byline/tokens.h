#pragma once
// The byline tokeniser: one line of an author block becomes name words with the keys and
// note symbols printed on them, keys printed before names, separators, degrees, titles
// and other words, closed by a line end.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/byline/keys.h"

namespace vantorel::native::byline_tokens {

struct Tok {
  enum class Kind { Name, Credential, Keys, LeadKeys, Separator, Dash, Title, Word, LineEnd };
  Kind kind = Kind::LineEnd;
  std::string text;             // Name, Word
  std::vector<uint32_t> keys;   // Name, Credential, Keys, LeadKeys
  std::string symbols;          // Name, Credential, Keys, LeadKeys
  std::string lead;             // Name: the note symbols printed before the word
};

struct Ctx {
  std::vector<char32_t> note_letters;
  std::vector<char32_t> key_note_letters;
  uint32_t max_letter_key = 0;
  uint32_t max_digit_key = 0;
  bool letter_keyed = false;
  bool line_per_name = false;
};

// Marks a note letter found among letter keys (leading) and a letter split off a group word (trailing).
inline constexpr std::string_view kNoteLetterMark = "\u2020";
inline constexpr std::string_view kGroupLetterMark = "\u02e1";

// "#", "*", "^", "¤", "§", "¶", "†", "‡", "⇤".
bool is_note_symbol(char32_t c);
// Lower-case words that may stand inside a name.
bool is_particle(std::string_view lower_word);

std::string normalise(std::string_view line);
// Appends the tokens of one line, then a LineEnd, to `out`; earlier lines' tokens stay in `out`.
void tokenise_line(std::string_view line, const Ctx& ctx, bool glued_letters, bool continues, std::vector<Tok>& out);

}  // namespace vantorel::native::byline_tokens
