/*
 * Recognises an editorial-system cover sheet in a first page's text and reads its fields. It can
 * also rebuild an authors card in the sheet's author order, or read a near-empty first page
 * through the vision model. parse splits the text into key lines with the value lines beneath
 * them, then fills an EmCover from a few named keys. reconcile walks the sheet's names and gives
 * each one the first unused card author that matches. From that author it takes affiliations and
 * the corresponding flag, and the sheet's institution can fill in for the corresponding author.
 * vision_read shares author_name and surname_key with this path and builds a fresh card from the
 * model's JSON.
 */
#include "authors/em_cover.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::em_cover {
namespace {

// The JSON keys asked for here (title, authors, correspondingAuthor, correspondingAffiliation) are
// the only ones vision_read looks up in the reply.
constexpr const char* kVisionPrompt =
    "This is the FIRST PAGE of a journal manuscript submission — usually an Editorial Manager cover sheet or a "
    "title page. Read the page IMAGE and extract: the article TITLE; the AUTHORS in the order shown (full names only, "
    "drop academic degrees and superscript markers); and, if shown, the CORRESPONDING author's name plus their "
    "institutional affiliation. Ignore reviewers, keywords, the abstract, page numbers and journal boilerplate. Return "
    "ONLY JSON: {\"title\":\"\",\"authors\":[\"\"],\"correspondingAuthor\":\"\",\"correspondingAffiliation\":\"\"}";

// One key of the sheet: values holds the text after the colon, when there is any, then every
// following line up to the next key line, in page order.
struct Field {
  std::string key;
  std::vector<std::string> values;
};

// The sheet's key lines and the value lines under each, up to the footer.
std::vector<Field> fields_of(std::string_view text) {
  // A key is a capital letter followed by 2 to 39 letters, slashes or spaces, then a colon.
  // "Corresponding Author's Institution:" has an apostrophe, so it does not match and stays a
  // value line. Lines before the first key are dropped.
  static const util::Regex key_line(R"(^([A-Z][A-Za-z/ ]{1,38}):\s*(.*)$)");
  std::vector<Field> fields;
  for (std::string_view raw : util::lines(text)) {
    std::string_view line = util::trim(raw);
    if (line.empty()) continue;
    // Reading stops at the footer line, so text below it never becomes a value.
    if (util::to_lower(line).starts_with("powered by editorial manager")) break;
    if (auto m = key_line.search(line)) {
      fields.push_back({std::string(util::trim(m->str(line, 1))), {}});
      if (std::string_view v = util::trim(m->str(line, 2)); !v.empty()) fields.back().values.emplace_back(v);
    } else if (!fields.empty()) {
      fields.back().values.emplace_back(line);
    }
  }
  return fields;
}

// Only the first field whose key matches, ignoring ASCII case, is read. A missing key yields a
// shared empty vector, so callers loop without checking.
const std::vector<std::string>& values_of(const std::vector<Field>& fields, std::string_view key) {
  static const std::vector<std::string> kNone;
  auto it = std::ranges::find_if(fields, [&](const Field& f) { return util::equal_ascii_ci(f.key, key); });
  return it == fields.end() ? kNone : it->values;
}

std::string joined(const std::vector<std::string>& values, std::string_view sep) {
  std::string out;
  for (const std::string& v : values) {
    if (!out.empty()) out += sep;
    out += v;
  }
  return out;
}

// The lines above the draft banner, when there are any below the first line.
std::string title_above_banner(std::string_view text) {
  std::vector<std::string> ls;
  for (std::string_view raw : util::lines(text))
    if (std::string_view l = util::trim(raw); !l.empty()) ls.emplace_back(l);
  auto banner = std::ranges::find_if(ls, [](const std::string& l) {
    return util::to_lower(l).find("manuscript draft") != std::string::npos;
  });
  // The first non-blank line is always skipped, so the banner must be at index 2 or later. For
  // lines ["Journal", "A Trial", "--Manuscript Draft--"] the result is "A Trial"; with the banner
  // at index 0 or 1 it is "".
  if (banner == ls.end() || banner - ls.begin() < 2) return "";
  return util::collapse_ws(joined(std::vector<std::string>(ls.begin() + 1, banner), " "));
}

// The sheet's own label lines ("Corresponding Author's Institution: ...") that its key
// pattern leaves among the values.
bool label_line(std::string_view line) {
  constexpr std::string_view kLabel = "corresponding author";
  return line.size() >= kLabel.size() && util::equal_ascii_ci(line.substr(0, kLabel.size()), kLabel);
}

void read_corresponding(const std::vector<std::string>& values, EmCover& c) {
  if (values.empty()) return;
  // The first value is the person; author_name cuts degrees after a comma, and an unreadable name
  // leaves the field empty rather than failing.
  c.corresponding_author = author_name(values[0]).value_or("");
  std::vector<std::string> rest;
  for (size_t i = 1; i < values.size(); ++i)
    if (!label_line(values[i])) rest.push_back(values[i]);
  // The last country-looking line becomes the country. Every line that passes is_country is then
  // removed, so the remaining lines joined with ", " form the affiliation.
  auto country = std::ranges::find_if(rest.rbegin(), rest.rend(), [](const std::string& l) { return is_country(l); });
  if (country != rest.rend()) c.country = *country;
  std::erase_if(rest, [](const std::string& l) { return is_country(l); });
  c.corresponding_affiliation = joined(rest, ", ");
}

// The last piece of two or more bytes between spaces and full stops, lower-cased.
std::string surname_key(std::string_view name, bool drop_hyphens) {
  // Example: "Jane Q. Doe" splits into "Jane", "Q", "Doe" and gives "doe". Initials after a
  // surname ("Doe J.") are too short, so the surname is still found. Pieces are measured in bytes,
  // not characters.
  const std::vector<std::string_view> pieces = util::split_any(name, " .");
  auto it = std::find_if(pieces.rbegin(), pieces.rend(), [](std::string_view p) { return p.size() >= 2; });
  if (it == pieces.rend()) return "";
  std::string key = util::to_lower(*it);
  // With hyphens dropped, "Smith-Jones" keys as "smithjones".
  if (drop_hyphens) std::erase(key, '-');
  return key;
}

// Lower-casing and collapsing whitespace make "Jane  DOE" equal to "jane doe".
std::string full_name_key(std::string_view name) { return util::collapse_ws(util::to_lower(name)); }

// The free card author a sheet name stands for: full name first, then surname; of
// several, the first with an affiliation.
std::optional<size_t> sheet_match(const std::vector<authors::AuthorEntry>& card, const std::vector<bool>& free,
                                  const std::string& full, const std::string& surname) {
  std::vector<size_t> candidates;
  for (size_t i = 0; i < card.size(); ++i)
    if (free[i] && full_name_key(card[i].name) == full) candidates.push_back(i);
  // The surname pass runs only when no free author matched on the full name, so an exact match is
  // never passed over for a surname match.
  if (candidates.empty() && !surname.empty())
    for (size_t i = 0; i < card.size(); ++i)
      if (free[i] && surname_key(card[i].name, false) == surname) candidates.push_back(i);
  if (candidates.empty()) return std::nullopt;
  // Among several candidates, one carrying affiliations is preferred, so the rebuilt entry keeps
  // as much as possible.
  auto with = std::ranges::find_if(candidates, [&](size_t i) { return !card[i].affiliations.empty(); });
  return with == candidates.end() ? candidates.front() : *with;
}

// "UNITED KINGDOM" as "United Kingdom".
std::string title_case(std::string_view country) {
  std::string out;
  for (std::string_view w : util::words(country)) {
    if (!out.empty()) out += ' ';
    out += util::upper_char(util::first_char(w));
    // Skipping the first character by its UTF-8 length keeps a multi-byte first letter whole
    // before the rest of the word is lower-cased.
    out += util::to_lower(w.substr(util::utf8_char_len(w, 0)));
  }
  return out;
}

// A name the model read twice: one surname, and first names that are one the other's
// beginning or share their first four characters.
bool same_person(std::string_view a, std::string_view b) {
  // Surnames are compared with hyphens dropped.
  if (surname_key(a, true) != surname_key(b, true)) return false;
  auto first_word = [](std::string_view n) {
    const auto ws = util::words(n);
    return util::to_u32(ws.empty() ? std::string() : util::to_lower(ws.front()));
  };
  const std::u32string x = first_word(a);
  const std::u32string y = first_word(b);
  // First words are compared as code points: "Jo" and "John" match as prefixes, and "Alexander"
  // and "Alexandra" share "alex".
  if (x.starts_with(y) || y.starts_with(x)) return true;
  return x.size() >= 4 && y.size() >= 4 && x.substr(0, 4) == y.substr(0, 4);
}

std::string trimmed_string(const Json& o, const char* key) {
  auto it = o.find(key);
  // A missing or non-string key gives an empty string.
  return it != o.end() && it->is_string() ? std::string(util::trim(it->get_ref<const std::string&>())) : std::string();
}

}  // namespace

bool is_country(std::string_view line) {
  std::string_view t = util::trim(line);
  // The line must be at most 60 bytes after trimming, use only A–Z, spaces and hyphens, and hold
  // at least one letter. "United Kingdom" fails because of its lower case.
  if (t.empty() || t.size() > 60) return false;
  return std::ranges::any_of(t, [](char c) { return c >= 'A' && c <= 'Z'; }) &&
         std::ranges::all_of(t, [](char c) { return (c >= 'A' && c <= 'Z') || c == ' ' || c == '-'; });
}

std::optional<std::string> author_name(std::string_view line) {
  // Everything from the first comma on is dropped, then trailing digits and asterisks are removed.
  // "Jane Doe12*, PhD" becomes "Jane Doe".
  std::string_view t = util::trim(line.substr(0, line.find(',')));
  while (!t.empty() && ((t.back() >= '0' && t.back() <= '9') || t.back() == '*')) t.remove_suffix(1);
  t = util::trim(t);
  bool letter = false;
  util::for_each_char(t, [&](char32_t c, size_t, size_t) { letter = letter || util::is_alphabetic(c); });
  // A line with no alphabetic character, or with more than six words, is taken as something other
  // than a name.
  if (!letter || util::word_count(t) > 6) return std::nullopt;
  return std::string(t);
}

std::optional<EmCover> parse(std::string_view page_text) {
  const std::string lower = util::to_lower(page_text);
  // A page counts as a sheet when it has the footer, or when it has both the draft banner and a
  // manuscript number field.
  const bool cover = lower.find("powered by editorial manager") != std::string::npos ||
                     (lower.find("--manuscript draft--") != std::string::npos &&
                      lower.find("manuscript number") != std::string::npos);
  if (!cover) return std::nullopt;
  const std::vector<Field> fields = fields_of(page_text);
  EmCover c;
  // Lines that fail author_name are skipped one by one; they do not end the list.
  for (const std::string& line : values_of(fields, "order of authors"))
    if (auto name = author_name(line)) c.author_order.push_back(std::move(*name));
  read_corresponding(values_of(fields, "corresponding author"), c);
  c.title = util::collapse_ws(joined(values_of(fields, "full title"), " "));
  if (c.title.empty()) c.title = title_above_banner(page_text);
  c.manuscript_number = std::string(util::trim(joined(values_of(fields, "manuscript number"), " ")));
  c.article_type = std::string(util::trim(joined(values_of(fields, "article type"), " ")));
  const std::string keywords = joined(values_of(fields, "keywords"), " ");
  // The loop also runs once at keywords.size(), so a final keyword without a trailing separator is
  // still emitted. "a, b;c" yields "a", "b" and "c", and empty pieces are dropped. Because value
  // lines were joined with a space, only commas and semicolons separate keywords.
  size_t start = 0;
  for (size_t at = 0; at <= keywords.size(); ++at) {
    if (at < keywords.size() && keywords[at] != ',' && keywords[at] != ';') continue;
    if (std::string_view k = util::trim(std::string_view(keywords).substr(start, at - start)); !k.empty())
      c.keywords.emplace_back(k);
    start = at + 1;
  }
  return c;
}

authors::AuthorUsage reconcile(authors::AuthorUsage card, const EmCover& cover) {
  // With no sheet order the card comes back untouched, including its available and verified flags.
  if (cover.author_order.empty()) return card;
  // For the corresponding author, any affiliation that contains none of these word stems is
  // removed before the sheet's institution is considered.
  static const util::Regex institution(
      R"((?i)universit|hospital|department|institut|college|school|centre|center|clinic|trust|faculty|division|laborator|founda|ministr|academ|\bunit\b|\bnhs\b|\bdept\b)");
  const std::string corresponding = surname_key(cover.corresponding_author, false);
  std::vector<bool> free(card.authors.size(), true);
  size_t matched = 0;
  authors::AuthorUsage out;
  for (const std::string& name : cover.author_order) {
    // The sheet's spelling of the name is kept, not the card's. Card authors that no sheet name
    // matches do not appear in the result.
    authors::AuthorEntry entry{name, {}, std::nullopt, false};
    const std::string surname = surname_key(name, false);
    if (auto at = sheet_match(card.authors, free, full_name_key(name), surname)) {
      free[*at] = false;
      ++matched;
      entry.affiliations = card.authors[*at].affiliations;
      entry.corresp = card.authors[*at].corresp;
    }
    // The flag is set when the card had it or when the surname equals the sheet's corresponding
    // surname, so every sheet author with that surname is marked.
    entry.corresp = entry.corresp || (!surname.empty() && surname == corresponding);
    if (entry.corresp) {
      std::erase_if(entry.affiliations, [](const std::string& a) { return !institution.test(a); });
      // The sheet's institution is used only when filtering left nothing, with the country
      // appended in title case: "Dept X" and "UNITED KINGDOM" give "Dept X, United Kingdom".
      if (entry.affiliations.empty() && !cover.corresponding_affiliation.empty())
        entry.affiliations.push_back(cover.country.empty() ? cover.corresponding_affiliation
                                                           : fmt::format("{}, {}", cover.corresponding_affiliation,
                                                                         title_case(cover.country)));
    }
    // The card-level list collects each distinct affiliation once, in first-seen order.
    for (const std::string& a : entry.affiliations)
      if (std::ranges::find(out.affiliations, a) == out.affiliations.end()) out.affiliations.push_back(a);
    out.authors.push_back(std::move(entry));
  }
  out.available = true;
  // Verified only when every sheet name found a card author and every resulting author has at
  // least one affiliation.
  out.verified = matched == cover.author_order.size() &&
                 std::ranges::all_of(out.authors, [](const authors::AuthorEntry& a) { return !a.affiliations.empty(); });
  return out;
}

std::optional<Reading> vision_read(const llm::VlmConfig& cfg, const pdf::Bytes& png) {
  auto reply = llm::vision_json(cfg, png, kVisionPrompt);
  // A reply that is not an object, or has no "authors" array, counts as a failed reading.
  if (!reply || !reply->is_object()) return std::nullopt;
  auto listed = reply->find("authors");
  if (listed == reply->end() || !listed->is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (const Json& a : *listed) {
    if (!a.is_string()) continue;
    auto name = author_name(a.get<std::string>());
    // When the model lists a person twice, its first spelling is kept.
    if (name && std::ranges::none_of(names, [&](const std::string& n) { return same_person(n, *name); }))
      names.push_back(std::move(*name));
  }
  Reading reading{trimmed_string(*reply, "title"), {}};
  if (names.empty()) {
    // With no names, the reading still returns when it has a title; its card then stays
    // unavailable.
    if (reading.title.empty()) return std::nullopt;
    return reading;
  }
  const std::string affiliation = trimmed_string(*reply, "correspondingAffiliation");
  const std::string corresponding = surname_key(trimmed_string(*reply, "correspondingAuthor"), false);
  for (std::string& name : names) {
    // The corresponding author is matched by surname alone, and only that author receives the
    // model's affiliation.
    const bool corresp = !corresponding.empty() && corresponding == surname_key(name, false);
    std::vector<std::string> own;
    if (corresp && !affiliation.empty()) own.push_back(affiliation);
    reading.card.authors.push_back({std::move(name), std::move(own), std::nullopt, corresp});
  }
  if (!affiliation.empty()) reading.card.affiliations.push_back(affiliation);
  reading.card.available = true;
  return reading;
}

}  // namespace vantorel::em_cover
