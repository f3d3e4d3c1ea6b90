#include "run/tiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "structure/structure.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::tiles {
namespace {

// Words that name an institution; the name test and the run-on test both use them.
constexpr std::string_view kInstitution =
    "(?:Department|Dept\\.?|Faculty|School|Institute|Institut|University|Universit\\w+|Division|Center|Centre|"
    "Hospital|Laboratory|College|Clinic|Unit)";

const util::Regex& name_pattern() {
  static const util::Regex re(R"(\b\p{Lu}\p{Ll}+(?:-\p{Lu}\p{Ll}+)? \p{Lu}\p{Ll}+(?:-\p{Lu}\p{Ll}+)?,?\s?\d{1,2}\b)");
  return re;
}

const util::Regex& institution_pattern() {
  static const util::Regex re(kInstitution);
  return re;
}

// A comma or semicolon, then a letter marker and an institution word, or a digit marker
// and a department-like word: the next entry begins inside this one.
const util::Regex& run_on_pattern() {
  static const util::Regex re(
      fmt::format(R"([,;]\s*\p{{Ll}}\s+{}\b|[,;]\s*\d{{1,2}}\s+(?:Department|Dept\.?|Faculty|School of|Institute|Division)\b)",
                  kInstitution));
  return re;
}

bool starts_lower_case(std::string_view t) {
  if (t.empty()) return false;
  size_t i = 0;
  return util::is_lowercase(util::next_char(t, i));
}

// The message of the record's invariant with this id; empty when it did not fire.
std::string invariant_message(const crosscheck::CrossCheck& record, std::string_view id) {
  auto it = std::ranges::find(record.invariants, id, &invariants::Invariant::id);
  return it == record.invariants.end() ? std::string() : it->message;
}

TileState authors_tile(const authors::AuthorUsage& card) {
  if (!card.available || card.authors.empty())
    return TileState::unavailable("authors.none-read", "No authors were read from the title page.");
  if (card.verified) return TileState::verified();
  return TileState::review("authors.readers-disagree",
                           "The two readings of the title page name different people; the list is shown, not "
                           "checked.");
}

TileState affiliations_tile(const TileState& authors, const crosscheck::CrossCheck& record) {
  if (authors.state != "verified") return authors;
  const auto& check = record.affiliations_check;
  if (!check)
    return TileState::review("affiliations.one-reading", "The affiliation list was read once; it is shown, not checked.");
  if (auto doubt = affiliation_doubt(record.authors.affiliations))
    return TileState::review(std::move(doubt->first), std::move(doubt->second));
  if (check->unmatched != 0)
    return TileState::review("affiliations.readers-disagree",
                             fmt::format("The two readings of the affiliation list end {} of its {} entries "
                                         "differently; the list is shown, not checked.",
                                         check->unmatched, check->entries));
  return TileState::verified();
}

TileState abstract_tile(std::string_view abstract_text, const std::optional<crosscheck::AbstractCheck>& check) {
  if (util::trim(abstract_text).empty())
    return TileState::unavailable("abstract.not-found", "No abstract was found on the first pages.");
  if (!check)
    return TileState::review("abstract.one-reading", "The abstract's bounds were read once; it is shown, not checked.");
  if (check->ends_at_part)
    return TileState::review("abstract.goes-on",
                             "The abstract is labelled in parts and the text after the end both readings found "
                             "opens with one more; it may go on. It is shown, not checked.");
  if (check->agreed) return TileState::verified();
  if (check->found)
    return TileState::review("abstract.readers-disagree",
                             fmt::format("The two readings of the abstract's bounds differ ({} and {} words); the "
                                         "abstract is shown, not checked.",
                                         check->native_words, check->model_words));
  return TileState::review("abstract.readers-disagree",
                           "The second reading found no such abstract on the page; it is shown, not checked.");
}

TileState body_tile(uint32_t body_words) {
  if (body_words != 0) return TileState::verified();
  return TileState::unavailable("body.no-text", "No body text was read.");
}

TileState references_tile(const crosscheck::CrossCheck& record) {
  if (record.references.total == 0)
    return TileState::unavailable("references.list-not-found", "No reference list was found.");
  // (invariant id, tile reason), in the order they take precedence.
  static constexpr std::pair<std::string_view, std::string_view> kFindings[] = {
      {"references.printed", "references.printed-past-parsed"},
      {"references.entry-carries-page-stamp", "references.entry-carries-page-stamp"},
      {"references.entry-runs-on", "references.entry-runs-on"},
      {"references.cited", "references.cited-past-list"},
  };
  for (const auto& [id, reason] : kFindings) {
    if (auto message = invariant_message(record, id); !message.empty())
      return TileState::review(std::string(reason), std::move(message));
  }
  return TileState::verified();
}

// Numbers mentioned in the text below the largest caption number but never captioned.
std::vector<uint32_t> gaps(const crosscheck::DisplayUsage& usage) {
  const uint32_t max = usage.defined.empty() ? 0 : std::ranges::max(usage.defined);
  std::vector<uint32_t> out;
  for (uint32_t n : usage.referenced_not_defined)
    if (n < max) out.push_back(n);
  return out;
}

// "Table 3", "Tables 3 and 5", "Tables 3, 5 and 7".
std::string numbered(std::string_view kind, const std::vector<uint32_t>& numbers) {
  if (numbers.size() == 1) return fmt::format("{} {}", kind, numbers.front());
  const std::vector<uint32_t> head(numbers.begin(), numbers.end() - 1);
  return fmt::format("{}s {} and {}", kind, fmt::join(head, ", "), numbers.back());
}

std::string gap_sentence(std::string_view kind, const std::vector<uint32_t>& gaps) {
  if (gaps.empty()) return {};
  if (gaps.size() == 1)
    return fmt::format(
        "{} is cited in the text between captions that were read, but its own caption was not: the count may be "
        "short.",
        numbered(kind, gaps));
  return fmt::format(
      "{} are cited in the text between captions that were read, but their own captions were not: the count may be "
      "short.",
      numbered(kind, gaps));
}

// A caption read with no mention found: the mention, or the number, may be misread.
std::string unmentioned_sentence(std::string_view kind, const std::vector<uint32_t>& numbers) {
  if (numbers.empty()) return {};
  return fmt::format("{} {} captioned but not mentioned in the text: the count is shown, not checked.", numbered(kind, numbers),
                     numbers.size() == 1 ? "is" : "are");
}

// The two sentences joined by a space, either left out when empty.
std::string joined(std::string first, const std::string& second) {
  if (!first.empty() && !second.empty()) first += ' ';
  return first + second;
}

// What the cross-check found beyond the gaps, as (reason suffix, note); nullopt when nothing.
std::optional<std::pair<std::string_view, std::string>> usage_doubt(std::string unmentioned, std::string skipped) {
  if (!unmentioned.empty()) return std::pair{std::string_view("not-mentioned"), std::move(unmentioned)};
  if (!skipped.empty()) return std::pair{std::string_view("numbering-skips"), std::move(skipped)};
  return std::nullopt;
}

TileState display_tile(uint32_t display_items, const crosscheck::CrossCheck& record) {
  const size_t undefined = record.figures.referenced_not_defined.size() + record.tables.referenced_not_defined.size();
  if (display_items == 0 && undefined >= 3)
    return TileState::unavailable("display.captions-not-found",
                                  "Figures and tables are mentioned in the text but no captions were read.");
  std::string note = joined(gap_sentence("Table", gaps(record.tables)), gap_sentence("Figure", gaps(record.figures)));
  if (!note.empty()) return TileState::review("display.caption-not-read", std::move(note));
  auto doubt = usage_doubt(joined(unmentioned_sentence("Table", record.tables.defined_not_referenced),
                                  unmentioned_sentence("Figure", record.figures.defined_not_referenced)),
                           joined(invariant_message(record, "tables.numbering"),
                                  invariant_message(record, "figures.numbering")));
  if (!doubt) return TileState::verified();
  return TileState::review(fmt::format("display.{}", doubt->first), std::move(doubt->second));
}

// The "tables" or "figures" tile.
struct KindWords {
  std::string_view kind;  // "Table" or "Figure"
  std::string_view name;  // the tile's name and the prefix of its reasons
  std::string_view none_note;
};

TileState kind_tile(const KindWords& k, uint32_t count, const crosscheck::DisplayUsage& usage,
                    const crosscheck::CrossCheck& record) {
  if (count == 0 && usage.referenced_not_defined.size() >= 2)
    return TileState::unavailable(fmt::format("{}.captions-not-found", k.name), std::string(k.none_note));
  std::string note = gap_sentence(k.kind, gaps(usage));
  if (!note.empty()) return TileState::review(fmt::format("{}.caption-not-read", k.name), std::move(note));
  auto doubt = usage_doubt(unmentioned_sentence(k.kind, usage.defined_not_referenced),
                           invariant_message(record, fmt::format("{}.numbering", k.name)));
  if (!doubt) return TileState::verified();
  return TileState::review(fmt::format("{}.{}", k.name, doubt->first), std::move(doubt->second));
}

}  // namespace

TileState TileState::verified() { return TileState{"", "", "verified"}; }

TileState TileState::review(std::string reason, std::string note) {
  return TileState{std::move(reason), std::move(note), "needs_review"};
}

TileState TileState::unavailable(std::string reason, std::string note) {
  return TileState{std::move(reason), std::move(note), "unavailable"};
}

std::string short_words(std::string_view text) {
  std::string out;
  const auto words = util::words(text);
  for (size_t i = 0; i < std::min<size_t>(words.size(), 6); ++i) {
    if (i) out += ' ';
    out += words[i];
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> affiliation_doubt(const std::vector<std::string>& texts) {
  for (const auto& text : texts) {
    const std::string_view t = util::trim(text);
    if (starts_lower_case(t))
      return std::pair{std::string("affiliations.not-an-affiliation"),
                       fmt::format("An entry of the affiliation list reads as running text (\"{}…\"); the list is "
                                   "shown, not checked.",
                                   short_words(t))};
    if (name_pattern().find_all(t).size() >= 2 && !institution_pattern().test(t))
      return std::pair{std::string("affiliations.not-an-affiliation"),
                       fmt::format("An entry of the affiliation list reads as names (\"{}…\"); the list is shown, "
                                   "not checked.",
                                   short_words(t))};
    if (run_on_pattern().test(t))
      return std::pair{std::string("affiliations.entries-run-together"),
                       fmt::format("An entry of the affiliation list holds the next one's marker and department "
                                   "(\"{}…\"); two entries may have been read as one.",
                                   short_words(t))};
  }
  return std::nullopt;
}

TileMap states(const structure::DocStructure& doc) {
  const auto& record = doc.crosscheck;
  const auto& counts = doc.counts;
  TileMap out;
  const TileState authors = authors_tile(record.authors);
  out["affiliations"] = affiliations_tile(authors, record);
  out["authors"] = authors;
  out["abstract"] = abstract_tile(doc.abstract_text, record.abstract_check);
  out["body"] = body_tile(counts.body_words);
  out["references"] = references_tile(record);
  out["display"] = display_tile(counts.display_items, record);
  out["tables"] = kind_tile({"Table", "tables", "Tables are mentioned in the text but no table captions were read."},
                            counts.tables, record.tables, record);
  out["figures"] = kind_tile(
      {"Figure", "figures", "Figures are mentioned in the text but no figure captions were read."}, counts.figures,
      record.figures, record);
  return out;
}

Json to_json(const TileState& t) {
  Json o{{"state", t.state}};
  util::put_nonempty(o, "reason", t.reason);
  util::put_nonempty(o, "note", t.note);
  return o;
}

Json to_json(const TileMap& tiles) {
  Json o = Json::object();
  for (const auto& [name, tile] : tiles) o[name] = to_json(tile);
  return o;
}

}  // namespace vantorel::tiles
