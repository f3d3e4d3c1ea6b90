#pragma once
// ORCID iDs printed in the manuscript or carried by its links, tied to the authors of
// the card when the text rules and the model agree.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

#include "authors/authors.h"
#include "models/llm.h"
#include "native/pages.h"
#include "pdf/signals.h"
#include "util/json.h"

namespace vantorel::orcid_ids {

struct Candidate {
  std::string orcid;
  std::string before;  // text before the iD
  std::string after;   // text after it
  uint32_t page = 0;
  bool from_link = false;
};

// The iDs written in the page texts with a valid check character.
std::vector<Candidate> text_candidates(const pages::Texts& texts);
// The iDs of the links, leaving out those already in `known`.
std::vector<Candidate> link_candidates(const std::vector<pdf::OrcidLink>& links, const pages::Runs& runs,
                                       const std::vector<Candidate>& known);
// Sets the authors' iDs; nothing without candidates or authors.
void apply(const llm::VlmConfig& cfg, authors::AuthorUsage& card, const std::vector<Candidate>& candidates);

// The card's author names, in card order.
using Names = std::vector<std::string>;
// (iD, author index) as the model named them.
using Pairs = std::vector<std::pair<std::string, size_t>>;

// Every author's iD replaced by the grounded reading of the model's reply.
void assign(authors::AuthorUsage& card, const std::vector<Candidate>& candidates, const Json& reply);
std::string prompt(const Names& names, const std::vector<Candidate>& candidates);
Pairs parse_reply(const Json& reply, const Names& names, const std::vector<Candidate>& candidates);
// One iD per author, only where the model and the text rules agree, one to one.
std::vector<std::optional<std::string>> ground(const Names& names, const std::vector<Candidate>& candidates,
                                               const Pairs& pairs);

// The author the words around the iD tie it to.
std::optional<size_t> tied_author(const Names& names, const Candidate& candidate);
// (given name, surname) in normalised form; nothing for a one-word name.
std::optional<std::pair<std::string, std::string>> name_words(std::string_view name);
// Digits made spaces, then the normalised name form.
std::string words_of(std::string_view text);

}  // namespace vantorel::orcid_ids
