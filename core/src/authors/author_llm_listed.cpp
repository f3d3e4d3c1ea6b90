// The listed prompt: the model reads the authors of a title page whose affiliation list the
// byline reader has already read, says whether that list is one, and where its entries run on.
#include <fmt/format.h>

#include "authors/author_llm.h"
#include "authors/author_llm_prompt.h"
#include "util/diag.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::author_llm {
namespace {

// Builds the listed prompt: the reader's markers, an example reply with "list" and "runon", the
// shared lines, the rules for judging the list and for reporting run-on text as "marker|first four
// words", and last the region.
std::string listed_prompt(std::string_view markers, std::string_view region) {
  std::string out = "This is the title page of a manuscript, as plain text. Read its authors. A reader found an "
                    "affiliation list with the markers ";
  out += markers;
  out +=
      " (printed after the page); do not copy it. Return ONLY JSON:\n"
      R"({"authors":["Full Name|1,2|*", "Full Name|3"],"list":"yes","runon":["3|first words"]})"
      "\n";
  out += kAuthorsLine;
  out += "\n";
  out += kGroupsLine;
  out +=
      "\n"
      R"(- "list": the affiliation list as the reader read it is printed after the page. "yes" when its entries )"
      R"(name the authors' institutions (a department, a university, a hospital, a company, with its address); )"
      R"("no" when they are something else — a journal's footer or masthead, references, the abstract or the )"
      R"(body, an editor's or a reviewer's affiliation, a web address.)"
      "\n"
      R"(- "runon": an entry of the affiliation list may run on, after its address, into text that is not part )"
      R"(of it: a date ("Received 2 January 2026"), a note, a heading, the abstract or the body, an e-mail )"
      R"(address, a copyright line, the journal's name. For each such entry one string: the marker, "|", and the )"
      R"(FIRST FOUR WORDS of the text that is not part of it, copied exactly. The department, institution, )"
      R"(street, city, postcode and country all belong to the entry. Leave out the entries that end cleanly: [] )"
      R"(when none runs on.)";
  out += kInputLines;
  out += region;
  return out;
}

// Bytes kept past the line where the list ends, and the most lines copied from the first line
// mentioning correspondence.
constexpr size_t kHeadBytes = 400;
constexpr size_t kCorrespondenceLines = 4;

// Where the page's text of the list ends: the last entry's last four words, found on the page.
std::optional<size_t> list_end(std::string_view page, const std::vector<KeyedAffiliation>& keyed) {
  // Uses the last four words of the last entry, or fewer, each escaped and joined by \s+ so a line
  // break on the page still matches; with six words the loop starts at index 2. Returns the first
  // match's end, or nothing when no pattern or match exists.
  if (keyed.empty()) return std::nullopt;
  const auto words = util::words(keyed.back().text);
  if (words.empty()) return std::nullopt;
  std::string pattern;
  for (size_t i = words.size() > 4 ? words.size() - 4 : 0; i < words.size(); ++i)
    pattern += (pattern.empty() ? "" : R"(\s+)") + util::regex_escape(words[i]);
  const util::Regex re(pattern);
  if (!re.ok()) return std::nullopt;
  const auto m = re.search(page);
  if (!m) return std::nullopt;
  return m->end();
}

// Returns s.size() when no newline follows, since npos is larger.
size_t line_break_from(std::string_view s, size_t at) { return std::min(s.find('\n', at), s.size()); }

// The page up to a little after the list's end, then the corresponding author's lines.
std::string region_head(std::string_view page, const std::vector<KeyedAffiliation>& keyed) {
  // Without a list end the whole page is sent. Otherwise the cut is kHeadBytes past the line
  // holding the end, clamped, and moved forward over UTF-8 continuation bytes so no character is
  // split. It is then extended to its line's end: an end at 1000 with its newline at 1020 cuts
  // near 1420.
  const auto end = list_end(page, keyed);
  if (!end) return std::string(page);
  size_t c = std::min(line_break_from(page, *end) + kHeadBytes, page.size());
  while (c < page.size() && (static_cast<unsigned char>(page[c]) & 0xC0) == 0x80) ++c;
  const size_t b2 = line_break_from(page, c);
  std::string head(page.substr(0, b2));

  // The first later line containing "correspond", ignoring case, follows an ellipsis line along
  // with up to three lines after it. Nothing is added when no line matches.
  const auto rest = util::split_any(page.substr(b2), "\n");
  const auto first = std::ranges::find_if(rest, [](std::string_view l) { return util::to_lower(l).contains("correspond"); });
  if (first == rest.end()) return head;
  head += "\n…\n";
  for (auto l = first; l != rest.end() && l - first < static_cast<std::ptrdiff_t>(kCorrespondenceLines); ++l)
    head += (l == first ? "" : "\n") + std::string(*l);
  return head;
}

std::string region(std::string_view page, const std::vector<KeyedAffiliation>& keyed) {
  std::string out = region_head(page, keyed);
  // The label tells the model whether the first entry's opening 24 folded characters occur on the
  // folded page; each entry then follows as key, space, text.
  const std::string first = keyed.empty() ? "" : fold(keyed.front().text);
  out += fold(page).contains(util::first_chars(first, 24))
             ? "\n[the affiliation list as the reader read it]\n"
             : "\n[the affiliation list as the reader read it, printed elsewhere in the article]\n";
  for (const auto& e : keyed) out += e.key + " " + e.text + "\n";
  return out;
}

// A word's letters and digits, lower-cased, accents kept.
std::string plain(std::string_view word) {
  std::string out;
  util::for_each_char(word, [&](char32_t c, size_t, size_t) {
    if (util::is_alphanumeric(c)) util::append_utf8(out, c);
  });
  return util::to_lower(out);
}

// plain and at run in parallel: at maps each plain form back to its word, since a word with no
// letter or digit, such as a lone dash, has no plain form.
struct PlainWords {
  std::vector<std::string_view> words;  // every word of the text
  std::vector<std::string> plain;       // the non-empty plain forms
  std::vector<size_t> at;               // each one's position among `words`
};

PlainWords plain_words(std::string_view text) {
  PlainWords p;
  p.words = util::words(text);
  for (size_t i = 0; i < p.words.size(); ++i)
    if (std::string w = plain(p.words[i]); !w.empty()) {
      p.plain.push_back(std::move(w));
      p.at.push_back(i);
    }
  return p;
}

// The entry's text before the cut's words, or nothing when the cut cannot be applied.
std::optional<std::string> cut_text(std::string_view text, std::string_view cut) {
  // Comparing plain forms ignores case and punctuation. The cut must have fewer plain words than
  // the entry, and start 0 is never tried, so the entry never empties.
  const PlainWords entry = plain_words(text);
  const PlainWords run = plain_words(cut);
  const size_t n = run.plain.size();
  if (n == 0 || entry.plain.size() <= n) return std::nullopt;
  // The right-most place, never the entry's first word.
  for (size_t start = entry.plain.size() - n; start >= 1; --start) {
    if (!std::equal(run.plain.begin(), run.plain.end(), entry.plain.begin() + static_cast<std::ptrdiff_t>(start)))
      continue;
    const size_t w = entry.at[start];
    // A match right after a word ending in a comma fails the whole cut; no match further left is
    // tried.
    if (entry.words[w - 1].ends_with(',')) return std::nullopt;
    std::string out;
    // Example: "Dept of Surgery, Oslo, Norway Received 2 January" cut by "Received 2 January"
    // gives "Dept of Surgery, Oslo, Norway"; trailing spaces, "(", ":" and ";" are then dropped.
    for (size_t i = 0; i < w; ++i) out += (i ? " " : "") + std::string(entry.words[i]);
    while (!out.empty() && std::string_view(" (:;").contains(out.back())) out.pop_back();
    return out;
  }
  return std::nullopt;
}

}  // namespace

Json listed_reply(const llm::VlmConfig& cfg, std::string_view page_text, const std::vector<KeyedAffiliation>& keyed) {
  std::string markers;
  for (const auto& e : keyed) markers += (markers.empty() ? "" : ", ") + e.key;
  const std::string input = region(page_text, keyed);
  if (diag::enabled("AUTHOR_LLM_DEBUG"))
    diag::line("author_llm listed", fmt::format("region {} of {} chars, {} markers", util::char_count(input),
                                                util::char_count(page_text), keyed.size()));
  auto reply = llm::text_json(cfg, listed_prompt(markers, input));
  // A failed call returns JSON null, which rejects_list and run_on_items read as no reply.
  return reply ? std::move(*reply) : Json(nullptr);
}

// Counts start as the entry total followed by zeros. A missing "runon" makes every entry
// unmatched, and an empty one makes every entry agreed. Otherwise each entry takes the first cut
// whose trimmed key matches, ignoring ASCII case: no cut counts as agreed, an applicable cut trims
// the text, and one that cannot apply leaves the text and counts as unmatched.
CutList end_list(const std::vector<KeyedAffiliation>& keyed, const std::optional<std::vector<KeyedAffiliation>>& cuts) {
  const auto n = static_cast<uint32_t>(keyed.size());
  CutList out{keyed, {n, 0, 0, 0}};
  if (!cuts) {
    out.counts.unmatched = n;
    return out;
  }
  if (cuts->empty()) {
    out.counts.agreed = n;
    return out;
  }
  for (auto& e : out.entries) {
    const auto cut = std::ranges::find_if(
        *cuts, [&](const KeyedAffiliation& c) { return util::equal_ascii_ci(util::trim(c.key), util::trim(e.key)); });
    if (cut == cuts->end()) {
      ++out.counts.agreed;
    } else if (auto text = cut_text(e.text, cut->text)) {
      e.text = std::move(*text);
      ++out.counts.trimmed;
    } else {
      ++out.counts.unmatched;
    }
  }
  return out;
}

authors::AuthorUsage ground_listed(const Json& reply, std::string_view page_text,
                                   const std::vector<KeyedAffiliation>& cut) {
  // The affiliations are the cut entries and the authors come from the reply alone; the cut texts,
  // one per line, go to grounding as extra text.
  KeyedReading reading{cut, parse_keyed(reply).authors};
  std::string extra;
  for (size_t i = 0; i < cut.size(); ++i) extra += (i ? "\n" : "") + cut[i].text;
  return ground_keyed_with(std::move(reading), page_text, extra);
}

}  // namespace vantorel::author_llm
