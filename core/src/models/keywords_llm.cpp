#include "models/keywords_llm.h"

namespace vantorel::keywords_llm {

// Stand-ins until the keyword reading lands: no label, no keywords, nothing to place.
std::optional<LabelWindow> find(const pages::Texts&) { return std::nullopt; }

std::optional<std::vector<Keyword>> apply(const llm::VlmConfig&, const pages::Texts&, const pages::Runs&) {
  return std::nullopt;
}

void place(std::vector<Keyword>&, const std::vector<pdf::TextRun>&) {}

Json to_json(const Keyword& k) {
  Json o{{"text", k.text}, {"page", k.page}};
  if (k.at) o["at"] = types::to_json(*k.at);
  util::put_nonempty(o, "line", k.line);
  return o;
}

Json to_json(const std::vector<Keyword>& keywords) { return util::json_array(keywords); }

}  // namespace vantorel::keywords_llm
