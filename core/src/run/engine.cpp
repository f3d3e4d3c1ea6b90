#include "run/engine.h"

namespace vantorel::engine {

const char* revision() { return VT_BUILD_REVISION; }

Stamp stamp(const std::string& model, const std::string& structure) {
  return Stamp{revision(), model, structure, kSchema, kParser};
}

Json to_json(const Stamp& s) {
  return Json{{"revision", s.revision}, {"model", s.model}, {"schema", s.schema}, {"structure", s.structure},
              {"parser", s.parser}};
}

}  // namespace vantorel::engine
