#pragma once
// The line tests of the byline reader: whether a line reads as a list of person names,
// is certainly something else, carries affiliation markers, or names an institution;
// the helpers that clean a line and join the lines of a block.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/regex.h"

namespace vantorel::native::byline {

// An authors label at the start of a line ("Authors:", "Prepared by").
const util::Regex& label();

}  // namespace vantorel::native::byline

namespace vantorel::native::byline::block {

// The line without bullet, ORCID iDs, e-mail addresses, a corresponding mark, and an
// institution printed after a spaced dash.
std::string clean_line(std::string_view text);
bool is_institution(std::string_view text);
// `lower_letters` is already lower-cased.
bool plain_credential(std::string_view lower_letters);
bool is_credential_word(std::string_view word);
// One word of at most 6 letters and no lower-case letter.
bool acronym(std::string_view text);
// True when the line is certainly not a byline.
bool not_byline(std::string_view text);
// A number before exactly one person name ("1 Ann Lee").
bool lead_key_name(std::string_view text);
// Keys printed before at least two capitalised names.
bool prefix_marked(std::string_view text);
bool has_markers(std::string_view text);
// (head, tail) around an "on behalf of" tail that follows a marker, digit or comma.
std::optional<std::pair<std::string, std::string>> behalf_split(std::string_view text);
bool name_like(std::string_view text);
// The names with keys that the name pairing reads from the line alone.
size_t marked_names(std::string_view text);
// At least 3 comma-separated pieces, each two to four capitalised words.
bool name_list_line(std::string_view text);
// The joined text of a block's lines and whether each line holds one marked name.
std::pair<std::string, bool> join_block_full(const std::vector<std::string>& texts);
bool starts_with_marked_piece(std::string_view text);
bool one_marked_name(std::string_view text);

}  // namespace vantorel::native::byline::block
