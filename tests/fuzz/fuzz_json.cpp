// Every text from outside that is read as JSON (model replies, bridge messages,
// library records, the key file) goes through util::parse_json; what parses is
// written again, as records and events are.
#include <string_view>

#include "fuzz_target.h"
#include "util/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed = vantorel::util::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parsed) (void)vantorel::util::dump(*parsed);
  return 0;
}
