#include "article.h"

namespace vantorel::article {

Json to_json(const CropPart& c) {
  return Json{{"page", c.page},         {"l", util::f32(c.l)}, {"t", util::f32(c.t)},
              {"w", util::f32(c.w)},    {"h", util::f32(c.h)}, {"aspect", util::f32(c.aspect)}};
}

Json to_json(const std::vector<CropPart>& crops) {
  Json a = Json::array();
  for (const auto& c : crops) a.push_back(to_json(c));
  return a;
}

Json to_json(const ArticleDisplayItem& d) {
  Json o{{"kind", d.kind},         {"number", d.number},          {"page", d.page},
         {"l", util::f32(d.l)},    {"t", util::f32(d.t)},         {"w", util::f32(d.w)},
         {"h", util::f32(d.h)},    {"aspect", util::f32(d.aspect)}, {"absent", d.absent},
         {"continued", to_json(d.continued)}};
  if (d.typeset) o["typeset"] = table_llm::to_json(*d.typeset);
  return o;
}

Json to_json(const Article& a) {
  Json items = Json::array();
  for (const auto& d : a.display_items) items.push_back(to_json(d));
  Json o{{"abstractParagraphs", a.abstract_paragraphs},
         {"frontMatter", a.front_matter},
         {"sections", a.sections},
         {"displayItems", std::move(items)},
         {"typesetting", a.typesetting}};
  if (!a.citations.empty()) o["citations"] = a.citations;
  return o;
}

}  // namespace vantorel::article
