// vt-inspect words FILE PAGE: the word runs of one page (from 1; 0 is page 1) as JSON,
// ligature-repaired, line-end hyphen markers (U+0002) still in place.
#include <cstdio>

#include "inspect.h"
#include "pdf/intake.h"
#include "util/json.h"

namespace vantorel::inspect {
namespace {

int words_main(const std::vector<std::string>& args) {
  auto input = file_and_page(args, "words");
  if (!input) return input.error();
  auto words = pdf::word_runs(input->bytes, input->page);
  if (!words) {
    std::fprintf(stderr, "vt-inspect: %s\n", words.error().c_str());
    return 1;
  }
  std::puts(util::dump_pretty(pdf::to_json(*words)).c_str());
  return 0;
}

const Registrar reg("words", "FILE PAGE", &words_main);

}  // namespace
}  // namespace vantorel::inspect
