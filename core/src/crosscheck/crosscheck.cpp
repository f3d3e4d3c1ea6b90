#include "crosscheck/crosscheck.h"

#include <tuple>

#include "crosscheck/display_usage.h"
#include "crosscheck/references.h"
#include "native/parsed.h"
#include "pdf/soft_hyphen.h"

namespace vantorel::crosscheck {
namespace {

void heal(std::string& text) {
  if (text.find('\x02') != std::string::npos) text = soft_hyphen::heal_joined(text);
}

void heal(std::vector<Mention>& list) {
  for (auto& m : list) heal(m.snippet);
}

// The texts the record shows, joined where a line-end hyphen split a word; an entry's
// printed text keeps its markers.
void heal_shown_texts(CrossCheck& c) {
  heal(c.references.unmatched_citations);
  for (auto& r : c.references.references) {
    for (auto* text : {&r.authors, &r.title, &r.detail}) heal(*text);
    heal(r.mentions);
    if (r.bib) heal(r.bib->snippet);
  }
  for (auto* usage : {&c.figures, &c.tables})
    for (auto& [number, list] : usage->mentions) heal(list);
  for (auto& a : c.authors.authors) {
    heal(a.name);
    for (auto& affiliation : a.affiliations) heal(affiliation);
  }
  for (auto& affiliation : c.authors.affiliations) heal(affiliation);
}

void put_box(Json& o, float l, float t, float w, float h) {
  o["l"] = util::f32(l);
  o["t"] = util::f32(t);
  o["w"] = util::f32(w);
  o["h"] = util::f32(h);
}

}  // namespace

CrossCheck cross_check(const parsed::Parsed& parsed, std::string_view full_text, const std::vector<uint32_t>& figures,
                       const std::vector<uint32_t>& tables, const pages::Runs& runs, const pages::Texts& texts) {
  CrossCheck check;
  check.references = references_usage(parsed.bibliography, runs, texts);
  std::tie(check.figures, check.tables) = display_from_text(full_text, figures, tables);
  // The native reading's mention lists come first; the page lines fill only the gaps.
  check.figures.mentions = parsed.display_mentions.figures;
  check.tables.mentions = parsed.display_mentions.tables;
  page_line_mentions(texts, check.figures, check.tables);
  check.authors = authors::native_card(parsed.byline);
  check.invariants = invariants::check(check, texts, parsed.bibliography.first_page);
  heal_shown_texts(check);
  return check;
}

Json to_json(const Mention& m) {
  Json o{{"snippet", m.snippet}, {"page", m.page}};
  put_box(o, m.l, m.t, m.w, m.h);
  return o;
}

Json to_json(const Reference& r) {
  Json o{{"number", r.number},
         {"authors", r.authors},
         {"title", r.title},
         {"detail", r.detail},
         {"cited", r.mentions.size()},
         {"mentions", util::json_array(r.mentions)}};
  if (r.bib) o["bib"] = to_json(*r.bib);
  util::put_nonempty(o, "printed", r.printed);
  return o;
}

Json to_json(const RefUsage& u) {
  Json o{{"available", u.available},
         {"total", u.total},
         {"uncited", u.uncited},
         {"citationsWithoutMatch", u.citations_without_match},
         {"unmatchedCitations", util::json_array(u.unmatched_citations)},
         {"references", util::json_array(u.references)}};
  if (!u.duplicates.empty()) {
    Json pairs = Json::array();
    for (const auto& [again, first] : u.duplicates) pairs.push_back(Json::array({again, first}));
    o["duplicates"] = std::move(pairs);
  }
  return o;
}

Json to_json(const SupplementaryItem& s) {
  Json o{{"kind", s.kind},       {"label", s.label}, {"id", s.id}, {"page", s.page}, {"caption", s.caption},
         {"mentions", util::json_array(s.mentions)}};
  put_box(o, s.l, s.t, s.w, s.h);
  return o;
}

Json to_json(const DisplayUsage& u) {
  Json mentions = Json::object();
  for (const auto& [number, list] : u.mentions) mentions[std::to_string(number)] = util::json_array(list);
  Json o{{"defined", u.defined},
         {"referenced", u.referenced},
         {"definedNotReferenced", u.defined_not_referenced},
         {"referencedNotDefined", u.referenced_not_defined},
         {"mentions", std::move(mentions)}};
  if (!u.supplementary.empty()) o["supplementary"] = util::json_array(u.supplementary);
  return o;
}

Json to_json(const AffiliationCheck& c) {
  return Json{{"entries", c.entries}, {"agreed", c.agreed}, {"trimmed", c.trimmed}, {"unmatched", c.unmatched}};
}

Json to_json(const AbstractCheck& c) {
  Json o{{"nativeWords", c.native_words}, {"modelWords", c.model_words}, {"found", c.found}, {"agreed", c.agreed}};
  if (c.ends_at_part) o["endsAtPart"] = true;
  return o;
}

Json to_json(const CrossCheck& c) {
  Json o{{"references", to_json(c.references)},
         {"figures", to_json(c.figures)},
         {"tables", to_json(c.tables)},
         {"authors", authors::to_json(c.authors)},
         {"invariants", invariants::to_json(c.invariants)},
         {"numbers", numbers::to_json(c.numbers)},
         {"numbersChecked", c.numbers_checked ? numbers::to_json(*c.numbers_checked) : Json(nullptr)}};
  if (c.affiliations_check) o["affiliationsCheck"] = to_json(*c.affiliations_check);
  if (c.abstract_check) o["abstractCheck"] = to_json(*c.abstract_check);
  return o;
}

}  // namespace vantorel::crosscheck
