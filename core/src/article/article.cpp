/*
 * Serialises the article's records to JSON for the article event, each composite record calling
 * the converters of its parts. put_region writes the page and box of crops and display items in
 * one place, so both carry the same six keys, with floats widened by util::f32_wide. Members that
 * are optional, false, zero or empty are left out of the output rather than written as null. A
 * placement value outside the three enumerators becomes JSON null.
 */
#include "article/article.h"

namespace vantorel::article {
namespace {

// The page and box members shared by a crop and a display item.
void put_region(Json& o, uint32_t page, float l, float t, float w, float h, float aspect) {
  // Assigns into an object the caller has already started, so keys written before, such as kind
  // and label, stay in place.
  o["page"] = page;
  o["l"] = util::f32_wide(l);
  o["t"] = util::f32_wide(t);
  o["w"] = util::f32_wide(w);
  o["h"] = util::f32_wide(h);
  o["aspect"] = util::f32_wide(aspect);
}

}  // namespace

Json to_json(DisplayPlacement p) {
  switch (p) {
    case DisplayPlacement::in_context:
      return "in-context";
    case DisplayPlacement::end_of_document:
      return "end-of-document";
    case DisplayPlacement::unmentioned:
      return "unmentioned";
  }
  // Reached only for a value outside the three enumerators, which then comes out as JSON null.
  return nullptr;
}

Json to_json(const CropPart& c) {
  // Starts from an explicit empty object, so the result is an object before put_region fills it.
  Json o = Json::object();
  put_region(o, c.page, c.l, c.t, c.w, c.h, c.aspect);
  return o;
}

Json to_json(const std::vector<CropPart>& crops) { return util::json_array(crops); }

Json to_json(const FrontBlock& b) {
  Json o{{"head", b.head}, {"paragraphs", b.paragraphs}, {"beforeAbstract", b.before_abstract}};
  util::put_nonempty(o, "items", b.items);
  if (b.figure) o["figure"] = to_json(*b.figure);
  return o;
}

Json to_json(const ArticleSection& s) {
  return Json{{"head", s.head}, {"enumeration", s.enumeration}, {"paragraphs", s.paragraphs}};
}

Json to_json(const ArticleDisplayItem& d) {
  // The text members come first; put_region then adds the page, the box and the aspect to the same
  // object.
  Json o{{"kind", d.kind}, {"number", d.number}, {"label", d.label}, {"caption", d.caption}};
  put_region(o, d.page, d.l, d.t, d.w, d.h, d.aspect);
  if (d.placement) o["placement"] = to_json(*d.placement);
  if (d.artwork_inferred) o["artworkInferred"] = true;
  if (d.rotate != 0) o["rotate"] = d.rotate;
  if (d.typeset) o["typeset"] = table_llm::to_json(*d.typeset);
  if (d.absent) o["absent"] = true;
  if (!d.continued.empty()) o["continued"] = to_json(d.continued);
  return o;
}

Json to_json(const TypesettingLog& log) {
  return Json{{"furnitureLines", log.furniture_lines},
              {"boilerplatePages", log.boilerplate_pages},
              {"columnedPages", log.columned_pages},
              {"linesJoined", log.lines_joined},
              {"paragraphs", log.paragraphs},
              {"hyphensHealed", log.hyphens_healed},
              {"captionLines", log.caption_lines},
              {"cellLines", log.cell_lines},
              {"itemsInContext", log.items_in_context},
              {"itemsFromPlates", log.items_from_plates},
              {"legendCaptions", log.legend_captions},
              {"itemsFromAttachments", log.items_from_attachments}};
}

Json to_json(const Article& a) {
  Json o{{"abstractParagraphs", a.abstract_paragraphs},
         {"frontMatter", util::json_array(a.front_matter)},
         {"sections", util::json_array(a.sections)},
         {"displayItems", util::json_array(a.display_items)},
         {"typesetting", to_json(a.typesetting)}};
  // An empty citation list leaves the key out.
  if (!a.citations.empty()) o["citations"] = util::json_array(a.citations);
  return o;
}

}  // namespace vantorel::article
