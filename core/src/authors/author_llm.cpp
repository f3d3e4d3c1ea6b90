/*
 * Picks and assembles the title-page text given to the text model, and builds the title text used
 * to filter model authors. keyed_page_text starts at the first page that reads as a title page. It
 * then appends at most two following pages behind a page marker, each cut before its first
 * heading. It stops at a character budget, at a heading, or once the first page shows a heading
 * and an institution, unless the next page opens like the start page. title_text joins the given
 * title with the largest-print lines found in the runs.
 */
#include "authors/author_llm.h"

#include <algorithm>
#include <array>

#include "native/lines/sized_lines.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::author_llm {
namespace {

// Pages of the title-page text, and its length in characters.
constexpr size_t kPageLimit = 3;
constexpr size_t kCharBudget = 9000;
constexpr std::string_view kNextPage = "\n[next page]\n";

const util::Regex& heading_pattern() {
  static const util::Regex re(R"((?im)^\s*\d*\s*(abstract|summary|introduction|keywords?|key words)\b)");
  return re;
}

const util::Regex& institution_pattern() {
  static const util::Regex re(
      R"((?i)\b(universit|institut|department|hospital|school of|college|laborator|cent(er|re) (for|of)|clinic|faculty))");
  return re;
}

// A page that can open the manuscript: no cover sheet, no covering letter, some words.
bool reads_as_title_page(std::string_view text) {
  return !is_cover_page(text) && util::word_count(text) >= 20 &&
         !util::to_lower(util::trim_start(text)).starts_with("dear ");
}

size_t start_page(const pages::Texts& texts) {
  auto by = [&](auto&& test) {
    return static_cast<size_t>(std::ranges::find_if(texts, [&](const pages::Text& t) { return test(t.text); }) -
                               texts.begin());
  };
  // Falls back to the first page that is not a cover sheet, then to page 0 when every page is one.
  if (size_t i = by(reads_as_title_page); i < texts.size()) return i;
  if (size_t i = by([](std::string_view t) { return !is_cover_page(t); }); i < texts.size()) return i;
  return 0;
}

// The first eight words, lower-cased; a later page that opens the same way is the title page again.
std::string opening(std::string_view text) {
  const auto words = util::words(text);
  std::string out;
  for (size_t i = 0; i < words.size() && i < 8; ++i) out += (i ? " " : "") + std::string(words[i]);
  return util::to_lower(out);
}

bool repeats_opening(std::string_view start, std::string_view next) {
  const std::string o = opening(start);
  // An opening of three words or fewer never counts as a repeat, so short openings do not keep the
  // reading going.
  return util::word_count(o) > 3 && o == opening(next);
}

}  // namespace

bool is_cover_page(std::string_view page_text) {
  static constexpr std::array<std::string_view, 4> kMarks = {"powered by editorial manager", "--manuscript draft--",
                                                             "manuscript number", "order of authors"};
  const std::string lower = util::to_lower(page_text);
  return std::ranges::any_of(kMarks, [&](std::string_view m) { return lower.contains(m); });
}

std::string keyed_page_text(const pages::Texts& texts) {
  if (texts.empty()) return {};
  const size_t first = start_page(texts);
  const std::string_view start = texts[first].text;
  std::string out;
  size_t chars = 0;
  for (size_t i = first; i < texts.size() && i < first + kPageLimit; ++i) {
    std::string_view piece = texts[i].text;
    // The first page is kept whole; later pages end before their first heading, so no abstract or
    // introduction text follows the byline.
    const auto heading = i == first ? std::nullopt : heading_pattern().search(piece);
    if (heading) piece = piece.substr(0, heading->start());
    // Takes what is left of the budget: with 8,500 characters used, at most 500 more are taken.
    // The min keeps the subtraction from wrapping once chars reaches the budget.
    piece = util::first_chars(piece, kCharBudget - std::min(chars, kCharBudget));
    if (i != first) out += kNextPage;
    out += piece;
    // The count covers the joined text, page markers included.
    chars = util::char_count(out);

    if (heading || chars >= kCharBudget) break;
    const bool next_repeats = i + 1 < texts.size() && repeats_opening(start, texts[i + 1].text);
    // Later pages with a heading already stopped above, so in practice this test applies to the
    // uncut first page. A heading there plus an institution means the title page is complete;
    // reading goes on only when the next page repeats its opening words.
    if (heading_pattern().test(texts[i].text) && institution_pattern().test(out) && !next_repeats) break;
  }
  return out;
}

std::string title_text(std::string_view title, const pages::Runs& runs) {
  const auto lines = native::lines::sized_lines(runs, 1);
  float largest = 0;
  for (const auto& l : lines)
    if (l.h > largest) largest = l.h;
  std::string large;
  for (const auto& l : lines) {
    // Keeps lines at least 78% as tall as the tallest: with a tallest line of 20, the cutoff is
    // 15.6. Blank lines are skipped.
    if (!(l.h >= 0.78f * largest) || util::trim(l.text).empty()) continue;
    if (!large.empty()) large += ' ';
    large += l.text;
  }
  return std::string(title) + " " + large;
}

}  // namespace vantorel::author_llm
