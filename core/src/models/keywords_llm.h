#pragma once
// The manuscript's keyword list: found by its label on the first pages, read by the text
// model, kept only where printed, and placed on its page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The first keyword label line on the first four pages.
std::optional<LabelWindow> find(const pages::Texts& texts);
// The lines of a narrow side column that opens with the label, beside the body text.
std::optional<std::string> sidebar_window(uint32_t page, const pages::Runs& runs);
// The keywords read from the printed list; nullopt when no label was found, so no reading ran.
std::optional<std::vector<Keyword>> apply(const llm::VlmConfig& cfg, const pages::Texts& texts,
                                          const pages::Runs& runs);
// The model's items that are printed in the window, cleaned, without repeats, at most 20.
std::vector<std::string> accept(const std::vector<std::string>& items, std::string_view window);
// Joins an item to the one before it where the window prints them across a line break.
void join_wraps(std::vector<std::string>& items, std::string_view window);
// Places every keyword on the page whose runs are given.
void place(std::vector<Keyword>& keywords, const std::vector<pdf::TextRun>& runs);

// Floats are widened: the keywords travel inside the counts payload's JSON value.
Json to_json(const Keyword& k);
Json to_json(const std::vector<Keyword>& keywords);

}  // namespace vantorel::keywords_llm
