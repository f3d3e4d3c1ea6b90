#pragma once
// Reference-list entries read into bibliographic fields by the local model, each
// field proven against the printed entry.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/llm.h"
#include "util/json.h"

namespace vantorel::reference_fields {

inline constexpr const char* kNotRead = "not read";

struct Person {
  std::string family;
  std::string given;
};

struct RefFields {
  uint32_t number = 0;
  std::string kind;  // "article", "book", "chapter", "report", "web", "other"
  std::vector<Person> authors;
  std::string group;  // an organisation as author
  bool et_al = false;
  std::string year;
  std::string year_suffix;
  std::string title;
  std::string container;
  std::vector<Person> editors;
  std::string volume, issue, pages, edition, publisher, place, doi, url, accessed;
};

// The answer for one entry: its fields, or why there are none.
struct Outcome {
  uint32_t number = 0;
  std::optional<RefFields> fields;
  std::string reason;
};

// (reference number, printed text)
using Entries = std::vector<std::pair<uint32_t, std::string>>;

// One outcome per entry, in entry order.
std::vector<Outcome> read(const llm::VlmConfig& cfg, const Entries& entries);

// "number", "fields" (left out when none), "reason" (left out when empty).
Json to_json(const Outcome& outcome);

}  // namespace vantorel::reference_fields
