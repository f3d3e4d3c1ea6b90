#include "registries/reference_fields.h"

namespace vantorel::reference_fields {
namespace {

Json people_json(const std::vector<Person>& people) {
  Json out = Json::array();
  for (const auto& p : people) {
    Json j{{"family", p.family}};
    util::put_nonempty(j, "given", p.given);
    out.push_back(std::move(j));
  }
  return out;
}

Json fields_json(const RefFields& f) {
  Json j{{"number", f.number},
         {"kind", f.kind},
         {"authors", people_json(f.authors)},
         {"year", f.year},
         {"title", f.title}};
  for (auto [key, value] : {std::pair{"group", &f.group},         {"yearSuffix", &f.year_suffix},
                            {"container", &f.container},          {"volume", &f.volume},
                            {"issue", &f.issue},                  {"pages", &f.pages},
                            {"edition", &f.edition},              {"publisher", &f.publisher},
                            {"place", &f.place},                  {"doi", &f.doi},
                            {"url", &f.url},                      {"accessed", &f.accessed}})
    util::put_nonempty(j, key, *value);
  if (f.et_al) j["etAl"] = true;
  if (!f.editors.empty()) j["editors"] = people_json(f.editors);
  return j;
}

}  // namespace

Json to_json(const Outcome& outcome) {
  Json j{{"number", outcome.number}};
  if (outcome.fields) j["fields"] = fields_json(*outcome.fields);
  util::put_nonempty(j, "reason", outcome.reason);
  return j;
}

// Stand-in until the reading lands: the model is not asked, so no entry is read.
std::vector<Outcome> read(const llm::VlmConfig&, const Entries& entries) {
  std::vector<Outcome> out;
  out.reserve(entries.size());
  for (const auto& [number, text] : entries) out.push_back(Outcome{number, std::nullopt, kNotRead});
  return out;
}

}  // namespace vantorel::reference_fields
