/*
 * Turns the reading-view records of an article into JSON objects with camelCase keys, each
 * converter calling the converters of the records it holds. Coordinates and aspects go through
 * util::f32 before they are stored. Members that are optional, false or zero, such as placement,
 * artworkInferred, rotate, typeset, absent and continued, are written only when set, and citations
 * only when non-empty. A reader of the output must therefore treat a missing key as its default.
 */
#include "article.h"

namespace vantorel::article {
namespace {

// Maps each placement to its hyphenated text; the empty string after the switch is returned only
// for a value outside the three enumerators.
const char* placement_text(DisplayPlacement p) {
  switch (p) {
    case DisplayPlacement::in_context:
      return "in-context";
    case DisplayPlacement::end_of_document:
      return "end-of-document";
    case DisplayPlacement::unmentioned:
      return "unmentioned";
  }
  return "";
}

}  // namespace

// Each coordinate and the aspect pass through util::f32 before they go into the object.
Json to_json(const CropPart& c) {
  return Json{{"page", c.page},      {"l", util::f32(c.l)}, {"t", util::f32(c.t)},
              {"w", util::f32(c.w)}, {"h", util::f32(c.h)}, {"aspect", util::f32(c.aspect)}};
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
  Json o{{"kind", d.kind},       {"number", d.number},    {"label", d.label},   {"caption", d.caption},
         {"page", d.page},       {"l", util::f32(d.l)},   {"t", util::f32(d.t)}, {"w", util::f32(d.w)},
         {"h", util::f32(d.h)},  {"aspect", util::f32(d.aspect)}};
  // This member and the flags below are added only when set, so a false flag or a rotation of 0
  // does not appear in the object.
  if (d.placement) o["placement"] = placement_text(*d.placement);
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
  // An empty citation list leaves the key out rather than writing an empty array.
  if (!a.citations.empty()) o["citations"] = util::json_array(a.citations);
  return o;
}

}  // namespace vantorel::article
