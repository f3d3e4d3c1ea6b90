// Stand-in until the trigram judge lands: learning finds nothing, applying changes nothing.
#include "ligatures.h"

namespace vantorel::ligatures {

Repair Repair::learn(const std::vector<std::string>&) { return Repair{}; }

std::string Repair::apply(std::string_view text) const { return std::string(text); }

void Repair::apply_page(std::string& text, std::vector<pdf::TextRun>& runs) const {
  text = apply(text);
  for (auto& r : runs) r.text = apply(r.text);
}

}  // namespace vantorel::ligatures
