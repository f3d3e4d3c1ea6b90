#pragma once
// Abstract results against the body: abstract sentences whose numbers the body never
// prints, put to the text model with the body passages most likely to report them.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "article/article.h"
#include "models/llm.h"
#include "numbers/numbers.h"

namespace vantorel::numbers_abstract {

struct Passage {
  std::string label;  // the heading of the section it comes from
  std::string text;
};

// One question for the model.
struct Ask {
  std::string sentence;
  std::vector<std::string> numbers;  // as printed, never empty
  std::vector<Passage> passages;     // best first
};

// Dashes (figure, minus, en, em) to "-" and the odd spaces to " "; nothing else changes.
std::string norm(std::string_view text);
// The lower-cased words of three or more letters, less the common ones.
std::set<std::string> words(std::string_view text);
// The first 1500 characters.
std::string_view clip(std::string_view text);

// The questions and the number of abstract results examined.
std::pair<std::vector<Ask>, uint32_t> asks(const article::Article& article, std::string_view whole_text);
// The model's proposal for one of the question's numbers, verified against the texts.
std::optional<numbers::NumberFinding> check(const Ask& ask, std::string_view abstract_number,
                                            std::string_view body_quote, std::string_view body_number);
// The verified findings, each with its places.
std::vector<numbers::NumberFinding> judge(const llm::VlmConfig& cfg, const std::vector<Ask>& asks);

}  // namespace vantorel::numbers_abstract
