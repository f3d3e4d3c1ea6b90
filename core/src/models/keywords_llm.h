#pragma once
// The manuscript's keyword list: found by its label on the first pages, read by the text
// model, kept only where printed, and placed on its page.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/llm.h"
#include "native/pages.h"
#include "native/types.h"
#include "pdf/page.h"
#include "util/json.h"

namespace vantorel::keywords_llm {

struct Keyword {
  std::string text;
  std::string line;  // the printed label line; empty until placed
  std::optional<types::Anchor> at;
  uint32_t page = 0;  // the page of the label
};

// A keyword label's page and the text from the label on.
struct LabelWindow {
  uint32_t page = 0;
  std::string text;
};

std::optional<LabelWindow> find(const pages::Texts& texts);
// The keywords read from the printed list; nullopt when no reading ran.
std::optional<std::vector<Keyword>> apply(const llm::VlmConfig& cfg, const pages::Texts& texts,
                                          const pages::Runs& runs);
// Places every keyword on the page whose runs are given.
void place(std::vector<Keyword>& keywords, const std::vector<pdf::TextRun>& runs);

// Floats are widened: the keywords travel inside the counts payload's JSON value.
Json to_json(const Keyword& k);
Json to_json(const std::vector<Keyword>& keywords);

}  // namespace vantorel::keywords_llm
