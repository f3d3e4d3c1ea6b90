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

#include "authors/authors.h"
#include "crosscheck/invariants.h"
#include "native/pages.h"
#include "numbers/numbers.h"
#include "util/json.h"

namespace vantorel::parsed {
struct Parsed;
}

namespace vantorel::crosscheck {

// One place where a reference or display is cited; the box is 0 when not known.
struct Mention {
  std::string snippet;
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;
};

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

struct SupplementaryItem {
  std::string kind;  // "figure" or "table"
  std::string label;
  std::string id;
  uint32_t page = 0;
  std::string caption;
  float l = 0, t = 0, w = 0, h = 0;
  std::vector<Mention> mentions;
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

struct AffiliationCheck {
  uint32_t entries = 0;
  uint32_t agreed = 0;
  uint32_t trimmed = 0;
  uint32_t unmatched = 0;
};

struct AbstractCheck {
  uint32_t native_words = 0;
  uint32_t model_words = 0;
  bool found = false;
  bool agreed = false;
  bool ends_at_part = false;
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

// The cross-check of one native reading: the reference list, and the figures and tables
// that have a caption (`figures`, `tables`) against those the text mentions. The full
// text is the page texts joined by a blank line.
CrossCheck cross_check(const parsed::Parsed& parsed, std::string_view full_text, const std::vector<uint32_t>& figures,
                       const std::vector<uint32_t>& tables, const pages::Runs& runs, const pages::Texts& texts);

// The figure and table usage (in that order) from the mentions in a whole text, on top of
// the caption numbers given; both come back with empty mentions and supplementary items.
std::pair<DisplayUsage, DisplayUsage> display_from_text(std::string_view text, const std::vector<uint32_t>& figures,
                                                        const std::vector<uint32_t>& tables);

Json to_json(const Mention& m);
Json to_json(const Reference& r);
Json to_json(const RefUsage& u);
Json to_json(const SupplementaryItem& s);
Json to_json(const DisplayUsage& u);
Json to_json(const AffiliationCheck& c);
Json to_json(const AbstractCheck& c);
Json to_json(const CrossCheck& c);

}  // namespace vantorel::crosscheck
