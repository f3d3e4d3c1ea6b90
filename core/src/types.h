#pragma once
// One heading of the manuscript as the front end receives it, with its boxes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"

namespace vantorel::types {

// A box in page fractions, origin at the top-left corner.
struct Anchor {
  float l = 0, t = 0, w = 0, h = 0;
};

// Another place where the same label is printed.
struct Elsewhere {
  uint32_t page = 0;
  std::optional<Anchor> at;
  bool differs = false;
};

struct Section {
  std::string label;
  uint32_t page = 0;
  std::optional<Anchor> at;
  std::vector<Elsewhere> also;
  float confidence = 0;
  uint8_t level = 0;
  std::string locate;
  std::string imrad;
};

// The "section" event writes floats in their shortest 32-bit form; the "sections"
// list goes through a JSON value that widens them to 64 bits first.
enum class Floats { shortest, widened };

Json to_json(const Anchor& a, Floats floats);
Json to_json(const Section& s, Floats floats);
Json to_json(const std::vector<Section>& sections, Floats floats);

}  // namespace vantorel::types
