#pragma once
// The parse result of the native reading: the author block as read from the page, where
// the reference list starts, and the mentions of figures and tables.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/bib.h"
#include "util/json.h"

namespace vantorel::crosscheck {

// One place where a reference or display is cited; the box is 0 when not known.
struct Mention {
  std::string snippet;
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;
};
Json to_json(const Mention& m);

}  // namespace vantorel::crosscheck

namespace vantorel::parsed {

struct RawAuthor {
  std::vector<std::string> given;
  std::string family;
  std::vector<std::string> affiliations;
  bool corresponding = false;
};

// The author block; `found` is set exactly when it holds an author.
struct Byline {
  std::vector<RawAuthor> authors;
  std::vector<std::string> affiliations;  // distinct, in order of first use
  std::vector<std::pair<std::string, std::string>> keyed_affiliations;  // (printed key, text), as printed
  bool found = false;
};

// In-text mentions of the displays, at most 30 in document order under each key.
struct DisplayMentions {
  std::map<uint32_t, std::vector<crosscheck::Mention>> figures;
  std::map<uint32_t, std::vector<crosscheck::Mention>> tables;
  std::map<std::pair<std::string, std::string>, std::vector<crosscheck::Mention>> supplementary;  // (kind, id)
};

struct Parsed {
  bib::Bibliography bibliography;
  Byline byline;
  std::optional<uint32_t> references_page;  // page of the first reference entry
  DisplayMentions display_mentions;
};

Json to_json(const RawAuthor& a);
Json to_json(const Byline& b);
Json to_json(const DisplayMentions& m);
Json to_json(const Parsed& p);

}  // namespace vantorel::parsed
