#pragma once
// The cross-check record behind every "crosscheck" event: reference, figure and table
// usage, the authors card, structural invariants, number findings and the two model checks.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authors/author_llm.h"
#include "authors/authors.h"
#include "crosscheck/invariants.h"
#include "models/abstract_llm.h"
#include "native/displays/displays.h"
#include "native/pages.h"
#include "native/parsed.h"
#include "numbers/numbers.h"
#include "util/json.h"

namespace vantorel::parsed {
struct Parsed;
}

namespace vantorel::crosscheck {

// One entry of the reference list.
struct Reference {
  uint32_t number = 0;
  std::string authors;
  std::string title;
  std::string detail;
  std::vector<Mention> mentions;
  std::optional<Mention> bib;  // where the entry is printed in the list
  std::string printed;
};

struct RefUsage {
  bool available = false;
  uint32_t total = 0;
  std::vector<uint32_t> uncited;
  uint32_t citations_without_match = 0;
  std::vector<Mention> unmatched_citations;
  std::vector<Reference> references;
  std::vector<std::pair<uint32_t, uint32_t>> duplicates;  // (printed again, first printing)
};

// The usage of figures or of tables.
struct DisplayUsage {
  std::vector<uint32_t> defined;
  std::vector<uint32_t> referenced;
  std::vector<uint32_t> defined_not_referenced;
  std::vector<uint32_t> referenced_not_defined;
  std::map<uint32_t, std::vector<Mention>> mentions;
  std::vector<SupplementaryItem> supplementary;
};

struct CrossCheck {
  RefUsage references;
  DisplayUsage figures;
  DisplayUsage tables;
  authors::AuthorUsage authors;
  std::vector<invariants::Invariant> invariants;
  std::vector<numbers::NumberFinding> numbers;
  std::optional<numbers::NumbersChecked> numbers_checked;
  std::optional<AffiliationCheck> affiliations_check;
  std::optional<AbstractCheck> abstract_check;
};

// The cross-check of one native reading: the reference list, the figures and tables that
// have a caption (`figures`, `tables`) against those the text mentions, the authors card
// and the invariants; line-end hyphen markers healed in every text it shows. The full text
// is the page texts joined by a blank line.
CrossCheck cross_check(const parsed::Parsed& parsed, std::string_view full_text, const std::vector<uint32_t>& figures,
                       const std::vector<uint32_t>& tables, const pages::Runs& runs, const pages::Texts& texts);

Json to_json(const Reference& r);
Json to_json(const RefUsage& u);
Json to_json(const DisplayUsage& u);
Json to_json(const CrossCheck& c);

}  // namespace vantorel::crosscheck
