#include "crosscheck/author_year.h"

#include <fmt/format.h>

#include "crosscheck/citation_text.h"
#include "pdf/soft_hyphen.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::crosscheck {

Mention mention_at(std::string snippet, const std::optional<bib::Place>& place) {
  if (!place) return {std::move(snippet)};
  return {std::move(snippet), place->page, place->l, place->t, place->w, place->h};
}

}  // namespace vantorel::crosscheck

namespace vantorel::crosscheck::author_year {
namespace {

namespace u = util;

// What a marker names before its year: the text with everything but letters cut from both ends.
std::string_view letters_between(std::string_view text) {
  size_t from = text.size(), to = 0;
  u::for_each_char(text, [&](char32_t c, size_t start, size_t end) {
    if (!u::is_alphabetic(c)) return;
    from = std::min(from, start);
    to = end;
  });
  return from < to ? text.substr(from, to - from) : std::string_view{};
}

struct Prefix {
  std::string_view text;
  std::string lower;
  std::string initials;
  bool one_capital_word = false;  // one word of at least 4 characters, capitalised
  bool qualifies = false;
};

Prefix prefix_of(std::string_view text) {
  Prefix p{letters_between(text), {}, {}, false, false};
  const size_t words = u::word_count(p.text);
  const size_t chars = u::char_count(p.text);
  p.one_capital_word = words == 1 && chars >= 4 && is_capital(u::first_char(p.text));
  bool all_capitals = chars >= 3;
  u::for_each_char(p.text, [&](char32_t c, size_t, size_t) { all_capitals = all_capitals && is_capital(c); });
  p.qualifies = words >= 2 || all_capitals || p.one_capital_word;
  p.lower = u::to_lower(p.text);
  p.initials = capital_initials(p.text);
  return p;
}

// An entry's whole author name written as the marker's prefix: in full, in part, or as an
// acronym on either side.
bool names_prefix(std::string_view name, const Prefix& p) {
  if (name.empty()) return false;
  const std::string sl = u::to_lower(name);
  const auto words = u::words(sl);
  const std::string_view last = words.empty() ? std::string_view{} : words.back();
  if (sl == p.lower || p.lower.find(sl) != std::string::npos) return true;
  if (sl.find(p.lower) != std::string::npos && (!p.one_capital_word || last == p.lower)) return true;
  if (name.size() == p.initials.size() && u::equal_ascii_ci(name, p.initials)) return true;
  const std::string initials = capital_initials(name);
  return initials.size() == p.text.size() && u::equal_ascii_ci(initials, p.text);
}

std::string run_text(const std::vector<pdf::TextRun>& runs) {
  std::string out;
  for (const auto& r : runs) {
    if (!out.empty()) out += ' ';
    out += r.text;
  }
  return soft_hyphen::heal_joined(out);
}

struct Page {
  uint32_t page = 0;
  std::string text;
};

// Each page before the list page: its text, a line break, and its runs' text.
std::vector<Page> searched_pages(std::optional<uint32_t> list_page, const pages::Runs& runs, const pages::Texts& texts) {
  std::map<uint32_t, std::string> run_texts;  // a later list of the same page wins
  for (const auto& [page, list] : runs)
    if (list) run_texts[page] = run_text(*list);
  std::vector<Page> out;
  for (const auto& [page, text] : texts) {
    if (list_page && page >= *list_page) continue;
    Page& p = out.emplace_back(Page{page, std::string(text) + '\n'});
    if (const auto it = run_texts.find(page); it != run_texts.end()) p.text += it->second;
  }
  return out;
}

std::string year_pattern(std::optional<uint32_t> year) {
  if (!year) return R"((?:19|20)\d{2}[a-z]?)";
  return fmt::format("(?:{}|{}|{})[a-z]?", *year - 1, *year, *year + 1);
}

bool stray_number(std::string_view word) {
  if (word.size() > 4 || !std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; })) return false;
  return !(word.size() == 4 && (word.starts_with("19") || word.starts_with("20")));
}

// The matched words with stray line and page numbers between the first and the last left out.
std::string cleaned_words(std::string_view match) {
  const std::string flat = flatten_lines(match);
  const auto words = u::words(flat);
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0 && i + 1 < words.size() && stray_number(words[i])) continue;
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

std::optional<Mention> find_on_pages(const SurnameItem& item, const std::vector<Page>& texts,
                                     std::vector<std::string>& folded) {
  const std::string years = year_pattern(item.year);
  const std::string fold = citation_fold(item.surname);
  const u::Regex name_year("(?i)\\b" + u::regex_escape(item.surname) + "\\b[^\\n]{0,36}?\\b" + years + "\\b");
  const u::Regex compact(u::regex_escape(fold) + "[a-z0-9]{0,28}?" + years);
  if (!name_year.ok() || !compact.ok()) return std::nullopt;
  for (const auto& [page, text] : texts) {
    const auto m = name_year.search(text);
    if (!m) continue;
    const std::string before = tail(flatten_lines(text.substr(0, m->start())), 48);
    return Mention{std::string(u::trim(before + " " + cleaned_words(m->str(text)))), page};
  }
  if (fold.size() < 4) return std::nullopt;
  if (folded.empty())
    for (const auto& t : texts) folded.push_back(citation_fold(t.text));
  for (size_t i = 0; i < texts.size(); ++i)
    if (compact.test(folded[i])) return Mention{item.surname, texts[i].page};
  return std::nullopt;
}

}  // namespace

std::vector<NameItem> name_list(const std::vector<bib::BibEntry>& entries, const std::vector<uint32_t>& kept) {
  std::vector<NameItem> out;
  for (uint32_t i : kept)
    if (!entries[i].group_authors.empty()) out.push_back({i, entries[i].group_authors, entries[i].year});
  return out;
}

std::vector<SurnameItem> surname_list(const std::vector<bib::BibEntry>& entries, const std::vector<uint32_t>& kept) {
  std::vector<SurnameItem> out;
  // An empty surname would stand for any name.
  for (uint32_t i : kept)
    if (const auto& s = entries[i].first_author_family; s && !s->empty()) out.push_back({*s, i, entries[i].year});
  return out;
}

std::set<uint64_t> link_markers(const std::vector<bib::CitationMarker>& markers, const std::vector<NameItem>& names,
                                const std::set<uint32_t>& cited, MentionMap& mentions) {
  std::set<uint64_t> matched;
  if (names.empty()) return matched;
  static const u::Regex kYearInMarker(R"((?:19|20)\d{2})");
  std::set<uint32_t> claimed;
  MentionMap found;
  for (const auto& marker : markers) {
    const auto m = kYearInMarker.search(marker.text);
    if (!m) continue;
    const uint32_t year = u::parse_u32(m->str(marker.text)).value_or(0);
    // A letter after the year picks among entries of one name and year (2020a, 2020b).
    const char next = m->end() < marker.text.size() ? marker.text[m->end()] : '\0';
    const size_t suffix = next >= 'a' && next <= 'z' ? static_cast<size_t>(next - 'a') : 0;
    const Prefix prefix = prefix_of(std::string_view(marker.text).substr(0, m->start()));
    if (!prefix.qualifies) continue;
    std::vector<uint32_t> candidates;
    for (const NameItem& item : names) {
      if (cited.contains(item.index) || claimed.contains(item.index)) continue;
      if (item.year && *item.year != year) continue;
      if (std::ranges::any_of(item.names, [&](const std::string& s) { return names_prefix(s, prefix); }))
        candidates.push_back(item.index);
    }
    if (candidates.empty()) continue;
    const uint32_t chosen = candidates.size() > suffix ? candidates[suffix] : candidates.front();
    found[chosen + 1].push_back(mention_at(fmt::format("{}, {}", prefix.text, year), marker.position));
    matched.insert(marker.index);
    claimed.insert(chosen);
  }
  merge_into(mentions, std::move(found));
  return matched;
}

void search_pages(std::optional<uint32_t> list_page, const pages::Runs& runs, const pages::Texts& texts,
                  const std::vector<SurnameItem>& surnames, const std::set<uint32_t>& cited, MentionMap& mentions) {
  const std::vector<Page> searched = searched_pages(list_page, runs, texts);
  std::vector<std::string> folded;  // filled on the first compact search
  MentionMap found;
  for (const SurnameItem& item : surnames) {
    if (cited.contains(item.index)) continue;
    if (auto m = find_on_pages(item, searched, folded)) found[item.index + 1].push_back(std::move(*m));
  }
  merge_into(mentions, std::move(found));
}

void merge_into(MentionMap& into, MentionMap&& from) {
  for (auto& [number, list] : from) {
    auto& target = into[number];
    target.insert(target.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
  }
}

}  // namespace vantorel::crosscheck::author_year
