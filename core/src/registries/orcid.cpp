/*
 * Checks an ORCID iD printed beside an author. Its shape and check character are tested first, and
 * only then is one request made for its public person record, whose names are compared with the
 * printed author. check is the entry point, and the helpers it builds on are public too. to_json
 * turns the outcome into the small object the caller shows.
 */
#include "registries/orcid.h"

#include <algorithm>

#include "registries/client.h"
#include "registries/endpoints.h"
#include "registries/json_read.h"
#include "registries/names.h"
#include "registries/sender.h"
#include "util/unicode.h"

namespace vantorel::orcid {
namespace {

using namespace std::chrono_literals;

constexpr size_t kIdLength = 19;  // 0000-0000-0000-000X
// Fifteen digits come before the check character in a well-formed iD.
constexpr size_t kCountedDigits = 15;
constexpr auto kTimeout = 10s;
constexpr const char* kService = "ORCID";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text of {"value": …} under `key`, when there is one.
const std::string* value_of(const Json& name, std::string_view key) {
  const Json* part = registry::object_at(name, key);
  // A missing part or a missing value gives null, which the callers treat as absent.
  return part ? registry::text_at(*part, "value") : nullptr;
}

void add_text(std::vector<std::string>& names, const std::string* text) {
  // Blank texts are left out, so an empty credit name never becomes a candidate name.
  if (text && !util::trim(*text).empty()) names.push_back(*text);
}

}  // namespace

Json to_json(const OrcidCheck& check) {
  using S = OrcidCheck::Status;
  switch (check.status) {
    case S::confirmed: return Json{{"status", "confirmed"}, {"name", check.name}};
    case S::other: return Json{{"status", "other"}, {"name", check.name}};
    // The hidden status is written as "private".
    case S::hidden: return Json{{"status", "private"}};
    case S::unregistered: return Json{{"status", "unregistered"}};
    // invalid, and any value outside the enum, ends at the fallback below.
    case S::invalid: break;
  }
  return Json{{"status", "invalid"}};
}

bool well_formed(std::string_view text) {
  if (text.size() != kIdLength) return false;
  for (size_t k = 0; k < kIdLength; ++k) {
    char c = text[k];
    // Unlike normalize_orcid, this rejects a lower-case x.
    bool fits = k % 5 == 4 ? c == '-' : is_digit(c) || (k == kIdLength - 1 && c == 'X');
    if (!fits) return false;
  }
  return true;
}

std::string with_check_digit(std::string_view base) {
  uint32_t total = 0;
  size_t counted = 0;
  for (char c : base) {
    // Hyphens and other non-digits are skipped, and digits past the fifteenth are ignored.
    if (!is_digit(c) || counted == kCountedDigits) continue;
    total = (total + static_cast<uint32_t>(c - '0')) * 2;
    ++counted;
  }
  // Example: for the base 0000-0000-0000-001 the total is 2 after the last digit, so check is (12
  // - 2) % 11 = 10, written as X.
  uint32_t check = (12 - total % 11) % 11;
  std::string out(base);
  out += check == 10 ? 'X' : static_cast<char>('0' + check);
  return out;
}

bool check_digit_ok(std::string_view text) {
  // Recomputing from the first 18 characters and comparing the whole string tests only the last
  // character.
  return well_formed(text) && with_check_digit(text.substr(0, kIdLength - 1)) == text;
}

std::string uri(std::string_view id) { return std::string(registry::kOrcidIdPrefix) + std::string(id); }

std::string joined_name(const std::string* given, const std::string* family) {
  // With both parts missing, the result is empty, and person_names does not keep it.
  std::string joined = (given ? *given : std::string()) + " " + (family ? *family : std::string());
  return std::string(util::trim(joined));
}

std::vector<std::string> person_names(const Json& record) {
  std::vector<std::string> names;
  if (const Json* name = registry::object_at(record, "name")) {
    const auto* given = value_of(*name, "given-names");
    const auto* family = value_of(*name, "family-name");
    auto full = joined_name(given, family);
    if (!full.empty()) names.push_back(std::move(full));
    add_text(names, value_of(*name, "credit-name"));
  }
  const Json* others = registry::object_at(record, "other-names");
  // other-names holds its list under other-name, and each entry keeps its text under content.
  if (const Json* list = others ? registry::array_at(*others, "other-name") : nullptr)
    for (const auto& other : *list) add_text(names, registry::text_at(other, "content"));
  return names;
}

OrcidCheck read_person(std::string_view author, const Json& record) {
  auto names = person_names(record);
  if (names.empty()) return OrcidCheck{OrcidCheck::Status::hidden, ""};
  // Names are compared in record order, so the joined given and family name is tried before the
  // credit name and the other names.
  auto agreeing = std::ranges::find_if(names, [&](const std::string& n) { return openalex::names_agree(author, n); });
  if (agreeing != names.end()) return OrcidCheck{OrcidCheck::Status::confirmed, *agreeing};
  return OrcidCheck{OrcidCheck::Status::other, names.front()};
}

std::expected<OrcidCheck, openalex::LookupError> check(std::string_view author, std::string_view id) {
  // A malformed iD or a wrong check character gives invalid without contacting the registry.
  if (!check_digit_ok(id)) return OrcidCheck{OrcidCheck::Status::invalid, ""};
  auto got = openalex::send_single(
      registry::json_get(registry::endpoints().orcid + "/" + std::string(id) + "/person", {}, kTimeout), kService,
      {404});
  if (!got) return std::unexpected(got.error());
  if (got->head.status == 404) return OrcidCheck{OrcidCheck::Status::unregistered, ""};
  // The body is parsed only after the status test, so a 404 body is never read.
  auto record = openalex::read_json(got->body, kService);
  if (!record) return std::unexpected(record.error());
  return read_person(author, *record);
}

}  // namespace vantorel::orcid
