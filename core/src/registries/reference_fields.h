#pragma once
// Reference-list entries read into bibliographic fields by the local model, each
// field proven against the printed entry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/llm.h"
#include "util/json.h"
#include "util/result.h"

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

// Entries go to the model this many at a time.
inline constexpr size_t kBatch = 8;

// One outcome per entry, in entry order; one model call per batch.
std::vector<Outcome> read(const llm::VlmConfig& cfg, const Entries& entries);

// The model's proposals for up to kBatch entries (none when the call fails).
std::vector<RefFields> propose(const llm::VlmConfig& cfg, const Entries& batch);
std::string proposal_prompt(const Entries& batch);
// One element of the reply's "refs"; nothing without a usable "n".
std::optional<RefFields> from_reply(const Json& element);
// A member as text: a number in decimal, a text with its white space collapsed.
std::string text(const Json& object, const char* name);

// Lower-cased words of a text, a hyphen broken at a line end joined again.
std::vector<std::string> words(std::string_view s);

// The printed entry's words, each claimed by at most one field.
struct Claims {
  std::vector<std::string> words;
  std::vector<bool> claimed;

  explicit Claims(std::string_view printed);
  // The leftmost unclaimed run equal to `needle` at or after `start`, claimed.
  std::optional<size_t> take(const std::vector<std::string>& needle, size_t start);
  // The family name at or after `start` with its given names right after or before
  // it; the position of the family name.
  std::optional<size_t> take_person(const Person& person, size_t start);

 private:
  bool free(size_t from, size_t count) const;
  void mark(size_t from, size_t count, bool value);
};

// The fields when every one is printed in the entry and every printed word is
// held by some field; otherwise why not.
[[nodiscard]] Result<RefFields> check(std::string_view printed, RefFields fields);

// "number", "fields" (left out when none), "reason" (left out when empty).
Json to_json(const Outcome& outcome);

}  // namespace vantorel::reference_fields
