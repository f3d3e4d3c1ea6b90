#pragma once
// OpenAlex's author searches and what every registry module shares: the look-up
// error, and the ORCID registry's address and the form of its iDs.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/json.h"

namespace vantorel::openalex {

inline constexpr const char* kBusyText = "OpenAlex is busy (too many requests); try again in a minute.";

// The error of every registry look-up: the registry asked to slow down (busy), or a
// message. Its text is what the window shows.
class LookupError {
 public:
  static LookupError busy() { return LookupError(true, {}); }
  static LookupError message(std::string text) { return LookupError(false, std::move(text)); }
  bool is_busy() const { return busy_; }
  std::string text() const { return busy_ ? kBusyText : message_; }

 private:
  LookupError(bool busy, std::string message) : busy_(busy), message_(std::move(message)) {}
  bool busy_;
  std::string message_;
};

// The ORCID registry's host name, as it appears in the links to its records.
constexpr std::string_view kOrcidHost = "orcid.org";

// The first ORCID iD anywhere in a text (a link as written, with or without the registry's
// address in front): four groups of four digits joined by hyphens, the very last character
// a digit or "X". Comes back upper-cased ("...-003x" gives "...-003X"); nothing without one.
std::optional<std::string> normalize_orcid(std::string_view text);

// One OpenAlex author.
struct AuthorRecord {
  std::string id;
  std::string display_name;
  std::optional<std::string> orcid;        // bare iD
  std::optional<std::string> institution;  // the registry's name of the printed affiliation
  uint64_t works_count = 0;
  uint64_t cited_by_count = 0;
};

struct Match {
  AuthorRecord record;
};
struct Ambiguous {
  uint64_t candidates = 0;
};
struct NotFound {};
using NameMatch = std::variant<Match, Ambiguous, NotFound>;

// The author of that printed name, the printed affiliation telling namesakes apart.
std::expected<NameMatch, LookupError> search_author(std::string_view name,
                                                    const std::optional<std::string>& affiliation);
// The best author of a by-name answer.
NameMatch best_match(std::string_view name, const std::optional<std::string>& affiliation, const Json& answer);

// The author holding that iD, the one with most works when OpenAlex has several.
std::expected<std::optional<AuthorRecord>, LookupError> by_orcid(std::string_view orcid);
std::optional<AuthorRecord> record_with_orcid(const Json& answer);

}  // namespace vantorel::openalex
