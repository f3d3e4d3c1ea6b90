#pragma once
// Structural invariants: facts about the manuscript's own apparatus (numbering of
// figures, tables and references, citations within the list) that should hold.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/pages.h"
#include "util/json.h"

namespace vantorel::crosscheck {
struct CrossCheck;
struct DisplayUsage;
}  // namespace vantorel::crosscheck

namespace vantorel::invariants {

// One broken invariant.
struct Invariant {
  std::string id;     // such as "figures.numbering"
  std::string scope;  // "figures", "tables" or "references"
  std::string message;
  std::vector<uint32_t> numbers;

  bool operator==(const Invariant&) const = default;
};

// The broken invariants of a cross-check record, in check order; `list_page` is the page
// of the first reference entry when the reference reader found one.
std::vector<Invariant> check(const crosscheck::CrossCheck& record, const pages::Texts& texts,
                             std::optional<uint32_t> list_page);

// The most skipped numbers one numbering invariant lists.
inline constexpr size_t kMostGapsListed = 1000;

// Caption numbers that skip a number below the largest (`kind` is "Figure" or "Table").
std::optional<Invariant> numbering_gap(std::string_view scope, std::string_view kind,
                                       const crosscheck::DisplayUsage& usage);
// Numbers first mentioned on an earlier page than the number before them.
std::optional<Invariant> mention_order(std::string_view scope, std::string_view kind,
                                       const crosscheck::DisplayUsage& usage);

Json to_json(const Invariant& inv);
Json to_json(const std::vector<Invariant>& list);

}  // namespace vantorel::invariants
