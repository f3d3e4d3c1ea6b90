#pragma once
// The provenance stamp of one analysis: which build, model and reading path made it.
#include <cstdint>
#include <string>

#include "util/json.h"

namespace vantorel::engine {

inline constexpr uint32_t kSchema = 1;
inline constexpr uint32_t kParser = 148;

struct Stamp {
  std::string revision;   // twelve lower-case hex digits fixed at build time
  std::string model;
  std::string structure;  // the reading path: "native" or "vision"
  uint32_t schema = kSchema;
  uint32_t parser = kParser;
};

// The build's revision tag.
const char* revision();
Stamp stamp(const std::string& model, const std::string& structure);
Json to_json(const Stamp& s);

}  // namespace vantorel::engine
