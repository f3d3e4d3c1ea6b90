#pragma once
// The printed text of an affiliation list read into keyed entries: each key the
// byline uses as a marker (number, superscript digit or letter) with its text.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::authors {

// Where the list of the previous page stopped: its last key, whether that entry
// looked unfinished, and whether the keys were letters.
struct AffiliationSeed {
  uint32_t key = 0;
  bool open = false;
  bool letters = false;
};

struct AffiliationEntries {
  std::map<uint32_t, std::string> entries;
  bool letters = false;  // keys are letter values (a = 1 ... z = 26)
};

// Never fails: a text without a list gives no entries. With a seed, text under the
// seed's key continues that entry and the next keys are new entries of the same list.
AffiliationEntries parse_affiliation_entries_seeded(std::string_view text, std::optional<AffiliationSeed> seed);

}  // namespace vantorel::authors
