#pragma once
// The PubMed leg of the similar-publications search: a search for PMIDs, their
// summaries, and the abstracts from a full fetch.
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "registries/openalex.h"
#include "registries/similar.h"
#include "util/json.h"

namespace vantorel::similar {

std::expected<std::vector<Publication>, openalex::LookupError> search_pubmed(const Client& client, const Query& query);

// Each phrase quoted (its own quotes removed) in title and abstract, joined by " OR ".
std::string pubmed_term(const Query& query);

// PMID -> abstract of each article of an efetch answer; a later article of a PMID wins.
std::map<std::string, std::string> pubmed_abstracts(std::string_view xml);

// The summaries' records in the order of their "uids", with their abstracts.
std::vector<Publication> read_pubmed(const Json& summary, const std::map<std::string, std::string>& abstracts);

}  // namespace vantorel::similar
