#pragma once
// Where the registries' APIs live. The product always uses the public addresses
// compiled in; a test aims them at a loopback server of its own for a scope. No
// environment variable can move them: the requests carry the user's keys.
#include <string>
#include <string_view>

#include "registries/setting.h"

namespace vantorel::registry {

struct Endpoints {
  std::string openalex = "https://api.openalex.org";
  std::string semantic_scholar = "https://api.semanticscholar.org/graph/v1";
  std::string orcid = "https://pub.orcid.org/v3.0";
  std::string ror = "https://api.ror.org";
  std::string crossref = "https://api.crossref.org";
  std::string eutils = "https://eutils.ncbi.nlm.nih.gov/entrez/eutils";
};

Setting<Endpoints>& endpoints_setting();
// The addresses in force now.
inline Endpoints endpoints() { return endpoints_setting().get(); }
using EndpointsScope = SettingScope<Endpoints, endpoints_setting>;

// Identifier addresses: parts of the identifiers themselves, never moved.
inline constexpr std::string_view kRorIdPrefix = "https://ror.org/";
inline constexpr std::string_view kOrcidIdPrefix = "https://orcid.org/";
inline constexpr std::string_view kSemanticScholarAuthorPage = "https://www.semanticscholar.org/author/";
inline constexpr std::string_view kDoiResolver = "https://doi.org/";
inline constexpr std::string_view kPubmedSite = "https://pubmed.ncbi.nlm.nih.gov/";
inline constexpr std::string_view kDoiResolverHttp = "http://doi.org/";
inline constexpr std::string_view kDoiResolverSecondHost = "https://dx.doi.org/";

}  // namespace vantorel::registry
