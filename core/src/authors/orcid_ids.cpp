// Candidates: iDs written in the page text or carried by links, with the text
// around each; the model's answer for them, kept where the text rules agree.
#include "authors/orcid_ids.h"

#include <algorithm>
#include <compare>

#include "registries/names.h"
#include "registries/openalex.h"
#include "registries/orcid.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::orcid_ids {
namespace {

// The context keeps up to 300 characters before an iD and 80 after, since the prompt asks for the
// name just before it.
constexpr size_t kBeforeChars = 300;
constexpr size_t kAfterChars = 80;

// Only iDs that begin with "0000-" or "0009-" are considered at all.
bool registry_prefix(std::string_view id) { return id.starts_with("0000-") || id.starts_with("0009-"); }

bool known(const std::vector<Candidate>& list, std::string_view id) {
  return std::ranges::any_of(list, [&](const Candidate& c) { return c.orcid == id; });
}

Candidate around(std::string orcid, std::string_view before, std::string_view after, uint32_t page, bool from_link) {
  return Candidate{std::move(orcid), std::string(util::last_chars(before, kBeforeChars)),
                   std::string(util::first_chars(after, kAfterChars)), page, from_link};
}

// The runs of the link's line, left to right.
std::vector<const pdf::TextRun*> line_runs(const pdf::OrcidLink& link, const std::vector<pdf::TextRun>& runs) {
  // A run counts as on the link's line when the link's vertical centre lies between the run's top
  // minus 0.6 of its height and plus 1.6 of it. For t=100 and h=10 that range is 94 to 116.
  const float cy = link.t + link.h / 2;
  std::vector<const pdf::TextRun*> out;
  for (const auto& r : runs)
    if (r.t - 0.6f * r.h <= cy && cy <= r.t + 1.6f * r.h) out.push_back(&r);
  std::ranges::stable_sort(out, [](const pdf::TextRun* a, const pdf::TextRun* b) {
    // strong_order gives floats a total order, and the stable sort keeps runs with the same left
    // edge in their original order.
    return std::strong_order(a->l, b->l) < 0;
  });
  return out;
}

}  // namespace

std::vector<Candidate> text_candidates(const pages::Texts& texts) {
  // Up to three whitespace characters are allowed after each hyphen, so an iD broken across lines
  // is still found. The last character may be a digit or X.
  static const util::Regex id_pattern(R"(\b(\d{4})-\s{0,3}(\d{4})-\s{0,3}(\d{4})-\s{0,3}(\d{3}[\dXx])\b)");
  std::vector<Candidate> out;
  for (const auto& [page, text] : texts) {
    for (const auto& m : id_pattern.find_all(text)) {
      std::string id = std::string(m.str(text, 1)) + "-" + std::string(m.str(text, 2)) + "-" +
                       std::string(m.str(text, 3)) + "-" + util::to_upper(m.str(text, 4));
      // The check character is recomputed from the first 18 characters and must reproduce the
      // whole iD. Of repeated iDs only the first occurrence, in page iteration order, is kept.
      if (!registry_prefix(id) || !orcid::well_formed(id) || orcid::with_check_digit(id.substr(0, 18)) != id ||
          known(out, id))
        continue;
      out.push_back(around(std::move(id), text.substr(0, m.start()), text.substr(m.end()), page, false));
    }
  }
  return out;
}

std::vector<Candidate> link_candidates(const std::vector<pdf::OrcidLink>& links, const pages::Runs& runs,
                                       const std::vector<Candidate>& skip) {
  std::vector<Candidate> out;
  for (const auto& link : links) {
    // Link iDs that fail the prefix or check-digit test, or that the text pass already found, or
    // that an earlier link gave, are skipped.
    if (link.orcid.size() < 5 || !registry_prefix(link.orcid) || !orcid::check_digit_ok(link.orcid)) continue;
    if (known(skip, link.orcid) || known(out, link.orcid)) continue;
    const auto* page_runs = pages::runs_on(runs, link.page);
    // A link on a page with no text runs yields no candidate.
    if (!page_runs) continue;
    const float cx = link.l + link.w / 2;
    std::string left, right;
    for (const auto* r : line_runs(link, *page_runs)) {
      // Runs whose horizontal centre lies at or left of the link's centre form the text before it;
      // the rest form the text after.
      auto& side = r->l + r->w / 2 <= cx ? left : right;
      if (!side.empty()) side.push_back(' ');
      side += r->text;
    }
    out.push_back(around(link.orcid, left, right, link.page, true));
  }
  return out;
}

namespace {

std::string one_line(std::string_view text) {
  static const util::Regex line_break("\r\n|\r|\n");
  // Every line-break style becomes " / ", the marker the prompt tells the model stands for a line
  // break.
  return line_break.replace_all(text, " / ");
}

// Turns the prompt's 1-based numbering into an index: "3" gives 2, while "0" or a non-number gives
// nothing.
std::optional<size_t> author_number(std::string_view text) {
  auto n = util::parse_u32(util::trim(text));
  if (!n || *n == 0) return std::nullopt;
  return *n - 1;
}

// The one author the predicate holds for.
template <class Pred>
std::optional<size_t> only(const Names& names, Pred pred, bool& none) {
  // count tells one match from several. none is set only for zero matches, so the caller can tell
  // "no match" from "ambiguous".
  std::optional<size_t> found;
  size_t count = 0;
  for (size_t i = 0; i < names.size(); ++i)
    if (pred(names[i])) found = i, ++count;
  none = count == 0;
  return count == 1 ? found : std::nullopt;
}

std::optional<size_t> author_index(const Json& author, const Names& names) {
  if (author.is_number_integer() || author.is_number_unsigned()) {
    // Negative signed integers are rejected before the unsigned read.
    if (author.is_number_unsigned() || author.get<int64_t>() >= 1)
      if (auto n = author.get<uint64_t>(); n >= 1) return static_cast<size_t>(n - 1);
    return std::nullopt;
  }
  if (author.is_number_float()) {
    double v = author.get<double>();
    // Only whole floats are accepted: 2.0 gives index 1, and 2.5 gives nothing.
    if (v >= 1 && v == static_cast<double>(static_cast<uint64_t>(v))) return static_cast<size_t>(v) - 1;
    return std::nullopt;
  }
  if (!author.is_string()) return std::nullopt;
  const auto& text = author.get_ref<const std::string&>();
  if (auto n = author_number(text)) return n;
  const auto wanted = openalex::normalize_name(text);
  bool none = false;
  auto same = only(names, [&](const std::string& n) { return openalex::normalize_name(n) == wanted; }, none);
  // When several names match exactly, the answer is nothing; the looser names_agree pass runs only
  // when no name matched exactly.
  if (!none) return same;
  return only(names, [&](const std::string& n) { return openalex::names_agree(text, n); }, none);
}

// (iD text, author value) items of either reply shape.
std::vector<std::pair<std::string, Json>> reply_items(const Json& reply, const std::vector<Candidate>& candidates) {
  std::vector<std::pair<std::string, Json>> out;
  if (!reply.is_object()) return out;
  auto list = reply.find("orcids");
  // Without "orcids", the reply is taken as an object keyed by candidate number ("2" or "[2]"),
  // and keys outside 1..candidates.size() are ignored.
  if (list == reply.end()) {
    static constexpr std::string_view kBrackets[] = {"[", "]"};
    for (const auto& [key, value] : reply.items()) {
      auto k = util::parse_u32(util::trim_pieces(util::trim(key), kBrackets));
      if (k && *k >= 1 && *k <= candidates.size()) out.emplace_back(candidates[*k - 1].orcid, value);
    }
    return out;
  }
  if (!list->is_array()) return {};
  for (const auto& item : *list) {
    // In the list shape, a single malformed item discards the whole reply.
    if (!item.is_object() || !item.contains("orcid") || !item["orcid"].is_string()) return {};
    out.emplace_back(item["orcid"].get<std::string>(), item.value("author", Json()));
  }
  return out;
}

// Names keep the card's order, so an index from the reply addresses card.authors directly.
Names names_of(const authors::AuthorUsage& card) {
  Names out;
  for (const auto& a : card.authors) out.push_back(a.name);
  return out;
}

}  // namespace

std::string prompt(const Names& names, const std::vector<Candidate>& candidates) {
  std::string out = "A manuscript's authors, numbered:\n";
  // Numbering starts at 1, matching the 1-based decoding in author_number and author_index.
  for (size_t i = 0; i < names.size(); ++i) out += std::to_string(i + 1) + ". " + names[i] + "\n";
  out +=
      "\nORCID iDs printed in the manuscript, each with the text around it ([THE iD] marks where it stands; \" / \" "
      "is a line break):\n";
  for (const auto& c : candidates)
    out += "- " + c.orcid + " (page " + std::to_string(c.page) + "): …" + one_line(c.before) + " [THE iD] " +
           one_line(c.after) + "…\n";
  out +=
      "\nFor each iD, say which author it belongs to: the author whose name the text ties it to — the name just "
      "before it, or in a list of names and iDs, the name it is paired with. If the text does not tie it to one of "
      "these authors, answer null. Do not guess from order alone.\n"
      "Answer JSON: {\"orcids\":[{\"orcid\":\"0000-0000-0000-0000\",\"author\":\"the author's name, as in the "
      "list\"}]} with one entry per iD, \"author\" null when no author is tied to it.";
  return out;
}

Pairs parse_reply(const Json& reply, const Names& names, const std::vector<Candidate>& candidates) {
  Pairs out;
  for (const auto& [orcid, author] : reply_items(reply, candidates)) {
    // A null author is skipped, as is any pair whose author or iD cannot be resolved.
    if (author.is_null()) continue;
    auto index = author_index(author, names);
    auto id = openalex::normalize_orcid(orcid);
    if (index && id) out.emplace_back(std::move(*id), *index);
  }
  return out;
}

std::vector<std::optional<std::string>> ground(const Names& names, const std::vector<Candidate>& candidates,
                                               const Pairs& pairs) {
  Pairs kept;
  for (const auto& [id, index] : pairs) {
    if (index >= names.size()) continue;
    auto c = std::ranges::find(candidates, id, &Candidate::orcid);
    // The model's pair is kept only when the iD is a candidate and tied_author, applied to that
    // candidate's text, names the same author.
    if (c != candidates.end() && tied_author(names, *c) == index) kept.emplace_back(id, index);
  }
  std::ranges::sort(kept);
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  // An iD claimed for two authors, or an author given two iDs, is dropped entirely. From (A,0),
  // (A,1), (B,2), only author 2 gets B.
  std::vector<std::optional<std::string>> out(names.size());
  for (const auto& [id, index] : kept) {
    const auto same_id = std::ranges::count(kept, id, &Pairs::value_type::first);
    const auto same_author = std::ranges::count(kept, index, &Pairs::value_type::second);
    if (same_id == 1 && same_author == 1) out[index] = id;
  }
  return out;
}

void assign(authors::AuthorUsage& card, const std::vector<Candidate>& candidates, const Json& reply) {
  const auto names = names_of(card);
  const auto ids = ground(names, candidates, parse_reply(reply, names, candidates));
  // Every author's orcid is overwritten, so one without a grounded iD ends up with none.
  for (size_t i = 0; i < card.authors.size(); ++i) card.authors[i].orcid = ids[i];
}

void apply(const llm::VlmConfig& cfg, authors::AuthorUsage& card, const std::vector<Candidate>& candidates) {
  // Nothing is asked when there is no candidate or no author, and a failed reply leaves the card
  // unchanged.
  if (candidates.empty() || card.authors.empty()) return;
  auto reply = llm::text_json(cfg, prompt(names_of(card), candidates));
  if (!reply) return;
  assign(card, candidates, *reply);
}

}  // namespace vantorel::orcid_ids
