// vt-inspect signals FILE: the heading signals of a PDF (outline, bold lines, line fonts,
// artwork per page) and the ORCID links of its first 12 pages, as JSON.
#include <cstdio>

#include "inspect.h"
#include "pdf/signals.h"
#include "run/analysis_steps.h"
#include "util/json.h"

namespace vantorel::inspect {
namespace {

int signals_main(const std::vector<std::string>& args) {
  auto bytes = file_only(args, "signals");
  if (!bytes) return bytes.error();
  Json out = pdf::to_json(pdf::heading_signals(*bytes));
  out["orcid_links"] = pdf::to_json(pdf::orcid_links(*bytes, analysis::kOrcidPages));
  std::puts(util::dump_pretty(out).c_str());
  return 0;
}

const Registrar reg("signals", "FILE", &signals_main);

}  // namespace
}  // namespace vantorel::inspect
