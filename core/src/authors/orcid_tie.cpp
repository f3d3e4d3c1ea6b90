// The text rules that tie a printed iD to one author: initials after it, an
// initials label before it, or the author's name nearest to it.
#include <algorithm>
#include <array>

#include "authors/orcid_ids.h"
#include "registries/names.h"
#include "registries/openalex.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::orcid_ids {
namespace {

using Words = std::vector<std::string>;

constexpr std::array<std::string_view, 9> kLabelWords = {"id",  "ids",   "www",   "org",   "and",
                                                         "http", "orcid", "https", "orcids"};
constexpr size_t kGivenReach = 4;
constexpr size_t kMarksAfterName = 3;

Words split_words(std::string_view normalized) {
  Words out;
  for (auto w : util::split_any(normalized, " "))
    if (!w.empty()) out.emplace_back(w);
  return out;
}

Words word_list(std::string_view text) { return split_words(words_of(text)); }

// Positions where the author's surname follows its given name or initial within four words.
std::vector<size_t> occurrences(const Words& ws, const std::pair<std::string, std::string>& name) {
  const auto& [given, surname] = name;
  std::vector<size_t> out;
  for (size_t i = 1; i < ws.size(); ++i) {
    if (ws[i] != surname) continue;
    for (size_t j = i; j-- > 0 && i - j <= kGivenReach;) {
      if (ws[j] == given || (ws[j].size() == 1 && ws[j][0] == given[0])) {
        out.push_back(i);
        break;
      }
      if (ws[j] == surname) break;
    }
  }
  return out;
}

// Where this author's name stands among the words; nothing for a name too short to look for.
std::vector<size_t> name_positions(const Words& ws, std::string_view author) {
  auto nw = name_words(author);
  return nw ? occurrences(ws, *nw) : std::vector<size_t>{};
}

std::string initials_of(std::string_view name) {
  std::string out;
  for (auto piece : util::split_any(openalex::lookup_name(name), " \t\n\r-")) {
    size_t i = 0;
    while (i < piece.size()) {
      char32_t c = util::next_char(piece, i);
      if (util::is_alphabetic(c)) {
        out += util::upper_char(c);
        break;
      }
    }
  }
  return out;
}

std::string capitals(std::string_view group) {
  std::string out;
  for (char c : group)
    if (c >= 'A' && c <= 'Z') out.push_back(c);
  return out;
}

// The one author with these initials.
std::optional<size_t> by_initials(const Names& names, std::string_view initials) {
  std::optional<size_t> found;
  for (size_t i = 0; i < names.size(); ++i) {
    if (initials_of(names[i]) != initials) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

// The author with the unique highest score; scores come from `score` (nothing: the author does not count).
template <class Score>
std::optional<size_t> best(const Names& names, Score score, bool& any) {
  std::optional<size_t> winner;
  long top = 0;
  bool tied = false;
  for (size_t i = 0; i < names.size(); ++i) {
    auto s = score(i);
    if (!s) continue;
    if (!any || *s > top) {
      top = *s, winner = i, tied = false, any = true;
    } else if (*s == top) {
      tied = true;
    }
  }
  return tied ? std::nullopt : winner;
}

std::optional<size_t> link_tie(const Names& names, const Candidate& c) {
  const auto ws = word_list(c.before);
  std::optional<size_t> found;
  for (size_t i = 0; i < names.size(); ++i) {
    auto at = name_positions(ws, names[i]);
    if (at.empty()) continue;
    const size_t k = at.back();
    if (ws.size() - 1 - k > kMarksAfterName) continue;
    if (!std::all_of(ws.begin() + static_cast<ptrdiff_t>(k) + 1, ws.end(),
                     [](const std::string& w) { return util::char_count(w) == 1 || w == "id"; }))
      continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

std::optional<size_t> text_tie(const Names& names, const Candidate& c) {
  static const util::Regex initials_after(R"(^\s*\(([A-Z][A-Z.\- ]{0,9})\))");
  static const util::Regex initials_label(R"((?:^|[\s/;,(])([A-Z][A-Z.\-]{1,9}):\s*(?:(?i)orcid(?:\s*i?ds?)?\s*:?\s*(?:https?://)" +
                                          util::regex_escape(openalex::kOrcidHost) + R"(/)?)?$)");
  static const util::Regex bare_id(R"(\d{4}-\s{0,3}\d{4}-\s{0,3}\d{4}-\s{0,3}\d{3}[\dXx])");

  if (auto m = initials_after.search(c.after)) {
    auto caps = capitals(m->str(c.after, 1));
    if (caps.size() >= 2) return by_initials(names, caps);
  }
  const auto before = util::trim_end(c.before);
  if (auto m = initials_label.search(before)) {
    auto caps = capitals(m->str(before, 1));
    if (caps.size() >= 2)
      if (auto who = by_initials(names, caps)) return who;
  }
  std::string_view since = c.before;
  if (auto all = bare_id.find_all(since); !all.empty()) since = since.substr(all.back().end());
  const auto t = word_list(since);
  bool any = false;
  auto nearest_before = best(names, [&](size_t i) -> std::optional<long> {
    auto at = name_positions(t, names[i]);
    if (at.empty()) return std::nullopt;
    return static_cast<long>(at.back());
  }, any);
  if (any) return nearest_before;
  if (!std::ranges::all_of(t, [](const std::string& w) { return std::ranges::find(kLabelWords, w) != kLabelWords.end(); }))
    return std::nullopt;
  const auto after = word_list(c.after);
  return best(names, [&](size_t i) -> std::optional<long> {
    auto at = name_positions(after, names[i]);
    if (at.empty()) return std::nullopt;
    return -static_cast<long>(at.front());
  }, any);
}

}  // namespace

std::string words_of(std::string_view text) {
  std::string s(text);
  std::ranges::replace_if(s, [](char c) { return c >= '0' && c <= '9'; }, ' ');
  return openalex::normalize_name(s);
}

std::optional<std::pair<std::string, std::string>> name_words(std::string_view name) {
  const auto ws = split_words(openalex::normalize_name(openalex::lookup_name(name)));
  if (ws.size() < 2 || ws.back().size() < 2) return std::nullopt;
  return std::pair{ws.front(), ws.back()};
}

std::optional<size_t> tied_author(const Names& names, const Candidate& candidate) {
  return candidate.from_link ? link_tie(names, candidate) : text_tie(names, candidate);
}

}  // namespace vantorel::orcid_ids
