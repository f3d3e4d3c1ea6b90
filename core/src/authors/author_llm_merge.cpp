// The authors stage's check of the page reading against the model's: the prompt chosen by
// whether the byline reader found a keyed list, blinded manuscripts, title words taken for
// authors, and the merge of the two cards.
#include <algorithm>
#include <set>

#include "authors/author_llm.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::author_llm {
namespace {

// True when the name begins, after spaces and ignoring case, with the whole word anonymous,
// blinded or redacted.
bool blinded(std::string_view name) {
  static const util::Regex re(R"((?i)^\s*(?:anonymous|blinded|redacted)\b)");
  return re.test(name);
}

// The list is no affiliation list when the reply says exactly "no".
bool rejects_list(const Json& reply) {
  // A null or other non-object reply never rejects; " no " and "No" do, "n" does not.
  if (!reply.is_object()) return false;
  const auto list = reply.find("list");
  return list != reply.end() && list->is_string() && util::equal_ascii_ci(util::trim(list->get_ref<const std::string&>()), "no");
}

// The reply's run-on cuts; none at all (not an empty list) when "runon" is missing.
std::optional<std::vector<KeyedAffiliation>> run_on_items(const Json& reply) {
  // Non-string items, items without a bar, and items with an empty key or empty words are skipped.
  // An array of only such items gives an empty list, which end_list counts as all agreed.
  if (!reply.is_object()) return std::nullopt;
  const auto runon = reply.find("runon");
  if (runon == reply.end() || !runon->is_array()) return std::nullopt;
  std::vector<KeyedAffiliation> out;
  for (const auto& item : *runon) {
    if (!item.is_string()) continue;
    const std::string_view s = item.get_ref<const std::string&>();
    const size_t bar = s.find('|');
    if (bar == std::string_view::npos) continue;
    const std::string_view key = util::trim(s.substr(0, bar));
    const std::string_view words = util::trim(s.substr(bar + 1));
    if (!key.empty() && !words.empty()) out.push_back({std::string(key), std::string(words)});
  }
  return out;
}

// Letters and digits only, case and accents as they are.
std::string alphanumeric(std::string_view s) {
  std::string out;
  util::for_each_char(s, [&](char32_t c, size_t from, size_t to) {
    if (util::is_alphanumeric(c)) out += s.substr(from, to - from);
  });
  return out;
}

// The native card's texts of entries the model cut, replaced by their cut form.
void apply_cuts(authors::AuthorUsage& card, const std::vector<KeyedAffiliation>& keyed,
                const std::vector<KeyedAffiliation>& cut) {
  // Pairs entries by index, since the cut list keeps keyed's order. A card text, in the list or on
  // an author, whose reduced form equals a changed entry's is replaced by its cut text, so "Dept X
  // Oslo" matches "Dept X, Oslo".
  std::vector<std::pair<std::string, std::string>> changed;  // (reduced keyed text, cut text)
  for (size_t i = 0; i < keyed.size() && i < cut.size(); ++i)
    if (keyed[i].text != cut[i].text) changed.emplace_back(alphanumeric(keyed[i].text), cut[i].text);
  if (changed.empty()) return;
  auto replace = [&](std::string& text) {
    const std::string reduced = alphanumeric(text);
    const auto pair = std::ranges::find_if(changed, [&](const auto& c) { return c.first == reduced; });
    if (pair != changed.end()) text = pair->second;
  };
  std::ranges::for_each(card.affiliations, replace);
  for (auto& a : card.authors) std::ranges::for_each(a.affiliations, replace);
}

void drop_affiliations(authors::AuthorUsage& card) {
  card.affiliations.clear();
  for (auto& a : card.authors) a.affiliations.clear();
}

// Every entry is counted and every one is unmatched, for a list the model rejected.
crosscheck::AffiliationCheck all_unmatched(size_t n) {
  const auto count = static_cast<uint32_t>(n);
  return {count, 0, 0, count};
}

// With no page-read authors, model names printed in the title lines are title words.
void without_title_fragments(authors::AuthorUsage& model, std::string_view page_text) {
  // A model author is erased unless its exact name survived drop_title_fragments, so authors
  // sharing a name stay or go together.
  LlmAuthors names;
  for (const auto& a : model.authors) names.push_back({a.name, {}});
  const LlmAuthors kept = drop_title_fragments(std::move(names), page_text);
  std::erase_if(model.authors, [&](const authors::AuthorEntry& a) {
    return std::ranges::none_of(kept, [&](const LlmAuthor& k) { return k.name == a.name; });
  });
}

// A title piece survives when a page-read author of that surname is not in the title.
bool title_word(std::string_view name, std::string_view title, std::string_view page_text,
                const authors::AuthorUsage& native) {
  // A title piece is still kept as an author when a page-read author of its surname lies outside
  // the title.
  if (!title_piece(name, title, page_text)) return false;
  const std::string s = surname(name);
  return std::ranges::none_of(native.authors, [&](const authors::AuthorEntry& n) {
    return surname(n.name) == s && !in_title(n.name, title);
  });
}

std::set<std::string> surnames_of(const std::vector<authors::AuthorEntry>& authors) {
  std::set<std::string> out;
  for (const auto& a : authors)
    if (std::string s = surname(a.name); !s.empty()) out.insert(std::move(s));
  return out;
}

// The name's first word, lower-cased, punctuation and accents kept.
std::string first_word(std::string_view name) {
  const auto words = util::words(name);
  return words.empty() ? std::string() : util::to_lower(words.front());
}

bool first_words_agree(const std::string& a, const std::string& b) {
  // A prefix either way, or the same first four characters when both have four: "j" and "jane"
  // agree, as do "johnny" and "johnathan", but "john" and "johann" do not.
  if (a.starts_with(b) || b.starts_with(a)) return true;
  return util::char_count(a) >= 4 && util::char_count(b) >= 4 && util::first_chars(a, 4) == util::first_chars(b, 4);
}

// A page-read name that spells the model's surname out a little further ("Smith", "Smithson").
const authors::AuthorEntry* longer_form(const authors::AuthorEntry& a, const std::vector<authors::AuthorEntry>& d) {
  // Finds the first candidate that extends a surname of three or more bytes by one to three bytes
  // and has the same given initial: "Smith" finds "Smithson", not "Smithsonian".
  const std::string s = surname(a.name);
  if (s.size() < 3) return nullptr;
  const std::string initial = given_initial(a.name);
  const auto it = std::ranges::find_if(d, [&](const authors::AuthorEntry& n) {
    const std::string ns = surname(n.name);
    return ns.starts_with(s) && ns.size() > s.size() && ns.size() <= s.size() + 3 && given_initial(n.name) == initial;
  });
  return it == d.end() ? nullptr : &*it;
}

// The page-read author a model author stands for: the same folded name, else the only one of its surname.
const authors::AuthorEntry* page_read(const authors::AuthorEntry& a, const std::vector<authors::AuthorEntry>& d) {
  // Returns null when two or more page authors share the surname.
  const std::string f = fold(a.name);
  if (auto it = std::ranges::find_if(d, [&](const auto& n) { return fold(n.name) == f; }); it != d.end()) return &*it;
  const std::string s = surname(a.name);
  const authors::AuthorEntry* only = nullptr;
  for (const auto& n : d) {
    if (surname(n.name) != s) continue;
    if (only) return nullptr;
    only = &n;
  }
  return only;
}

}  // namespace

// Keeps first occurrences in order. A later author with the same non-empty surname and an agreeing
// first word merges in, ORing the corresponding flag and adding new affiliations: "J Smith" then
// "John Smith" leaves "J Smith". Authors without a surname never merge.
std::vector<authors::AuthorEntry> dedupe_authors(std::vector<authors::AuthorEntry> authors) {
  std::vector<authors::AuthorEntry> out;
  for (auto& a : authors) {
    const std::string s = surname(a.name);
    const std::string g = first_word(a.name);
    auto same = s.empty() ? out.end() : std::ranges::find_if(out, [&](const authors::AuthorEntry& o) {
      return surname(o.name) == s && first_words_agree(first_word(o.name), g);
    });
    if (same == out.end()) {
      out.push_back(std::move(a));
      continue;
    }
    same->corresp = same->corresp || a.corresp;
    for (auto& t : a.affiliations)
      if (std::ranges::find(same->affiliations, t) == same->affiliations.end()) same->affiliations.push_back(std::move(t));
  }
  return out;
}

authors::AuthorUsage compose(authors::AuthorUsage native, authors::AuthorUsage model) {
  if (model.authors.empty()) {
    native.verified = false;
    return native;
  }
  const auto d = dedupe_authors(native.authors);
  const auto model_surnames = surnames_of(model.authors);
  const auto native_surnames = surnames_of(native.authors);
  // Refers to the page list unless it is empty, and then to the model's; each return path moves
  // from it.
  auto& affiliations = native.affiliations.empty() ? model.affiliations : native.affiliations;

  // When the model has fewer authors and all their surnames are page surnames, the deduped page
  // reading is kept, unverified: page [A Lee, B Kim, C Ross] against model [Lee, Kim] keeps all
  // three.
  if (model.authors.size() < d.size() && !model_surnames.empty() &&
      std::ranges::includes(native_surnames, model_surnames))
    return {d, std::move(affiliations), true, false};

  // Otherwise the model's order and count stand. Names are lengthened first so page_read can match
  // them exactly, and page affiliations replace the model's only when there are some.
  std::vector<authors::AuthorEntry> out = std::move(model.authors);
  for (auto& a : out)
    if (const auto* longer = longer_form(a, d)) a.name = longer->name;
  for (auto& a : out) {
    const auto* p = page_read(a, d);
    if (!p) continue;
    if (!p->affiliations.empty()) a.affiliations = p->affiliations;
    a.corresp = a.corresp || p->corresp;
  }
  // Verified only when the surname sets and the author counts both equal the page reading's.
  const bool verified = surnames_of(out) == native_surnames && out.size() == d.size();
  return {std::move(out), std::move(affiliations), true, verified};
}

LlmAuthors drop_title_fragments(LlmAuthors authors, std::string_view text) {
  // The head is the folded text of at most three non-empty opening lines, joined without spaces,
  // stopping at a line with a letter before a digit or note sign, or with an @. Model names of
  // three or more folded bytes found in it are dropped.
  static const util::Regex marker(R"(\p{L}[\d*†‡§¶]|@)");
  std::string head;
  size_t taken = 0;
  for (auto line : util::lines(text)) {
    line = util::trim(line);
    if (line.empty()) continue;
    if (marker.test(line) || taken == 3) break;
    head += fold(line);
    ++taken;
  }
  std::erase_if(authors, [&](const LlmAuthor& a) {
    const std::string f = fold(a.name);
    return f.size() >= 3 && head.contains(f);
  });
  return authors;
}

Checked apply_checked(const llm::VlmConfig& cfg, const pages::Texts& texts, authors::AuthorUsage card,
                      const std::vector<std::pair<std::string, std::string>>& keyed_list, std::string_view title_text) {
  const std::string page = keyed_page_text(texts);
  std::vector<KeyedAffiliation> keyed;
  for (const auto& [key, text] : keyed_list) keyed.push_back({key, text});

  authors::AuthorUsage model;
  std::optional<crosscheck::AffiliationCheck> check;
  // With no keyed list, the keyed prompt runs alone and no check is made. With a rejected list,
  // the card loses its affiliations, the keyed prompt runs as a second call, and every entry is
  // unmatched. Otherwise the cuts go to both the model's grounding and the card; the reply
  // declared in the condition stays in scope for that else.
  if (keyed.empty()) {
    model = model_keyed(cfg, page);
  } else if (const Json reply = listed_reply(cfg, page, keyed); rejects_list(reply)) {
    drop_affiliations(card);
    model = model_keyed(cfg, page);
    check = all_unmatched(keyed.size());
  } else {
    CutList cut = end_list(keyed, run_on_items(reply));
    model = ground_listed(reply, page, cut.entries);
    apply_cuts(card, keyed, cut.entries);
    check = cut.counts;
  }

  if (card.authors.empty()) without_title_fragments(model, page);
  // If every model author is blinded, the result is an empty unverified card with no check.
  if (!model.authors.empty() && std::ranges::all_of(model.authors, [](const auto& a) { return blinded(a.name); }))
    return {authors::AuthorUsage{{}, {}, true, false}, std::nullopt};

  const auto in_title_count = std::ranges::count_if(model.authors, [&](const auto& a) { return in_title(a.name, title_text); });
  // With two or more model authors inside the title, an empty title is passed to title_word and
  // title_piece.
  const std::string_view title = in_title_count >= 2 ? std::string_view() : title_text;
  std::erase_if(model.authors, [&](const authors::AuthorEntry& a) {
    return blinded(a.name) || title_word(a.name, title, page, card);
  });
  std::erase_if(card.authors, [&](const authors::AuthorEntry& a) { return title_piece(a.name, title, page); });
  return {compose(std::move(card), std::move(model)), check};
}

}  // namespace vantorel::author_llm
