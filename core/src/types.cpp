#include "types.h"

namespace vantorel::types {
namespace {

Json number(float v, Floats floats) { return floats == Floats::shortest ? util::f32(v) : util::f32_wide(v); }

Json to_json(const Elsewhere& e, Floats floats) {
  Json o{{"page", e.page}};
  if (e.at) o["at"] = to_json(*e.at, floats);
  if (e.differs) o["differs"] = true;
  return o;
}

}  // namespace

Json to_json(const Anchor& a, Floats floats) {
  return Json{{"l", number(a.l, floats)}, {"t", number(a.t, floats)}, {"w", number(a.w, floats)},
              {"h", number(a.h, floats)}};
}

Json to_json(const Section& s, Floats floats) {
  Json o{{"label", s.label}, {"page", s.page}, {"confidence", number(s.confidence, floats)}, {"level", s.level}};
  if (s.at) o["at"] = to_json(*s.at, floats);
  if (!s.also.empty()) {
    Json also = Json::array();
    for (const auto& e : s.also) also.push_back(to_json(e, floats));
    o["also"] = std::move(also);
  }
  util::put_nonempty(o, "locate", s.locate);
  util::put_nonempty(o, "imrad", s.imrad);
  return o;
}

Json to_json(const std::vector<Section>& sections, Floats floats) {
  Json a = Json::array();
  for (const auto& s : sections) a.push_back(to_json(s, floats));
  return a;
}

}  // namespace vantorel::types
