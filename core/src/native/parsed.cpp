#include "native/parsed.h"

namespace vantorel::parsed {
namespace {

// A mention map as a list of {key, mentions}, in key order.
template <class Key, class KeyJson>
Json mention_map(const std::map<Key, std::vector<crosscheck::Mention>>& map, KeyJson key_json) {
  Json a = Json::array();
  for (const auto& [key, mentions] : map) {
    Json o = key_json(key);
    o["mentions"] = util::json_array(mentions);
    a.push_back(std::move(o));
  }
  return a;
}

}  // namespace

Json to_json(const RawAuthor& a) {
  return {{"given", a.given}, {"family", a.family}, {"affiliations", a.affiliations}, {"corresponding", a.corresponding}};
}

Json to_json(const Byline& b) {
  Json keyed = Json::array();
  for (const auto& [key, text] : b.keyed_affiliations) keyed.push_back({{"key", key}, {"text", text}});
  return {{"authors", util::json_array(b.authors)},
          {"affiliations", b.affiliations},
          {"keyed_affiliations", keyed},
          {"found", b.found}};
}

Json to_json(const DisplayMentions& m) {
  const auto numbered = [](uint32_t n) { return Json{{"number", n}}; };
  const auto kind_id = [](const std::pair<std::string, std::string>& k) { return Json{{"kind", k.first}, {"id", k.second}}; };
  return {{"figures", mention_map(m.figures, numbered)},
          {"tables", mention_map(m.tables, numbered)},
          {"supplementary", mention_map(m.supplementary, kind_id)}};
}

Json to_json(const Parsed& p) {
  Json o{{"bibliography", bib::to_json(p.bibliography)},
         {"byline", to_json(p.byline)},
         {"display_mentions", to_json(p.display_mentions)}};
  util::put_opt(o, "references_page", p.references_page);
  return o;
}

}  // namespace vantorel::parsed
