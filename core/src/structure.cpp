// Stand-ins until the structure record lands: an empty structure, and no head removed.
#include "structure.h"

namespace vantorel::structure {

DocStructure build_from(const StructureInput& input, const pages::Texts&, const pages::Runs&) {
  DocStructure doc;
  doc.title = input.title;
  return doc;
}

void finalize(std::vector<types::Section>&, const pages::Texts&, std::string_view) {}

}  // namespace vantorel::structure
