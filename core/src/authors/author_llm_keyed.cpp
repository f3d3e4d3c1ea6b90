// The keyed prompt: the model reads the authors and the printed affiliation list of the
// title page, and its reply is read into a keyed reading.
#include <fmt/format.h>

#include "authors/author_llm.h"
#include "authors/author_llm_prompt.h"
#include "util/diag.h"
#include "util/unicode.h"

namespace vantorel::author_llm {
namespace {

// Builds the keyed prompt: an example reply, the shared authors line, the rule for the printed
// affiliation list with its A, B, C fallback, the shared group line and its exclusions, and last
// the page text after kInputLines.
std::string keyed_prompt(std::string_view page_text) {
  std::string out =
      "This is the title page of a manuscript, as plain text. Read its authors and affiliations. Return ONLY JSON:\n"
      R"({"authors":["Full Name|1,2|*", "Full Name|3"],"affiliations":["1|text", "2|text"]})"
      "\n";
  out += kAuthorsLine;
  out +=
      "\n"
      R"(- "affiliations": the affiliation list AS PRINTED: one string per printed entry, in printed order: the )"
      R"(entry's printed marker (1, 2, a, b, †, ‡ …), then "|", then the text copied exactly (department, )"
      R"(institution, city, country as they stand). If the page prints no list and writes each author's )"
      R"(institution beside the name instead, make one entry per DISTINCT institution with keys A, B, C. Leave out )"
      R"(an entry whose text is not on the page.)"
      "\n";
  out += kGroupsLine;
  out += " Not affiliations: e-mails, ORCIDs, funding, the abstract.";
  out += kInputLines;
  out += page_text;
  return out;
}

std::string trimmed(std::string_view s) { return std::string(util::trim(s)); }

// A missing member is empty; one of the wrong type makes the item unreadable.
bool read_text(const Json& item, const char* key, std::string& out) {
  const auto m = item.find(key);
  if (m == item.end()) return true;
  if (!m->is_string()) return false;
  out = m->get<std::string>();
  return true;
}

// A missing member keeps its default, but a name that is not a string, keys that are not an array
// of strings, or a non-boolean corresponding flag rejects the whole item.
std::optional<KeyedAuthor> author_of_object(const Json& item) {
  KeyedAuthor a;
  if (!read_text(item, "name", a.name)) return std::nullopt;
  if (const auto keys = item.find("keys"); keys != item.end()) {
    if (!keys->is_array()) return std::nullopt;
    for (const auto& k : *keys) {
      if (!k.is_string()) return std::nullopt;
      a.keys.push_back(k.get<std::string>());
    }
  }
  if (const auto c = item.find("corresponding"); c != item.end()) {
    if (!c->is_boolean()) return std::nullopt;
    a.corresponding = c->get<bool>();
  }
  return a;
}

// "Name|1, 2|*": the name, its markers, and a star for the corresponding author.
KeyedAuthor author_of_text(std::string_view item) {
  // Example: "Jane Doe|1, 2|*" gives keys 1 and 2 and corresponding; "Jane Doe|1,*" gives key 1
  // and corresponding, because a star inside the markers counts; "Jane Doe" alone returns with no
  // keys and the default flag.
  const auto fields = util::split_any(item, "|");
  KeyedAuthor a;
  a.name = trimmed(fields[0]);
  if (fields.size() < 2) return a;
  for (auto piece : util::split_any(util::trim(fields[1]), ",")) {
    const std::string_view k = util::trim(piece);
    if (!k.empty() && k != "*") a.keys.emplace_back(k);
  }
  a.corresponding = fields[1].contains('*') ||
                    std::any_of(fields.begin() + 1, fields.end(), [](std::string_view f) { return util::trim(f) == "*"; });
  return a;
}

// A star left on the name marks the corresponding author.
void take_star(KeyedAuthor& a) {
  // Strips any run of trailing "*" or "∗", each by its own byte length: "Jane Doe **" becomes
  // "Jane Doe" and corresponding. With no star the flag is left as it was, so one set by the
  // markers stays.
  std::string_view name = a.name;
  bool star = false;
  for (;;) {
    if (name.ends_with("*")) {
      name.remove_suffix(1);
    } else if (name.ends_with("∗")) {
      name.remove_suffix(std::string_view("∗").size());
    } else {
      break;
    }
    star = true;
  }
  if (!star) return;
  a.name = std::string(util::trim_end(name));
  a.corresponding = true;
}

// A string splits at its first bar only, so "2|Dept A|Unit B" gives key "2" and text "Dept A|Unit
// B". With no bar it becomes an entry with an empty key and the whole trimmed string as text.
std::optional<KeyedAffiliation> affiliation_of(const Json& item) {
  KeyedAffiliation a;
  if (item.is_object()) {
    if (!read_text(item, "key", a.key) || !read_text(item, "text", a.text)) return std::nullopt;
    return a;
  }
  if (!item.is_string()) return std::nullopt;
  const std::string_view s = item.get_ref<const std::string&>();
  const size_t bar = s.find('|');
  if (bar == std::string_view::npos) return KeyedAffiliation{"", trimmed(s)};
  return KeyedAffiliation{trimmed(s.substr(0, bar)), trimmed(s.substr(bar + 1))};
}

// Null unless reply is an object holding key as an array; the pointer is valid only while reply
// lives.
const Json* array_member(const Json& reply, const char* key) {
  if (!reply.is_object()) return nullptr;
  const auto m = reply.find(key);
  return m != reply.end() && m->is_array() ? &*m : nullptr;
}

}  // namespace

// Items that are neither objects nor strings are skipped, and so are rejected objects; take_star
// runs on both forms.
KeyedReading parse_keyed(const Json& reply) {
  KeyedReading r;
  if (const Json* authors = array_member(reply, "authors")) {
    for (const auto& item : *authors) {
      std::optional<KeyedAuthor> a;
      if (item.is_object()) a = author_of_object(item);
      if (item.is_string()) a = author_of_text(item.get_ref<const std::string&>());
      if (!a) continue;
      take_star(*a);
      r.authors.push_back(std::move(*a));
    }
  }
  if (const Json* affiliations = array_member(reply, "affiliations"))
    for (const auto& item : *affiliations)
      if (auto a = affiliation_of(item)) r.affiliations.push_back(std::move(*a));
  return r;
}

// A failed call gives an empty reading, which is still grounded against the page with no extra
// text; the debug counts are taken before grounding.
authors::AuthorUsage model_keyed(const llm::VlmConfig& cfg, std::string_view page_text) {
  auto reply = llm::text_json(cfg, keyed_prompt(page_text));
  KeyedReading reading = reply ? parse_keyed(*reply) : KeyedReading{};
  if (diag::enabled("AUTHOR_LLM_DEBUG"))
    diag::line("author_llm keyed", fmt::format("{} affiliations, {} authors before grounding",
                                               reading.affiliations.size(), reading.authors.size()));
  return ground_keyed_with(std::move(reading), page_text, "");
}

}  // namespace vantorel::author_llm
