// The title-page search: the best author block of the first pages, the layouts that
// read better than it, and the cover sheet when no page has a block.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "authors/author_llm.h"
#include "authors/authors.h"
#include "native/byline/block.h"
#include "native/byline/echo.h"
#include "native/byline/keys.h"
#include "native/byline/layouts.h"
#include "native/byline/mod.h"
#include "native/byline/page_lines.h"
#include "native/byline/pieces.h"
#include "native/furniture.h"
#include "native/headings/headings.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::byline {
namespace {

using lines::Line;
using util::Regex;

// At most this many pages are searched for a block; the layout readers look only at the first
// kLayoutPages.
constexpr size_t kSearchPages = 12;
constexpr size_t kLayoutPages = 4;
constexpr size_t kMaxBlockSpan = 15;  // a block holds at most 16 lines before its end adjustments
// The number of lines below a block, or below a one-line block, that are checked for an
// institution.
constexpr size_t kLookBelow = 4;
// A line whose y exceeds this cannot open a block or count as a marked byline sign.
constexpr float kBlockTop = 0.70f;

const Regex& key_words_label() {
  static const Regex re(R"((?i)^\s*key\s*words?\s*[:.]?\s*$)");
  return re;
}

const Regex& group_label() {
  // One of the group words followed by a colon later on the same line, as in "XYZ Study Group
  // members:".
  static const Regex re(
      R"((?i)\b(?:group|grupo|groupe|gruppe|collaborators?|investigators|consortium|study team|members|estudo)\b[^:]*:)");
  return re;
}

const Regex& marked_surname() {
  // A lone surname line with an optional initial, an optional short parenthesis, 1–2 digit keys
  // such as "Lee 2,3*", and optional marks; block_end takes one such trailing line into the block.
  static const Regex re(
      R"(^\s*(?:\p{Lu}\.\s*)?\p{Lu}[\p{L}'’\-]+(?:\s*\([^()]{0,30}\))?\s*\d{1,2}(?:,\s?\d{1,2})*(?:\s*[*∗⇤†])*\s*\.?\s*$)");
  return re;
}

void debug(const std::string& text) {
  if (diag::enabled("BYLINE_DEBUG")) diag::raw(text);
}

size_t name_count(std::string_view text) { return authors::parse_byline_names(text).size(); }

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view w : util::words(text)) out.emplace_back(w);
  return out;
}

bool institution_within(const std::vector<std::string>& texts, size_t from) {
  for (size_t k = from; k < texts.size() && k < from + kLookBelow; ++k)
    if (block::is_institution(texts[k])) return true;
  return false;
}

// The page lines with columns, without furniture; echo commas repaired first when asked.
std::vector<Line> page_lines(const pages::Runs& runs, uint32_t page, bool repair_echo) {
  // When the page has no runs, echo repair is skipped; furniture is dropped only after the repair.
  const auto* page_runs = pages::runs_on(runs, page);
  std::vector<Line> ls = column_lines(page, page_runs);
  if (repair_echo && page_runs) block::merge_echo_commas(ls, *page_runs);
  furniture::drop_furniture_lines(ls);
  return ls;
}

// (a) an authors label with names after it, or (b) a marked line of at least 3 names high on the page.
bool has_byline_signs(const std::vector<Line>& ls) {
  for (size_t i = 0; i < ls.size(); ++i) {
    if (!label().test(ls[i].text)) continue;
    const std::string rest = label().replace_first(ls[i].text, "");
    // The names may follow the label on its own line or, when nothing follows it there, fill the
    // next line.
    if (name_count(rest) >= 2) return true;
    if (util::trim(rest).empty() && i + 1 < ls.size() && name_count(ls[i + 1].text) >= 2) return true;
  }
  // A marked line counts only at y ≤ kBlockTop and only if it holds 3 or more names after
  // cleaning.
  return std::ranges::any_of(ls, [](const Line& l) {
    if (l.y > kBlockTop || !block::has_markers(l.text)) return false;
    const std::string c = block::clean_line(l.text);
    return name_count(c) >= 3 && !block::not_byline(c);
  });
}

// Only letters are compared, lowercased, so "A B S T R A C T" and "Summary:" both match.
bool abstract_line(std::string_view text) {
  std::string letters;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) {
    if ((c < 128 && std::isalpha(static_cast<int>(c))) || util::is_alphabetic(c)) letters += util::lower_char(c);
  });
  return letters == "abstract" || letters == "summary" || letters == "structuredabstract";
}

bool opens_block(const std::vector<std::string>& w, const std::vector<Line>& ls, size_t i) {
  if (ls[i].y > kBlockTop) return false;
  // A line under a "Key words" label holds keywords, not names.
  if (i > 0 && key_words_label().test(w[i - 1])) return false;
  if (!block::name_like(w[i]) && block::marked_names(w[i]) < 2) return false;
  if (block::not_byline(w[i])) return false;
  // "The XYZ Study Group members:" is followed by its members, not by the authors.
  return i == 0 || !group_label().test(w[i - 1]);
}

bool continues_block(const std::vector<std::string>& w, size_t i, size_t j) {
  if (block::not_byline(w[j])) return false;
  // A single marked name extends the block only on lines after its first.
  return block::name_like(w[j]) || block::marked_names(w[j]) >= 2 || block::starts_with_marked_piece(w[j]) ||
         (j > i && block::one_marked_name(w[j]));
}

// Where the block opened at line i ends: the first line after it.
size_t block_end(const std::vector<std::string>& w, size_t i) {
  // Lines that continue the block are taken. A line with more than 3 letters ends it if it has
  // over 4 words or letters make up more than half its bytes. A short or sparse line such as "and"
  // is bridged only when a name-like line follows.
  size_t j = i;
  for (;; ++j) {
    if (j >= w.size()) return j;
    // The span check stops the loop at j = i + 16, so at most 16 lines are taken before the
    // adjustments below.
    if (j - i > kMaxBlockSpan) break;
    if (continues_block(w, i, j)) continue;
    const size_t letters = byline_tokens::letters(w[j]);
    if (letters > 3 && (util::word_count(w[j]) > 4 || 2 * letters > w[j].size())) break;
    if (j + 1 < w.size() && block::name_like(w[j + 1])) continue;
    break;
  }
  if (j == i) return j;
  debug(fmt::format("    block ends before: name_like {} not_byline {} :: {}\n", block::name_like(w[j]),
                    block::not_byline(w[j]), util::debug_quoted(util::first_chars(w[j], 70))));
  // "... on behalf of the ABC" / "Study Group"
  if (auto behalf = block::behalf_split(w[j - 1]); behalf && !byline_tokens::ends_in_group_word(words_of(behalf->second))) {
    const auto ws = words_of(w[j]);
    if (!ws.empty() && ws.size() <= 10 && byline_tokens::ends_in_group_word(ws) && !block::not_byline(w[j])) ++j;
  }
  if (j < w.size() && j > i && marked_surname().test(w[j])) ++j;
  return j;
}

struct Scored {
  std::vector<size_t> lines;
  // `score` is the name count, plus 100 for a marked block of more than 2 names.
  size_t score = 0;
  bool backed = false;
};

size_t names_in(const std::vector<std::string>& texts) {
  const std::string joined = block::join_block_full(texts).first;
  // Acronyms are not counted as names.
  return static_cast<size_t>(std::ranges::count_if(authors::parse_byline_names(joined),
                                                   [](const std::string& n) { return !block::acronym(n); }));
}

Scored score_block(const std::vector<std::string>& w, std::vector<size_t> at, size_t end) {
  std::vector<std::string> texts;
  for (size_t k : at) texts.push_back(w[k]);
  const std::string joined = block::join_block_full(texts).first;
  size_t names = names_in(texts);
  const bool marked = block::has_markers(joined);
  if (marked) {
    auto first = std::ranges::find_if(texts, [](const std::string& t) { return block::has_markers(t); });
    if (first != texts.begin() && first != texts.end() &&
        std::any_of(texts.begin(), first, [](const std::string& t) { return !block::name_list_line(t); }))
      names = std::max(names, names_in(std::vector<std::string>(first, texts.end())));
    names = std::max(names, block::marked_names(joined));
  }
  const bool below = institution_within(w, end);
  const bool backed = marked || below || names > 2;
  debug(fmt::format("    block {}: names {} marked {} institution_below {} backed {}\n",
                    util::debug_quoted(util::first_chars(joined, 60)), names, marked, below, backed));
  // A marked block of 4 names scores 104, which beats an unmarked block of 6 names at 6.
  return {std::move(at), names + (marked && names > 2 ? 100 : 0), backed};
}

// The best backed block of a page's work list (clean_line texts).
std::optional<std::vector<size_t>> best_block(const std::vector<std::string>& w, const std::vector<Line>& ls) {
  // Only a strictly higher score replaces the best, so ties keep the earlier block; a score of 0
  // is never chosen.
  std::optional<std::vector<size_t>> best;
  size_t best_score = 0;
  size_t i = 0;
  while (i < w.size()) {
    if (!opens_block(w, ls, i)) {
      if (diag::enabled("BYLINE_DEBUG") && ls[i].y <= kBlockTop && std::ranges::count(w[i], ',') > 1)
        diag::raw(fmt::format("    rejected line: names {} name_like {} not_byline {} :: {}\n", name_count(w[i]),
                              block::name_like(w[i]), block::not_byline(w[i]),
                              util::debug_quoted(util::first_chars(w[i], 70))));
      ++i;
      continue;
    }
    const size_t end = block_end(w, i);
    std::vector<size_t> at{i};
    // After the opening line, lines with 3 letters or fewer are left out of the block.
    for (size_t k = i + 1; k < end; ++k)
      if (byline_tokens::letters(w[k]) > 3) at.push_back(k);
    Scored s = score_block(w, std::move(at), end);
    if (s.backed && s.score > best_score) {
      best_score = s.score;
      best = std::move(s.lines);
    }
    // The search resumes at the block's end, so blocks never overlap.
    i = end;
  }
  return best;
}

// A one-line block may be a page stamp or a title: weak unless its markers or names convince.
bool strong_block(const std::vector<Line>& ls, const std::vector<size_t>& at) {
  if (at.size() > 1) return true;
  const Line& l = ls[at[0]];
  // Markers count unless the line sits at the very top of the page, above y 0.03.
  if (block::has_markers(l.text) && l.y >= 0.03f) return true;
  if (name_count(block::clean_line(l.text)) >= 2) return true;
  // A line of more than 3 words with no comma reads as a title.
  if (l.text.find(',') == std::string::npos && util::word_count(l.text) > 3) return false;
  for (size_t k = at[0] + 1; k < ls.size() && k <= at[0] + kLookBelow; ++k)
    if (block::is_institution(ls[k].text)) return true;
  return false;
}

struct Candidate {
  uint32_t page = 0;
  // This view points into `texts`, which must outlive the candidate.
  std::string_view text;
  std::vector<Line> lines;
  std::vector<size_t> block;
  bool weak = false;
};

std::optional<Candidate> search_pages(const pages::Texts& texts, const pages::Runs& runs) {
  std::optional<Candidate> found;
  const bool debugging = diag::enabled("BYLINE_DEBUG");
  for (size_t visit = 0; visit < texts.size() && visit < kSearchPages; ++visit) {
    const auto& [n, text] = texts[visit];
    std::vector<Line> ls = page_lines(runs, n, true);
    const bool signs = has_byline_signs(ls);
    // A cover page is skipped unless it shows byline signs.
    if (!signs && author_llm::is_cover_page(text)) continue;
    if (ls.empty() || (!signs && headings::em_boilerplate_page(ls))) {
      debug(fmt::format("  p{}: skipped as boilerplate\n", n));
      continue;
    }
    if (debugging)
      for (const Line& l : ls)
        if (l.y <= kBlockTop && name_count(l.text) >= 2 && !block::name_like(l.text))
          diag::raw(fmt::format("  p{}: near miss (not name-like): {}\n", n, util::debug_quoted(util::first_chars(l.text, 90))));
    std::vector<std::string> work;
    for (const Line& l : ls) work.push_back(block::clean_line(l.text));
    auto best = best_block(work, ls);
    debug(best ? fmt::format("  p{}: block of {} lines: {}\n", n, best->size(),
                             util::debug_quoted(util::first_chars(ls[best->front()].text, 80)))
               : fmt::format("  p{}: no byline\n", n));
    if (!best) {
      // A page with an abstract heading but no block ends the search, so later pages are not read.
      if (std::ranges::any_of(ls, [](const Line& l) { return abstract_line(l.text); })) {
        debug(fmt::format("  p{}: abstract page without a byline — search ends\n", n));
        break;
      }
      continue;
    }
    const bool strong = strong_block(ls, *best);
    // The first weak block is kept as a fallback, and later weak blocks do not replace it; a
    // strong block replaces it and ends the search.
    if (strong || !found) found = Candidate{n, text, std::move(ls), std::move(*best), !strong};
    if (strong) break;
  }
  return found;
}

// A grid, side-by-side or numbered byline on the first pages that names more authors than the block.
std::optional<parsed::Byline> layout_reading(const pages::Texts& texts, const pages::Runs& runs,
                                             const std::optional<Candidate>& c) {
  size_t block_names = 0;
  if (c) {
    std::vector<std::string_view> block_texts;
    for (size_t k : c->block) block_texts.push_back(c->lines[k].text);
    // The block's names are counted from raw line text, not from cleaned text.
    block_names = name_count(join(block_texts, " "));
  }
  for (size_t visit = 0; visit < texts.size() && visit < kLayoutPages; ++visit) {
    const auto& [n, text] = texts[visit];
    if (author_llm::is_cover_page(text)) continue;
    const std::vector<Line> ls = page_lines(runs, n, false);
    // The grid reader is also given the next page's lines.
    std::optional<parsed::Byline> b = layouts::layout_byline(ls, page_lines(runs, n + 1, false));
    if (!b) {
      static const std::vector<pdf::TextRun> none;
      const auto* page_runs = pages::runs_on(runs, n);
      b = layouts::side_by_side(ls, page_runs ? *page_runs : none);
    }
    if (b) {
      debug(fmt::format("  p{}: layout byline: {} authors, {} affiliations (block reader: {})\n", n, b->authors.size(),
                        b->affiliations.size(), block_names));
      // A layout reading is taken only if it names more authors than the block.
      if (b->authors.size() > block_names) return b;
    }
    // A numbered byline also wins when it sits on a page before the block's page.
    if (auto o = layouts::ordinal_byline(ls); o && (o->authors.size() > block_names || (c && n < c->page))) return o;
    // Layout pages after the block's page are not read.
    if (c && n == c->page) break;
  }
  return std::nullopt;
}

}  // namespace

// Layouts that name more authors win over the block, the block wins over the cover sheet, and an
// empty byline comes last.
parsed::Byline read_byline(const pages::Texts& texts, const pages::Runs& runs) {
  std::optional<Candidate> c = search_pages(texts, runs);
  if (auto layout = layout_reading(texts, runs, c)) return std::move(*layout);
  if (c) return read_block(texts, runs, c->page, c->text, std::move(c->lines), std::move(c->block));
  if (auto sheet = layouts::cover_byline(texts)) return std::move(*sheet);
  return {};
}

}  // namespace vantorel::native::byline
