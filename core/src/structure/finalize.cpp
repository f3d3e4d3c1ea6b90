// The last clean-up of a section list before the front end sees it: levels from printed
// section numbers, entries that are not headings dropped, repeats under one parent
// removed, and each page's sections in the order they are printed.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "native/text/text.h"
#include "native/trace.h"
#include "structure/structure.h"
#include "structure/toc_vision.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::structure {
namespace {

using toc_vision::is_display;
using toc_vision::norm;

// The depth of a printed section number whose first part is 1 to 30 ("3" is 1, "3.1" is 2,
// "3.1 |" is 2).
std::optional<uint8_t> section_depth(std::string_view label) {
  static const util::Regex SECTION_NO(R"(^\s*(\d{1,2}(?:\.\d{1,2}){0,4})\.?\s+(?:\|\s+)?\p{L})");
  const auto m = SECTION_NO.search(label);
  if (!m) return std::nullopt;
  const auto number = m->str(label, 1);
  const auto first = util::digits_u32(number.substr(0, number.find('.')));
  if (!first || *first < 1 || *first > 30) return std::nullopt;
  return static_cast<uint8_t>(1 + std::ranges::count(number, '.'));
}

// Printed numbers set the levels only when the document numbers more than two headings.
void levels_from_numbering(std::vector<types::Section>& sections) {
  std::vector<std::pair<types::Section*, uint8_t>> numbered;
  for (auto& s : sections)
    if (!is_display(s.label))
      if (const auto depth = section_depth(s.label)) numbered.emplace_back(&s, *depth);
  if (numbered.size() <= 2) return;
  for (auto [s, depth] : numbered)
    if (s->level != depth) {
      s->level = depth;
      native::trace::fire("toc.level-from-section-number");
    }
}

bool cites(std::string_view label) {
  static const util::Regex CITATION(R"(\[\s*\d|\(\s*[A-Z][A-Za-z]+,?\s+(?:et al\.?,?\s+)?\d{4}\))");
  return CITATION.test(label);
}

// A citation drops a label of any length; punctuation and a lower-case start only
// longer ones, since short headings may end with a stop.
bool sentence_shaped(std::string_view label) {
  if (cites(label)) return true;
  const auto words = util::words(label);
  const auto end = util::trim_end(label);
  if (words.size() <= 5) return false;
  if (end.ends_with(',')) return true;
  if (words.size() <= 7) return false;
  return end.ends_with('.') || end.ends_with(';') || end.ends_with('!') ||
         util::is_lowercase(util::first_char(words.front())) || words.size() > 16;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kConnectivePairs = {{
    {"according", "to"}, {"based", "on"}, {"as", "shown"}, {"as", "seen"}, {"as", "illustrated"},
    {"as", "depicted"}, {"as", "described"}, {"as", "expected"}, {"as", "reported"}, {"as", "discussed"},
    {"in", "figure"}, {"in", "table"}, {"due", "to"}, {"owing", "to"}, {"referring", "to"},
}};

constexpr std::array<std::string_view, 29> kConnectiveFirstWords = {
    "whilst",      "while",       "whereas",     "although",      "though",        "because",
    "since",       "therefore",   "thus",        "hence",         "moreover",      "furthermore",
    "however",     "additionally", "consequently", "nevertheless", "nonetheless",  "meanwhile",
    "conversely",  "notably",     "interestingly", "importantly", "indeed",        "this",
    "these",       "we",          "our",         "here",          "given"};

constexpr std::array<std::string_view, 6> kInformationLabels = {"keywords",     "key words",       "index terms",
                                                                "article info", "article history", "article information"};

// A phrase that goes on from the text before it rather than naming a section.
bool opens_with_connective(std::string_view label) {
  std::vector<std::string> keys;
  const auto words = util::words(label);
  for (auto w : words)
    if (auto k = native::text::alnum_key(w); !k.empty()) keys.push_back(std::move(k));
  if (keys.size() > 2 && std::ranges::find(kConnectivePairs, std::pair<std::string_view, std::string_view>(
                                                                 keys[0], keys[1])) != kConnectivePairs.end())
    return true;
  return words.size() > 7 && !keys.empty() && std::ranges::find(kConnectiveFirstWords, keys[0]) != kConnectiveFirstWords.end();
}

bool copies_title(std::string_view label_norm, std::string_view title_norm) {
  if (title_norm.empty() || util::word_count(label_norm) < 4) return false;
  return label_norm == title_norm || title_norm.starts_with(label_norm) || label_norm.starts_with(title_norm);
}

bool has_letter(std::string_view text) {
  bool found = false;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) { found = found || util::is_alphabetic(c); });
  return found;
}

// Whether a section stays; a kept one leaves without its printed enumerator.
bool is_heading(types::Section& s, std::string_view title_norm) {
  if (!is_display(s.label)) {
    if (auto stripped = toc_vision::strip_enumerator(s.label); !stripped.empty()) s.label = std::move(stripped);
    if (!has_letter(s.label)) return false;
  }
  if (sentence_shaped(s.label) || opens_with_connective(s.label)) return false;
  const auto n = norm(s.label);
  return !copies_title(n, title_norm) && std::ranges::find(kInformationLabels, n) == kInformationLabels.end();
}

std::vector<types::Section> headings_only(std::vector<types::Section> sections, std::string_view title) {
  const auto title_norm = norm(title);
  std::vector<types::Section> kept;
  for (auto& s : sections)
    if (is_heading(s, title_norm)) kept.push_back(std::move(s));
  return kept;
}

// The same heading twice under the same parent on one page is kept once; figure and
// table labels are neither parents nor repeats.
std::vector<types::Section> without_repeats(std::vector<types::Section> sections) {
  std::vector<std::pair<uint8_t, std::string>> ancestors;
  std::set<std::tuple<std::string, std::string, uint32_t>> seen;
  std::vector<types::Section> kept;
  for (auto& s : sections) {
    if (!is_display(s.label)) {
      const uint8_t m = std::max<uint8_t>(s.level, 1);
      while (!ancestors.empty() && ancestors.back().first >= m) ancestors.pop_back();
      auto n = norm(s.label);
      auto parent = ancestors.empty() ? std::string{} : ancestors.back().second;
      if (!seen.emplace(n, std::move(parent), s.page).second) continue;
      ancestors.emplace_back(m, std::move(n));
    }
    kept.push_back(std::move(s));
  }
  return kept;
}

// A page's lines as the position walk reads them: the byte width of each line's normal
// form and that form without a margin number or enumerator.
struct PageLines {
  struct Line {
    size_t width = 0;
    std::string heading;
  };
  std::vector<Line> lines;
  std::string whole;  // the normal form of the page text
};

PageLines page_lines(std::string_view text) {
  static const util::Regex LINE_NO(R"(^\s*\d{1,4}\s+(\p{L}))");
  PageLines page;
  page.whole = norm(text);
  for (const auto line : util::lines_at_any_break(text)) {
    const auto width = norm(line).size();
    if (width == 0) continue;
    page.lines.push_back({width, norm(toc_vision::strip_enumerator(LINE_NO.replace_first(line, "$1")))});
  }
  return page;
}

// The first five words of a normal form.
std::string_view prefix_of(std::string_view n) {
  const auto words = util::words(n);
  if (words.size() <= 5) return n;
  return n.substr(0, static_cast<size_t>(words[4].data() + words[4].size() - n.data()));
}

// The byte offset, in the page's normal form, of the k-th line that prints the heading;
// else where its first words first occur on the page.
std::optional<size_t> print_position(const PageLines& page, std::string_view n, size_t k) {
  const auto prefix = prefix_of(n);
  if (prefix.empty()) return std::nullopt;
  const auto longest = util::char_count(n) + 8;
  size_t offset = 0;
  for (const auto& line : page.lines) {
    if (line.heading.starts_with(prefix) && util::char_count(line.heading) <= longest) {
      if (k == 0) return offset;
      --k;
    }
    offset += line.width + 1;
  }
  const auto at = page.whole.find(prefix);
  return at == std::string::npos ? std::nullopt : std::optional<size_t>(at);
}

struct Place {
  size_t index = 0;
  uint32_t page = 0;
  std::optional<size_t> at;
};

void order_within_pages(std::vector<types::Section>& sections, const pages::Texts& texts) {
  std::map<uint32_t, std::optional<PageLines>> read;
  const auto lines_of = [&](uint32_t page) -> const PageLines* {
    auto [it, fresh] = read.try_emplace(page);
    if (fresh)
      if (const auto text = std::ranges::find(texts, page, &pages::Text::page); text != texts.end())
        it->second = page_lines(text->text);
    return it->second ? &*it->second : nullptr;
  };

  std::map<std::pair<uint32_t, std::string>, size_t> occurrences;
  std::vector<Place> places;
  for (size_t i = 0; i < sections.size(); ++i) {
    const auto& s = sections[i];
    auto n = norm(s.label);
    const auto* page = lines_of(s.page);
    auto at = page ? print_position(*page, n, occurrences[{s.page, n}]) : std::nullopt;
    if (!at && n == "abstract") at = 0;
    ++occurrences[{s.page, std::move(n)}];
    if (!at && !places.empty() && places.back().page == s.page) at = places.back().at;
    places.push_back({i, s.page, at});
  }

  std::ranges::sort(places, {}, [](const Place& p) { return std::tuple(p.page, !p.at, p.at.value_or(0), p.index); });
  std::vector<types::Section> ordered;
  ordered.reserve(sections.size());
  for (const auto& p : places) ordered.push_back(std::move(sections[p.index]));
  sections = std::move(ordered);
}

}  // namespace

void finalize(std::vector<types::Section>& sections, const pages::Texts& texts, std::string_view title) {
  levels_from_numbering(sections);
  sections = without_repeats(headings_only(std::move(sections), title));
  order_within_pages(sections, texts);
}

}  // namespace vantorel::structure
