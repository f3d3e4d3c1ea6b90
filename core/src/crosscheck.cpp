#include "crosscheck.h"

namespace vantorel::crosscheck {

Json to_json(const AffiliationCheck& c) {
  return Json{{"entries", c.entries}, {"agreed", c.agreed}, {"trimmed", c.trimmed}, {"unmatched", c.unmatched}};
}

Json to_json(const AbstractCheck& c) {
  Json o{{"nativeWords", c.native_words}, {"modelWords", c.model_words}, {"found", c.found}, {"agreed", c.agreed}};
  if (c.ends_at_part) o["endsAtPart"] = true;
  return o;
}

Json to_json(const CrossCheck& c) {
  Json o{{"references", c.references}, {"figures", c.figures},       {"tables", c.tables},
         {"authors", c.authors},       {"invariants", c.invariants}, {"numbers", c.numbers},
         {"numbersChecked", util::or_null(c.numbers_checked)}};
  if (c.affiliations_check) o["affiliationsCheck"] = to_json(*c.affiliations_check);
  if (c.abstract_check) o["abstractCheck"] = to_json(*c.abstract_check);
  return o;
}

}  // namespace vantorel::crosscheck
