/*
 * Matches free affiliation text to an active ROR organisation through ROR's v2 organizations
 * endpoint and writes the result as JSON. match_affiliation collapses white space and sends one
 * request. read_match accepts the single item that ROR marks as chosen, and otherwise offers valid
 * items from the first three as suggestions. A match also carries the display, label and alias
 * names, the organisation's places, and whether one of those names is printed in the query.
 * match_affiliations runs the lookups in turn with a short pause, and after the first busy error
 * it fills the rest with busy errors without asking.
 */
#include "registries/ror.h"

#include <algorithm>

#include "registries/client.h"
#include "registries/endpoints.h"
#include "registries/json_read.h"
#include "registries/sender.h"
#include "registries/timing.h"
#include "util/unicode.h"

namespace vantorel::ror {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 10s;
constexpr auto kPause = 150ms;
// The full identifier length including registry::kRorIdPrefix; after the prefix only lower-case
// ASCII letters and digits are accepted.
constexpr size_t kRorIdLength = 25;
constexpr size_t kMostSuggestions = 3;
constexpr size_t kShortestTellingName = 5;  // characters; acronyms are shorter
constexpr const char* kUnreadable = "ROR sent an answer that could not be read.";

bool has_type(const Json& name, std::initializer_list<std::string_view> wanted) {
  const Json* types = registry::array_at(name, "types");
  if (!types) return false;
  return std::ranges::any_of(*types, [&](const Json& t) {
    // Non-string types are ignored, and any one type from `wanted` is enough.
    return t.is_string() && std::ranges::find(wanted, t.get_ref<const std::string&>()) != wanted.end();
  });
}

// The texts of the names having one of the types, in record order.
std::vector<std::string> names_typed(const Json& organization, std::initializer_list<std::string_view> types) {
  std::vector<std::string> out;
  const Json* names = registry::array_at(organization, "names");
  if (!names) return out;
  for (const auto& name : *names) {
    const auto* value = registry::text_at(name, "value");
    if (value && has_type(name, types)) out.push_back(*value);
  }
  return out;
}

struct Organization {
  // Points into the parsed answer, so an Organization must not outlive the JSON it came from.
  const Json* record;
  std::string id;
  std::string name;  // the display name
};

// The item's organisation when it is active, with a valid identifier and a display name.
std::optional<Organization> organization_of(const Json& item) {
  const Json* organization = registry::object_at(item, "organization");
  if (!organization) return std::nullopt;
  const auto* status = registry::text_at(*organization, "status");
  const auto* id = registry::text_at(*organization, "id");
  // Inactive organisations and malformed ids are dropped here, so they become neither a match nor
  // a suggestion.
  if (!status || *status != "active" || !id || !is_ror_id(*id)) return std::nullopt;
  auto display = names_typed(*organization, {"ror_display"});
  // The first ror_display name is the display name; an organisation without one is skipped.
  if (display.empty()) return std::nullopt;
  return Organization{organization, *id, std::move(display.front())};
}

std::vector<std::string> locations(const Json& organization) {
  std::vector<std::string> out;
  const Json* list = registry::array_at(organization, "locations");
  if (!list) return out;
  for (const auto& entry : *list) {
    const Json* details = registry::object_at(entry, "geonames_details");
    if (!details) continue;
    const auto* place = registry::text_at(*details, "name");
    const auto* country = registry::text_at(*details, "country_name");
    // Place Berlin with country Germany gives "Berlin, Germany". When only one of the two is
    // present it stands alone, and an entry without geonames_details adds nothing.
    if (place && country)
      out.push_back(*place + ", " + *country);
    else if (place || country)
      out.push_back(place ? *place : *country);
  }
  return out;
}

bool printed_in(const std::vector<std::string>& names, std::string_view query) {
  auto printed = normalize(query);
  return std::ranges::any_of(names, [&](const std::string& name) {
    auto n = normalize(name);
    // Names shorter than five characters never count, so an acronym printed in the query does not
    // set namePresent. The test is a substring search on lower-cased text with white space
    // collapsed.
    return util::char_count(n) >= kShortestTellingName && printed.find(n) != std::string::npos;
  });
}

Unmatched suggestions(const Json& items) {
  Unmatched out;
  // Only the first three items are considered and invalid ones are dropped, so there can be fewer
  // than three suggestions.
  for (size_t i = 0; i < items.size() && i < kMostSuggestions; ++i) {
    if (auto o = organization_of(items[i])) out.suggestions.push_back({std::move(o->id), std::move(o->name)});
  }
  return out;
}

}  // namespace

Json to_json(const RorResult& result) {
  if (const auto* m = std::get_if<Matched>(&result))
    return Json{{"status", "matched"}, {"id", m->id},           {"name", m->name},
                {"names", m->names},   {"namePresent", m->name_present}, {"location", m->location}};
  Json suggestions = Json::array();
  for (const auto& s : std::get<Unmatched>(result).suggestions)
    suggestions.push_back(Json{{"id", s.id}, {"name", s.name}});
  return Json{{"status", "unmatched"}, {"suggestions", std::move(suggestions)}};
}

bool is_ror_id(std::string_view text) {
  if (text.size() != kRorIdLength || !text.starts_with(registry::kRorIdPrefix)) return false;
  return std::ranges::all_of(text.substr(registry::kRorIdPrefix.size()),
                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

std::string normalize(std::string_view text) { return util::collapse_ws(util::to_lower(text)); }

std::optional<RorResult> read_match(std::string_view query, const Json& answer) {
  const Json* items = registry::array_at(answer, "items");
  if (!items) return std::nullopt;
  std::vector<const Json*> chosen;
  for (const auto& item : *items) {
    const Json* c = registry::member(item, "chosen");
    if (c && c->is_boolean() && c->get<bool>()) chosen.push_back(&item);
  }
  // No chosen item, or more than one, means ROR did not decide, so suggestions are returned
  // instead of a match.
  if (chosen.size() != 1) return suggestions(*items);
  auto o = organization_of(*chosen.front());
  // A single chosen item that is inactive, or lacks a valid id or display name, yields nothing;
  // match_affiliation reports that as an unreadable answer.
  if (!o) return std::nullopt;
  auto names = names_typed(*o->record, {"ror_display", "label", "alias"});
  bool present = printed_in(names, query);
  return Matched{std::move(o->id), std::move(o->name), std::move(names), present, locations(*o->record)};
}

Match match_affiliation(std::string_view text) {
  auto query = util::collapse_ws(text);
  // Blank text gives an unmatched result with no suggestions, and no request is sent.
  if (query.empty()) return Unmatched{};
  auto got = openalex::send_single(
      registry::json_get(registry::endpoints().ror + "/v2/organizations", {{"affiliation", query}}, kTimeout), "ROR");
  if (!got) return std::unexpected(got.error());
  auto answer = openalex::read_json(got->body, "ROR");
  if (!answer) return std::unexpected(answer.error());
  auto result = read_match(query, *answer);
  if (!result) return std::unexpected(openalex::LookupError::message(kUnreadable));
  return std::move(*result);
}

std::vector<Match> match_affiliations(const std::vector<std::string>& texts) {
  std::vector<Match> out;
  out.reserve(texts.size());
  bool busy = false;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (busy) {
      out.push_back(std::unexpected(openalex::LookupError::busy()));
      continue;
    }
    // Every request after the first is preceded by a pause.
    if (i > 0) registry::sleep(kPause);
    out.push_back(match_affiliation(texts[i]));
    // Only a busy error stops later requests; after any other error the next text is still tried.
    busy = !out.back() && out.back().error().is_busy();
  }
  return out;
}

}  // namespace vantorel::ror
