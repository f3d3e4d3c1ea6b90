#include "authors/authors.h"

#include <algorithm>

namespace vantorel::authors {

void one_affiliation_for_all(AuthorUsage& card) {
  if (card.affiliations.size() != 1 || card.authors.empty()) return;
  bool none_has_one = std::ranges::all_of(card.authors, [](const AuthorEntry& a) { return a.affiliations.empty(); });
  if (!none_has_one) return;
  for (auto& a : card.authors) a.affiliations = {card.affiliations.front()};
}

Json to_json(const AuthorEntry& a) {
  Json o{{"name", a.name}, {"corresp", a.corresp}, {"affiliations", a.affiliations}};
  util::put_opt(o, "orcid", a.orcid);
  return o;
}

Json to_json(const AuthorUsage& card) {
  return Json{{"available", card.available},
              {"authors", util::json_array(card.authors)},
              {"affiliations", card.affiliations},
              {"verified", card.verified}};
}

}  // namespace vantorel::authors
