#include "registries/author_registries.h"

namespace vantorel::author_registries {
namespace {

Json profile_json(const Profile& p) {
  Json j{{"id", p.id}, {"display_name", p.display_name}, {"registry", name_of(p.registry)}};
  util::put_opt(j, "works", p.works);
  util::put_opt(j, "citations", p.citations);
  util::put_opt(j, "orcid", p.orcid);
  util::put_opt(j, "institution", p.institution);
  return j;
}

struct OutcomeJson {
  Json operator()(const ByOrcid& o) const {
    Json j = profile_json(o.profile);
    j["match"] = "orcid";
    return j;
  }
  Json operator()(const ByName& o) const {
    Json j = profile_json(o.profile);
    j["match"] = o.profile.institution ? "institution" : "name";
    return j;
  }
  Json operator()(const Ambiguous& o) const {
    return Json{{"ambiguous", true}, {"candidates", o.candidates}, {"registry", name_of(o.registry)}};
  }
  Json operator()(const NotFound&) const { return Json{{"none", true}}; }
  Json operator()(const Error& o) const { return Json{{"error", o.text}, {"rateLimited", o.rate_limited}}; }
};

Json printed_json(const Printed& p) {
  Json j = p.check ? orcid::to_json(*p.check) : Json{{"status", "error"}, {"error", p.check.error()}};
  j["orcid"] = p.orcid;
  return j;
}

std::optional<std::string> entry_at(const OptionalTexts& list, size_t i) {
  if (i >= list.size() || !list[i] || list[i]->empty()) return std::nullopt;
  return list[i];
}

}  // namespace

const char* name_of(Registry registry) {
  switch (registry) {
    case Registry::orcid: return "orcid";
    case Registry::semantic_scholar: return "semanticscholar";
    case Registry::openalex: break;
  }
  return "openalex";
}

Json to_json(const Answer& answer) {
  Json j = std::visit(OutcomeJson{}, answer.outcome);
  Json asked = Json::object();
  util::put_opt(asked, "openalex", answer.asked.openalex);
  util::put_opt(asked, "orcid", answer.asked.orcid);
  util::put_opt(asked, "semanticscholar", answer.asked.semantic_scholar);
  j["asked"] = std::move(asked);
  if (answer.printed) j["printed"] = printed_json(*answer.printed);
  return j;
}

// Stand-in until the registry clients land: no registry is asked.
std::vector<Answer> look_up_all(const std::vector<std::string>& names, const OptionalTexts&,
                                const OptionalTexts& orcids) {
  std::vector<Answer> out;
  out.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    Answer a;
    if (auto id = entry_at(orcids, i)) a.printed = Printed{*id, std::unexpected("ORCID checks are not available yet")};
    a.outcome = Error{"Author look-ups are not available yet", false};
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace vantorel::author_registries
