#pragma once
// Name pairing: the lines of an author block become the names printed in it, each with
// its affiliation keys and marks.
#include <cstdint>
#include <string>
#include <vector>

#include "native/byline/tokens.h"

namespace vantorel::native::byline_tokens {

struct ParsedName {
  std::vector<std::string> words;
  std::vector<uint32_t> keys;  // ascending, no repeats
  bool starred = false;
  bool group = false;
  bool marked = false;
  bool group_letter = false;
  bool cut_at_line_end = false;
};

// `ctx.key_note_letters` is not read: the tokeniser's copy is worked out here.
std::vector<ParsedName> parse_lines(const std::vector<std::string>& lines, const Ctx& ctx);

}  // namespace vantorel::native::byline_tokens
