// Until the readers land, the reading settles only what the run branches on: the text
// layer and the reading path.
#include "native/structure.h"

#include "util/unicode.h"

namespace vantorel::native::structure {
namespace {

// Fewer words than this over all page texts is no readable text layer.
constexpr size_t kTextLayerWords = 200;

bool has_text_layer(const pages::Texts& texts) {
  size_t words = 0;
  for (const auto& t : texts) {
    words += util::word_count(t.text);
    if (words >= kTextLayerWords) return true;
  }
  return false;
}

}  // namespace

vantorel::structure::StructureInput read_with(const pages::Texts& texts, const pages::Runs&,
                                              const pdf::HeadingSignals* signals,
                                              std::optional<std::string_view> abstract_override) {
  vantorel::structure::StructureInput input;
  if (signals) input.artwork = signals->artwork;
  input.source = "native";
  input.abstract_override = abstract_override.has_value();
  input.text_layer = has_text_layer(texts);
  return input;
}

}  // namespace vantorel::native::structure
