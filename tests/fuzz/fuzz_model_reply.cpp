// A model's answer: the JSON object found in free text, a cut-off one closed.
#include <string_view>

#include "fuzz_target.h"
#include "models/llm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto reply = vantorel::llm::parse_embedded_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (reply) (void)vantorel::util::dump(*reply);
  return 0;
}
