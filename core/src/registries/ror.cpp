#include "registries/ror.h"

namespace vantorel::ror {

Json to_json(const RorResult& result) {
  if (const auto* m = std::get_if<Matched>(&result))
    return Json{{"status", "matched"}, {"id", m->id},           {"name", m->name},
                {"names", m->names},   {"namePresent", m->name_present}, {"location", m->location}};
  Json suggestions = Json::array();
  for (const auto& s : std::get<Unmatched>(result).suggestions)
    suggestions.push_back(Json{{"id", s.id}, {"name", s.name}});
  return Json{{"status", "unmatched"}, {"suggestions", std::move(suggestions)}};
}

// Stand-in until the ROR client lands: no request is made.
std::vector<Match> match_affiliations(const std::vector<std::string>& texts) {
  return std::vector<Match>(texts.size(),
                            std::unexpected(openalex::LookupError::message("ROR matching is not available yet")));
}

}  // namespace vantorel::ror
