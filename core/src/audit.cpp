// Stand-in until the ledger lands: no line.
#include "audit.h"

namespace vantorel::audit {

std::vector<std::string> report_from(const structure::StructureInput&, const pages::Texts&, const pages::Runs&) {
  return {};
}

}  // namespace vantorel::audit
