/*
 * Reads the author block of a manuscript. read takes the main byline reading first. If that
 * reading has no keyed affiliations, or no author with an affiliation, it tries a letter's
 * signature block on the last two pages. When the result still has neither keyed nor plain
 * affiliations, a keyed list found elsewhere in the document is attached. assemble turns
 * name/institution pairs into a byline, merging institutions through a normalised key.
 */
#include "native/byline/mod.h"

#include <algorithm>
#include <optional>
#include <set>

#include "native/byline/affiliations.h"
#include "native/byline/keys.h"
#include "native/byline/layouts.h"
#include "native/byline/page_lines.h"
#include "native/furniture.h"

#include "util/unicode.h"

namespace vantorel::native::byline {
namespace {

// Lower-cased pieces of 2 or more bytes between characters that are neither letters nor digits.
std::string institution_key(std::string_view text) {
  // Pieces are measured in bytes, so a single accented letter (two bytes in UTF-8) survives. For
  // example, "Dept. of X, Univ. Y" becomes "dept of univ".
  std::string key, piece;
  auto flush = [&] {
    if (piece.size() >= 2) {
      if (!key.empty()) key += ' ';
      key += util::to_lower(piece);
    }
    piece.clear();
  };
  util::for_each_char(text, [&](char32_t c, size_t b, size_t e) {
    if (util::is_alphabetic(c) || util::is_numeric(c))
      piece.append(text.substr(b, e - b));
    else
      flush();
  });
  flush();
  return key;
}

bool with_affiliation(const parsed::Byline& b) {
  return std::ranges::any_of(b.authors, [](const parsed::RawAuthor& a) { return !a.affiliations.empty(); });
}

// The signature block of a letter on its last two pages, when it gives an author an affiliation.
std::optional<parsed::Byline> signature_reading(const pages::Texts& texts, const pages::Runs& runs) {
  // last is the highest page number among the texts.
  uint32_t last = 0;
  for (const pages::Text& t : texts) last = std::max(last, t.page);
  for (const auto& [n, text] : texts) {
    // Only the last two pages are searched.
    if (n + 1 < last) continue;
    std::vector<lines::Line> ls = column_lines(n, pages::runs_on(runs, n));
    // Page furniture is removed first, because signature_block expects lines without it.
    furniture::drop_furniture_lines(ls);
    auto run = layouts::signature_block(ls);
    if (!run) continue;
    parsed::Byline b = read_block(texts, runs, n, text, std::move(ls), std::move(*run));
    // The first page whose signature block gives any author an affiliation wins.
    if (with_affiliation(b)) return b;
  }
  return std::nullopt;
}

// The keyed list under an affiliations label, else an unlabelled one at the end.
std::vector<std::pair<std::string, std::string>> list_away_from_byline(const pages::Runs& runs) {
  // Without runs the first page defaults to 1.
  uint32_t first = 1;
  if (!runs.empty())
    first = std::ranges::min(runs, {}, [](const lines::PageRuns& p) { return p.page; }).page;
  std::vector<std::pair<std::string, std::string>> out;
  const affiliations::KeyedList labelled = affiliations::labelled_list(runs, first);
  for (const auto& [k, text] : labelled.entries)
    if (k >= 1 || !labelled.letters) out.emplace_back(labelled.letters ? byline_tokens::letter_key(k) : std::to_string(k), text);
  // The unlabelled list is used only when the labelled list is empty.
  if (!labelled.entries.empty()) return out;
  for (const auto& [k, text] : affiliations::unlabelled_list(runs, first)) out.emplace_back(std::to_string(k), text);
  return out;
}

}  // namespace

parsed::Byline read(const pages::Texts& texts, const pages::Runs& runs) {
  parsed::Byline b = read_byline(texts, runs);
  // A signature reading replaces the main byline entirely, not field by field.
  if (b.keyed_affiliations.empty() || !with_affiliation(b)) {
    if (auto signed_block = signature_reading(texts, runs)) b = std::move(*signed_block);
  }
  if (b.keyed_affiliations.empty() && b.affiliations.empty()) b.keyed_affiliations = list_away_from_byline(runs);
  return b;
}

parsed::Byline assemble(std::vector<NamePair> pairs) {
  parsed::Byline b;
  // seen spans all pairs, so an institution repeated under several names enters affiliations once
  // but stays in each author's own list.
  std::set<std::string> seen;
  for (auto& [name, institutions] : pairs) {
    for (const std::string& inst : institutions)
      if (seen.insert(institution_key(inst)).second) b.affiliations.push_back(inst);
    auto words = util::words(name);
    // The institutions of a wordless name have already been added to affiliations before it is
    // skipped.
    if (words.empty()) continue;
    parsed::RawAuthor a;
    for (size_t i = 0; i + 1 < words.size(); ++i) a.given.emplace_back(words[i]);
    a.family = std::string(words.back());
    a.affiliations = std::move(institutions);
    b.authors.push_back(std::move(a));
  }
  b.found = !b.authors.empty();
  return b;
}

}  // namespace vantorel::native::byline
