// The structure input and record as JSON, for inspecting a reading from the shell.
#include "structure/structure.h"

namespace vantorel::structure {

// Turns the counts, the structure input and the finished structure record into JSON objects with
// one key per field. Nested parts go through their own namespace's to_json, string lists through
// util::json_array, and the record's counts reuse the Counts overload. Nothing is checked or
// changed on the way.
Json to_json(const Counts& c) {
  return {{"abstract_words", c.abstract_words}, {"body_words", c.body_words}, {"references", c.references},
          {"display_items", c.display_items},   {"tables", c.tables},         {"figures", c.figures},
          {"authors", c.authors}};
}

// Keys match the input's field names one to one, so the dump shows the reading exactly as
// build_from receives it, override flag and text layer included.
Json to_json(const StructureInput& in) {
  return {{"title", in.title},
          {"abstract_text", in.abstract_text},
          {"body", in.body},
          {"headings", types::to_json(in.headings)},
          {"captions", native::displays::to_json(in.captions)},
          {"supplementary", util::json_array(in.supplementary)},
          {"parsed", parsed::to_json(in.parsed)},
          {"artwork", pdf::to_json(in.artwork)},
          {"display_lines", util::json_array(in.display_lines)},
          {"number_heavy_lines", util::json_array(in.number_heavy_lines)},
          {"source", in.source},
          {"abstract_words", in.abstract_words},
          {"body_words", in.body_words},
          {"abstract_override", in.abstract_override},
          {"text_layer", in.text_layer}};
}

Json to_json(const DocStructure& doc) {
  return {{"title", doc.title},
          {"abstract_text", doc.abstract_text},
          {"body", doc.body},
          {"sections", types::to_json(doc.sections)},
          {"crosscheck", crosscheck::to_json(doc.crosscheck)},
          {"counts", to_json(doc.counts)}};
}

}  // namespace vantorel::structure
