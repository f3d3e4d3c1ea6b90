#pragma once
// The fields of one reference entry read from its text alone: the author part and its
// names, the title, what follows the title, and the publication year.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::native::fields {

struct Fields {
  std::string authors;  // "Family Initials" items joined with ", ", may end with "et al."
  std::string title;
  std::string rest;                         // container, volume, pages, year ...
  std::vector<std::string> group_authors;   // the author text when no name was read
  std::optional<std::string> first_author_family;
  std::optional<uint32_t> year;  // 19xx or 20xx
  bool has_initials = false;
};

struct TitleRest {
  std::string title;
  std::string rest;
};

// Never fails: an entry that yields nothing gives an all-empty Fields.
Fields parse(std::string_view text);

// A text that begins with the title -> the title and what follows it.
TitleRest split_title(std::string_view text);

// The author part of an entry -> the author members of Fields (title, rest, year empty).
Fields authors_from(std::string_view text);

}  // namespace vantorel::native::fields
