#pragma once
// The abstract's extent checked by the text model: where it starts and ends, grounded
// in the printed front text and compared with the rule-based abstract.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/llm.h"
#include "native/pages.h"
#include "util/json.h"

namespace vantorel::crosscheck {

// The model's reading of the abstract's extent against the rules'.
struct AbstractCheck {
  uint32_t native_words = 0;
  uint32_t model_words = 0;
  bool found = false;
  bool agreed = false;
  bool ends_at_part = false;
};
Json to_json(const AbstractCheck& c);

}  // namespace vantorel::crosscheck

namespace vantorel::abstract_llm {

struct Checked {
  crosscheck::AbstractCheck check;
  std::optional<std::string> grounded;  // the model's abstract, when found in the text
};

// Put before each word of a footnote block in the window: the model reads those
// words unmarked, and the grounded abstract leaves them out.
inline constexpr std::string_view kFootnoteMark = "\uE000";

// A whitespace-separated token as printed, and its letters and digits lower-cased.
struct Word {
  std::string_view printed;
  std::string norm;
};
// The tokens of a text whose normal form is not empty; they borrow from the text.
std::vector<Word> words_of(std::string_view text);

// Nothing when the front text is empty, the model call fails or the reply has no "first".
std::optional<Checked> check(const llm::VlmConfig& cfg, const pages::Runs& runs, std::string_view rules_abstract);

// The front text the model reads: the first pages' lines, footnote blocks marked.
std::string window(const pages::Runs& runs);
// The reply read against the window it was asked about.
std::optional<Checked> judge(const Json& reply, std::string_view window, std::string_view rules_abstract);
// The printed text between the model's "first" and "after" phrases.
std::optional<std::string> ground(const Json& reply, std::string_view window);
// Where the phrase starts at or after `start`; its last word may be cut short. Nothing
// for a phrase of fewer than `least` words.
std::optional<size_t> find(std::span<const Word> words, std::string_view phrase, size_t start, size_t least);
crosscheck::AbstractCheck compare(std::string_view rules_abstract, const std::optional<std::string>& grounded);
// The text cut before a copyright line that follows more than 29 words.
std::string without_copyright(std::string_view text);

}  // namespace vantorel::abstract_llm
