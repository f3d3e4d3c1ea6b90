#pragma once
// Count reconciliation: two passages that count the same kind of unit with different
// numbers, judged by the text model.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "article/article.h"
#include "models/llm.h"
#include "numbers/numbers.h"

namespace vantorel::numbers_match {

// One count of a unit in a sentence.
struct Mention {
  std::string unit;  // the normalised unit key
  std::string label;
  std::string sentence;
  std::string paragraph;
  std::string phrase;
  uint64_t count = 0;
  bool hedged = false;
};

// Two mentions of one unit with different counts; `a` was met first.
struct Candidate {
  Mention a;
  Mention b;
};

std::vector<Candidate> candidates(const article::Article& article, std::string_view whole_text);
// The findings for the pairs the model calls unexplained.
std::vector<numbers::NumberFinding> judge(const llm::VlmConfig& cfg, const std::vector<Candidate>& candidates);

}  // namespace vantorel::numbers_match
