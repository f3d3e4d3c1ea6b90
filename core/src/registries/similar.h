#pragma once
// Published work like the manuscript, found from search phrases the local model
// draws from its title and abstract.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/llm.h"
#include "util/json.h"
#include "util/result.h"

namespace vantorel::similar {

inline constexpr const char* kNothingToSearch = "The manuscript has no title or abstract to search with.";

enum class Source { openalex, semantic_scholar, pubmed };

struct Publication {
  std::string title;
  std::vector<std::string> authors;  // the first three
  bool et_al = false;
  std::optional<uint32_t> year;
  std::string venue;
  std::optional<std::string> doi;
  std::string url;
  std::string abstract_text;
  std::vector<Source> sources;
  float similarity = 0;
};

struct Query {
  std::vector<std::string> phrases;
  bool biomedical = false;  // PubMed is asked too
};

// One registry's part: "ok", "error", "busy", "skipped" or "nokey", and how many it found.
struct Asked {
  Source source = Source::openalex;
  std::string status;
  uint64_t found = 0;
};

struct Found {
  Query query;
  std::vector<Publication> publications;  // ranked
  std::vector<Asked> asked;               // OpenAlex, Semantic Scholar, PubMed
};

// Every member is written, absent ones as null.
Json to_json(const Found& found);

// The only error is kNothingToSearch.
[[nodiscard]] Result<Found> find(const llm::VlmConfig& cfg, const std::string& title, const std::string& abstract_text);

}  // namespace vantorel::similar
