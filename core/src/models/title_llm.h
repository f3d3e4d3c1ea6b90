#pragma once
// The manuscript's title read by the text model from the first pages, kept only when it
// passes the acceptance test against them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/llm.h"
#include "native/pages.h"

namespace vantorel::title_llm {

// A page's front-matter lines joined by "\n".
struct PageText {
  uint32_t page = 0;
  std::string text;
};

// A line of the first two pages: its text and height (page fraction).
struct LabelLine {
  std::string text;
  float h = 0;
};

// The model's title when accepted, else the rules title; either without a small-type label.
std::string read(const llm::VlmConfig& cfg, const pages::Runs& runs, std::string_view rules_title);

std::vector<PageText> page_texts(const pages::Runs& runs);
// What the model reads: the first page, and the next real page when the first is short or
// a cover sheet; each cut to 2000 characters.
std::vector<std::string> first_pages_text(const std::vector<PageText>& texts);
std::string apply(const llm::VlmConfig& cfg, const std::vector<PageText>& texts, std::string_view rules_title);
std::string tidy(std::string_view title);
bool accept(std::string_view title, const std::vector<std::string>& sent);
// Lower-cased runs of letters and digits, soft hyphens dropped first.
std::vector<std::string> tokens(std::string_view text);
bool same_word(std::string_view title_token, std::string_view page_token);
std::string without_label(std::string_view title, const std::vector<LabelLine>& lines);

}  // namespace vantorel::title_llm
