#pragma once
// The authors read from the title page by the text model, grounded in the printed text
// and merged with the page reading's card.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authors/authors.h"
#include "models/llm.h"
#include "native/pages.h"
#include "util/json.h"

namespace vantorel::crosscheck {

// How the affiliation list printed on the page agreed with the model's reading.
struct AffiliationCheck {
  uint32_t entries = 0;
  uint32_t agreed = 0;
  uint32_t trimmed = 0;
  uint32_t unmatched = 0;
};
Json to_json(const AffiliationCheck& c);

}  // namespace vantorel::crosscheck

namespace vantorel::author_llm {

// One author as the model read it, before grounding.
struct KeyedAuthor {
  std::string name;
  std::vector<std::string> keys;  // the affiliation markers printed after the name
  bool corresponding = false;
};

// One entry of an affiliation list: its printed marker (may be empty) and its text.
struct KeyedAffiliation {
  std::string key;
  std::string text;
};

// A parsed model reply, in reply order.
struct KeyedReading {
  std::vector<KeyedAffiliation> affiliations;
  std::vector<KeyedAuthor> authors;
};

struct Checked {
  authors::AuthorUsage card;
  std::optional<crosscheck::AffiliationCheck> check;
};

// A page of an editorial system's cover sheet ("order of authors", "manuscript number").
bool is_cover_page(std::string_view page_text);

// The title-page text the model reads: the first page that reads as one, and up to two
// more pages when it lacks an institution or a heading, cut at their first heading.
std::string keyed_page_text(const pages::Texts& texts);

// The title, a space and the large-print lines of page 1: what a model author must not be a piece of.
std::string title_text(std::string_view title, const pages::Runs& runs);

// The keyed prompt: the model reads the authors and the printed affiliation list, and the
// reply is grounded in the page text. A failed call gives the empty card.
authors::AuthorUsage model_keyed(const llm::VlmConfig& cfg, std::string_view page_text);
// The authors and affiliations of a reply; what cannot be read is dropped.
KeyedReading parse_keyed(const Json& reply);

// The first character of the folded first word of a name; empty when there is none.
std::string given_initial(std::string_view name);
// The name is a piece of the title, not printed as a credited group ("on behalf of the ...").
bool title_piece(std::string_view name, std::string_view title, std::string_view page_text);

// --- the listed prompt, used when the byline reader found a keyed affiliation list ---

// The reader's list cut where the model said an entry runs on, and how the cuts went.
struct CutList {
  std::vector<KeyedAffiliation> entries;
  crosscheck::AffiliationCheck counts;
};

// The model's reply to the listed prompt (the page text, then the reader's list); null when the call failed.
Json listed_reply(const llm::VlmConfig& cfg, std::string_view page_text, const std::vector<KeyedAffiliation>& keyed);
// Each entry cut before the first words the model named as running on; without cuts
// (`cuts` absent) every entry stays as read and counts as unmatched.
CutList end_list(const std::vector<KeyedAffiliation>& keyed, const std::optional<std::vector<KeyedAffiliation>>& cuts);
// The reply's authors grounded with the cut list as the affiliations.
authors::AuthorUsage ground_listed(const Json& reply, std::string_view page_text,
                                   const std::vector<KeyedAffiliation>& cut);

// --- the merge with the page reading ---

// A model author for the title-fragment filter.
struct LlmAuthor {
  std::string name;
  std::vector<std::string> affiliations;
};
using LlmAuthors = std::vector<LlmAuthor>;

// The page reading and the model reading made one card; `verified` when both name the same persons.
authors::AuthorUsage compose(authors::AuthorUsage native, authors::AuthorUsage model);
// One entry per person: same surname and agreeing first words ("Jo"/"John", "Katherine"/"Kathleen").
std::vector<authors::AuthorEntry> dedupe_authors(std::vector<authors::AuthorEntry> authors);
// Without the authors printed in the first lines of the text (the title, read as names).
LlmAuthors drop_title_fragments(LlmAuthors authors, std::string_view text);

// --- name forms and grounding ---

// The letter without its accent (a fixed table of Latin letters); any other character as it is.
char32_t unaccented(char32_t c);
// Letters and digits only, accents dropped or folded, lower-cased: "Jean-Luc O'Brien" is "jeanlucobrien".
std::string fold(std::string_view text);
// The folded last piece of a name that is neither a degree nor under two characters; may be empty.
std::string surname(std::string_view name);
// The name's content words (two at least) stand as whole words in the title's.
bool in_title(std::string_view name, std::string_view title);
// What of the reading the page prints: affiliations whose start is printed (in the page or the
// extra text), authors whose surname is printed on the page, keys resolved to affiliation texts.
authors::AuthorUsage ground_keyed_with(KeyedReading reading, std::string_view page_text, std::string_view extra);

// The authors card checked against the model's reading of the title page. `texts` are the
// reading-order page texts; `keyed` the byline's keyed affiliation list.
Checked apply_checked(const llm::VlmConfig& cfg, const pages::Texts& texts, authors::AuthorUsage card,
                      const std::vector<std::pair<std::string, std::string>>& keyed, std::string_view title_text);

}  // namespace vantorel::author_llm
