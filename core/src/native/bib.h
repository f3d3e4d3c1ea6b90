#pragma once
// The parsed reference list of a native reading: every entry split into its fields, the
// in-text citation markers, and a key of the article's own title.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/bibliography/bibliography.h"
#include "native/citations.h"
#include "native/pages.h"
#include "util/json.h"

namespace vantorel::bib {

// A page and a box on it (page fractions).
struct Place {
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;
};

struct BibEntry {
  std::string authors;
  std::string title;
  std::string rest;
  std::vector<std::string> group_authors;
  std::string text;  // the entry's text, whitespace runs made single spaces
  std::optional<std::string> first_author_family;
  std::optional<uint32_t> year;
  std::optional<Place> position;
  uint32_t index = 0;  // in the list, from 0
  bool has_initials = false;
  bool has_year = false;
  bool numbered = false;  // the entry carried a printed number
};

struct CitationMarker {
  std::string text;
  std::vector<uint32_t> ref_numbers;
  std::string snippet;
  std::optional<Place> position;
  uint64_t index = 0;  // in the list of markers, from 0
};

struct Bibliography {
  std::vector<BibEntry> entries;
  std::vector<CitationMarker> markers;
  std::string title_key;  // the title's letters and numbers, lower-cased
  std::optional<native::citations::ListStart> list_start;  // set by the native reader
  std::optional<uint32_t> first_page;                      // of the first entry
  std::optional<pages::PageTop> abstract_at;               // set by the native reader
  std::optional<pages::PageTop> body_start;                // set by the native reader
  uint32_t marker_count = 0;

  static Bibliography from_native(std::span<const native::bibliography::Entry> entries,
                                  std::span<const native::citations::Marker> markers, std::string_view title);
};

Json to_json(const Place& p);
Json to_json(const BibEntry& e);
Json to_json(const CitationMarker& m);
Json to_json(const Bibliography& b);

}  // namespace vantorel::bib
