#pragma once
// Structural invariants: facts about the manuscript's own apparatus (numbering of
// figures, tables and references, citations within the list) that should hold.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages.h"
#include "util/json.h"

namespace vantorel::crosscheck {
struct CrossCheck;
}

namespace vantorel::invariants {

// One broken invariant.
struct Invariant {
  std::string id;     // such as "figures.numbering"
  std::string scope;  // "figures", "tables" or "references"
  std::string message;
  std::vector<uint32_t> numbers;
};

// The broken invariants of a cross-check record; `list_page` is the page of the first
// reference entry when the reference reader found one.
std::vector<Invariant> check(const crosscheck::CrossCheck& record, const pages::Texts& texts,
                             std::optional<uint32_t> list_page);

Json to_json(const Invariant& inv);
Json to_json(const std::vector<Invariant>& list);

}  // namespace vantorel::invariants
