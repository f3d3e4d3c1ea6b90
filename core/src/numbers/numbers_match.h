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

// The counts of units in the abstract and the body sections, in reading order.
std::vector<Mention> mentions(const article::Article& article);
// At most six pairs whose counts the page text prints.
std::vector<Candidate> candidates(const article::Article& article, std::string_view whole_text);
// "count.reconcile" for the pair.
numbers::NumberFinding finding(const Candidate& candidate);
// The mention's paragraph, or a window of it around the sentence when it is long.
std::string passage(const Mention& mention);
// The plural readers see ("icu" is "ICUs").
std::string unit_name(std::string_view key);
// The findings for the pairs the model calls unexplained.
std::vector<numbers::NumberFinding> judge(const llm::VlmConfig& cfg, const std::vector<Candidate>& candidates);

}  // namespace vantorel::numbers_match
