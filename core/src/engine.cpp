/*
 * Builds the build stamp from the revision, model, structure, schema and parser, and writes it out
 * as a JSON object.
 */
#include "engine.h"

namespace vantorel::engine {

Stamp stamp(const std::string& model, const std::string& structure) {
  return Stamp{VT_BUILD_REVISION, model, structure, kSchema, kParser};
}

Json to_json(const Stamp& s) {
  return Json{{"revision", s.revision}, {"model", s.model}, {"schema", s.schema}, {"structure", s.structure},
              {"parser", s.parser}};
}

}  // namespace vantorel::engine
