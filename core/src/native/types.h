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

// Text form (the "section" event): compact, members in declared order, floats in
// their shortest 32-bit form, non-finite as null, bad UTF-8 replaced.
void write_json(std::string& out, const Anchor& a);
void write_json(std::string& out, const Elsewhere& e);
void write_json(std::string& out, const Section& s);
std::string json_text(const Section& s);

// Value form (the "sections" event): floats widened to 64 bits (0.7 becomes
// 0.699999988079071), keys sorted when written; the same members as the text form.
Json to_json(const Anchor& a);
Json to_json(const Elsewhere& e);
Json to_json(const Section& s);
Json to_json(const std::vector<Section>& sections);

}  // namespace vantorel::types
