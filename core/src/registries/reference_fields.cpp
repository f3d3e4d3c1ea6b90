/*
 * Reads printed reference entries into fields by asking a language model, then checks each
 * proposal against its printed text. read cuts the entries into batches of kBatch. For each batch,
 * propose sends proposal_prompt and turns the reply's refs array into RefFields through
 * from_reply. Each entry is then paired with the proposal carrying its number and passed to check.
 * The result is one Outcome per entry, in input order, holding either the checked fields or a
 * reason.
 */
#include "registries/reference_fields.h"

#include <algorithm>
#include <climits>

#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::reference_fields {
namespace {

Json people_json(const std::vector<Person>& people) {
  Json out = Json::array();
  for (const auto& p : people) {
    Json j{{"family", p.family}};
    // family is always written, and given only when it is not empty.
    util::put_nonempty(j, "given", p.given);
    out.push_back(std::move(j));
  }
  return out;
}

Json fields_json(const RefFields& f) {
  Json j{{"number", f.number},
         {"kind", f.kind},
         {"authors", people_json(f.authors)},
         {"year", f.year},
         {"title", f.title}};
  // Optional text fields appear only when non-empty, under the same keys from_reply reads; etAl
  // and editors likewise appear only when set.
  for (auto [key, value] : {std::pair{"group", &f.group},         {"yearSuffix", &f.year_suffix},
                            {"container", &f.container},          {"volume", &f.volume},
                            {"issue", &f.issue},                  {"pages", &f.pages},
                            {"edition", &f.edition},              {"publisher", &f.publisher},
                            {"place", &f.place},                  {"doi", &f.doi},
                            {"url", &f.url},                      {"accessed", &f.accessed}})
    util::put_nonempty(j, key, *value);
  if (f.et_al) j["etAl"] = true;
  if (!f.editors.empty()) j["editors"] = people_json(f.editors);
  return j;
}

}  // namespace

Json to_json(const Outcome& outcome) {
  Json j{{"number", outcome.number}};
  if (outcome.fields) j["fields"] = fields_json(*outcome.fields);
  util::put_nonempty(j, "reason", outcome.reason);
  return j;
}

// A number is written as its JSON text and a string has its whitespace collapsed; a missing key or
// any other type gives an empty string.
std::string text(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) return {};
  if (it->is_number()) return it->dump();
  if (it->is_string()) return util::collapse_ws(it->get_ref<const std::string&>());
  return {};
}

namespace {

std::optional<uint32_t> entry_number(const Json& n) {
  // Accepts a non-negative integer up to UINT32_MAX, or a string read by util::parse_u32 after
  // trimming. A negative number, a float, a larger value or any other type gives nothing.
  if (n.is_number_unsigned() || (n.is_number_integer() && n.get<int64_t>() >= 0)) {
    auto v = n.get<uint64_t>();
    if (v <= UINT32_MAX) return static_cast<uint32_t>(v);
    return std::nullopt;
  }
  if (!n.is_string()) return std::nullopt;
  return util::parse_u32(util::trim(n.get_ref<const std::string&>()));
}

std::string trimmed_text(const Json& j) {
  return j.is_string() ? std::string(util::trim(j.get_ref<const std::string&>())) : std::string();
}

std::optional<Person> person_of(const Json& e) {
  Person p;
  // A person may come as {family, given}, as [family, given] or as a bare family-name string. Any
  // other form, or an empty family name, drops the person.
  if (e.is_object()) {
    p = {text(e, "family"), text(e, "given")};
  } else if (e.is_array()) {
    if (!e.empty()) p.family = trimmed_text(e[0]);
    if (e.size() > 1) p.given = trimmed_text(e[1]);
  } else if (e.is_string()) {
    p.family = trimmed_text(e);
  }
  if (p.family.empty()) return std::nullopt;
  return p;
}

std::vector<Person> people_of(const Json& element, const char* name) {
  std::vector<Person> out;
  auto it = element.find(name);
  if (it == element.end() || !it->is_array()) return out;
  for (const auto& e : *it)
    if (auto p = person_of(e)) out.push_back(std::move(*p));
  return out;
}

}  // namespace

std::optional<RefFields> from_reply(const Json& element) {
  if (!element.is_object()) return std::nullopt;
  auto n = element.find("n");
  // An element without n cannot be paired with an entry, so it is dropped.
  if (n == element.end()) return std::nullopt;
  auto number = entry_number(*n);
  if (!number) return std::nullopt;
  RefFields f;
  f.number = *number;
  // Lower-cased so that "Article" passes the kind list in check.
  f.kind = util::to_lower(text(element, "type"));
  f.authors = people_of(element, "authors");
  f.editors = people_of(element, "editors");
  auto et_al = element.find("etAl");
  // Only a JSON true sets et_al; the string "true" does not.
  f.et_al = et_al != element.end() && et_al->is_boolean() && et_al->get<bool>();
  for (auto [name, field] : {std::pair{"group", &f.group},     {"year", &f.year},
                             {"yearSuffix", &f.year_suffix},   {"title", &f.title},
                             {"container", &f.container},      {"volume", &f.volume},
                             {"issue", &f.issue},              {"pages", &f.pages},
                             {"edition", &f.edition},          {"publisher", &f.publisher},
                             {"place", &f.place},              {"doi", &f.doi},
                             {"url", &f.url},                  {"accessed", &f.accessed}})
    *field = text(element, name);
  return f;
}

std::string proposal_prompt(const Entries& batch) {
  static constexpr const char* kLines[] = {
      "Below are entries from the reference list of a scientific manuscript, each after its number.",
      "Split each entry into its fields. COPY every field exactly as it is printed in that entry: the same words, "
      "spelling, capitals and accents. Never add, complete, correct, expand or translate anything, and never take a "
      "field from your own knowledge. Leave out a field the entry does not print.",
      "Fields:",
      "- n: the entry's number as given before the colon.",
      "- type: article (journal article), book, chapter (in an edited book), report, web (web page), or other.",
      "- authors: each person as [family name, given names or initials as printed]. Leave out \"et al.\" and "
      "\"and\".",
      "- group: an organisation that is the author, when there is no person.",
      "- etAl: true when the author list ends with \"et al.\".",
      "- year, yearSuffix (the letter after the year, as in 2019a).",
      "- title: the work's title (of the article, chapter, book, report or page).",
      "- container: the journal's name as printed (abbreviated or not), or the title of the book a chapter is in.",
      "- editors (as authors), volume, issue, pages, edition, publisher, place, doi, url, accessed (the date it was "
      "accessed or cited).",
      "Return ONLY JSON: {\"refs\": [{\"n\": 1, \"type\": \"article\", \"authors\": [[\"Smith\", \"J A\"]], "
      "\"year\": \"2019\", \"title\": \"...\", \"container\": \"...\", \"volume\": \"12\", \"issue\": \"3\", "
      "\"pages\": \"45-67\"}]}",
  };
  std::string out;
  // The instructions come one per line, then a blank line, then each entry as "number: text" on
  // its own line.
  for (const char* line : kLines) out.append(line).push_back('\n');
  out.push_back('\n');
  for (size_t i = 0; i < batch.size(); ++i) {
    if (i) out.push_back('\n');
    out.append(std::to_string(batch[i].first)).append(": ").append(batch[i].second);
  }
  return out;
}

std::vector<RefFields> propose(const llm::VlmConfig& cfg, const Entries& batch) {
  std::vector<RefFields> out;
  auto answer = llm::text_json(cfg, proposal_prompt(batch));
  // A failed model call, or a reply without a refs array, gives no proposals, so every entry of
  // the batch comes out as not read.
  if (!answer || !answer->is_object()) return out;
  auto refs = answer->find("refs");
  if (refs == answer->end() || !refs->is_array()) return out;
  for (const auto& element : *refs)
    if (auto f = from_reply(element)) out.push_back(std::move(*f));
  return out;
}

std::vector<Outcome> read(const llm::VlmConfig& cfg, const Entries& entries) {
  std::vector<Outcome> out;
  out.reserve(entries.size());
  // The last batch holds whatever remains and may have fewer than kBatch entries.
  for (size_t start = 0; start < entries.size(); start += kBatch) {
    const Entries batch(entries.begin() + static_cast<ptrdiff_t>(start),
                        entries.begin() + static_cast<ptrdiff_t>(std::min(entries.size(), start + kBatch)));
    const auto proposals = propose(cfg, batch);
    for (const auto& [number, printed] : batch) {
      // Proposals are paired by number, not by position. When two share a number the first is
      // used, and a proposal for a number outside the batch is ignored.
      auto found = std::ranges::find(proposals, number, &RefFields::number);
      if (found == proposals.end()) {
        out.push_back(Outcome{number, std::nullopt, kNotRead});
        continue;
      }
      // check receives its own copy of the proposal, so another entry with the same number still
      // sees it unchanged.
      auto checked = check(printed, *found);
      if (checked) out.push_back(Outcome{number, std::move(*checked), ""});
      else out.push_back(Outcome{number, std::nullopt, std::move(checked.error())});
    }
  }
  return out;
}

}  // namespace vantorel::reference_fields
