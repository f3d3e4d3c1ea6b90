/*
 * Finds digit groups set as superscripts among a PDF's text runs and turns them into citation
 * mentions. raised_digit_groups walks the pages from the body start; for each run whose trimmed
 * text looks like a digit group, page_groups finds the previous worded run, rejects groups after a
 * label word such as "Fig.", and keeps a group only when it sits high and small against that
 * line's body height. Each kept group carries the previous run's text and box, its digits joined
 * with following continuation runs, and the healed tail of the surrounding lines.
 * superscript_citations expands groups into numbers filtered against `citable`.
 */
#include "crosscheck/raised_digits.h"

#include <algorithm>
#include <string_view>

#include "crosscheck/citation_text.h"
#include "pdf/soft_hyphen.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::crosscheck {
namespace {

namespace u = util;
using Runs = std::vector<pdf::TextRun>;

// Runs before P searched for a taller glyph on its line.
constexpr size_t kBodyLookBack = 3;
// Most runs stepped back over when gathering context lines.
constexpr size_t kContextLookBack = 40;
// Most following runs appended to one digit group.
constexpr size_t kMaxContinuations = 8;
// Context keeps only its last this many characters.
constexpr size_t kContextChars = 72;

template <class Pred>
bool all_chars(std::string_view s, Pred pred) {
  // Empty text counts as all matching, so has_letter is false for an empty word.
  bool all = true;
  u::for_each_char(s, [&](char32_t c, size_t, size_t) { all = all && pred(c); });
  return all;
}

bool closing_char(char32_t c) {
  return c == '"' || c == ')' || c == ',' || c == '.' || c == ';' || c == ']' || c == U'\u2019' || c == U'\u201d';
}
bool separator_char(char32_t c) { return c == ' ' || c == ',' || c == '-' || c == ';' || c == U'\u2013' || c == U'\u2014'; }
bool continuation_char(char32_t c) {
  return u::is_ascii_digit(c) || separator_char(c) || c == '(' || c == ')' || c == '.' || c == '[' || c == ']';
}
bool marker_char(char32_t c) { return u::is_ascii_digit(c) || c == ' ' || c == ',' || c == '-' || c == U'\u2013'; }
bool upper_char(char32_t c) { return (c >= 'A' && c <= 'Z') || u::is_uppercase(c); }
bool has_letter(std::string_view s) {
  // True when any character is a letter, Latin or otherwise.
  return !all_chars(s, [](char32_t c) { return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || u::is_alphabetic(c)); });
}

struct Patterns {
  // The whole run must be a digit group: optional opening bracket, at most one letter before the
  // digits, digits with spaces, commas and dashes, optional closing bracket; "12", "[3,4]" and
  // "(5–7)" match, "12a" does not.
  u::Regex raised{R"(^[\[(]?\s*[A-Za-z]?\s*\d[\d\s,–—-]*[\])]?$)"};
  u::Regex label{
      R"((?i)\b(fig(?:ure|s)?|tab(?:le|s)?|eq(?:uation)?|equations|ref(?:s|erence|erences)?|chapter|section|sections|note|step|panel|grade|stage|version)\.?$)"};
};

// The nearest run before `c` with text, passing over one run of closing characters only.
size_t previous_run(const Runs& runs, size_t c) {
  const auto before = [&](size_t from) -> std::optional<size_t> {
    for (size_t i = from; i-- > 0;)
      if (!u::trim(runs[i].text).empty()) return i;
    return std::nullopt;
  };
  // In "study.¹" the "." run is passed over so that "study" is judged; with no earlier worded run,
  // run 0 is used.
  auto p = before(c);
  if (p && all_chars(u::trim(runs[*p].text), closing_char)) p = before(*p);
  return p.value_or(0);
}

bool follows_label(const Patterns& re, std::string_view word) {
  const auto m = re.label.search(word);
  if (!m) return false;
  const std::string_view text = m->str(word);
  const std::string lower = u::to_lower(text);
  // fig, tab, eq and ref labels count in any case, other labels only when capitalised: "Section"
  // is a label, "section" is not.
  return lower.starts_with("fig") || lower.starts_with("tab") || lower.starts_with("eq") || lower.starts_with("ref") ||
         (!text.empty() && upper_char(u::first_char(text)));
}

// The tallest of P and the runs just before it on its line.
float body_height(const Runs& runs, size_t p) {
  const pdf::TextRun& pr = runs[p];
  float b = pr.h;
  // Starts at most three runs back without going below 0; a run counts only when its box overlaps
  // P vertically.
  for (size_t i = p - std::min(p, kBodyLookBack); i < p; ++i) {
    const pdf::TextRun& r = runs[i];
    if (r.t < pr.t + pr.h && r.t + r.h > pr.t && r.h > b) b = r.h;
  }
  return b;
}

// Written in the positive form, so that a box holding NaN is never raised.
bool raised(const pdf::TextRun& c, const pdf::TextRun& p, float body) {
  // With P at top 100, height 10 and body 10, a run at top 98 with height 5 overlaps P, has its
  // middle (100.5) above P's 45% mark (104.5) and is under 70% of the body, so it is raised.
  return c.t < p.t + p.h && c.t + 0.5f * c.h < p.t + 0.45f * p.h && c.t + c.h > p.t && c.h < 0.7f * body;
}

std::string digits_from(const Runs& runs, size_t c, std::string_view first) {
  std::string d(first);
  size_t added = 0;
  // Following runs continue the group only when made of digits, separators, brackets or full stops
  // and either hold a digit or are only separators; "1", ",", "3" give "1 , 3".
  for (size_t i = c + 1; i < runs.size() && added < kMaxContinuations; ++i) {
    const std::string_view t = u::trim(runs[i].text);
    if (t.empty()) continue;
    if (!all_chars(t, continuation_char)) break;
    const bool digit = std::ranges::any_of(t, [](char ch) { return ch >= '0' && ch <= '9'; });
    if (!digit && !all_chars(t, separator_char)) break;
    d += ' ';
    d += t;
    ++added;
  }
  return d;
}

// A run below the previous one's middle and left of its end begins a new line: line-end runs
// carry no trailing space, and the words must not run together.
bool next_line(const pdf::TextRun& prev, const pdf::TextRun& r) {
  return r.t > prev.t + 0.5f * prev.h && r.l < prev.l + prev.w;
}

// A run is in the band when it lies between P's bottom and about 2.6 of P's heights above P's top.
bool in_band(const pdf::TextRun& r, const pdf::TextRun& p) { return r.t <= p.t + p.h && r.t + r.h >= p.t - 2.6f * p.h; }

bool starts_with_space(std::string_view s) { return !s.empty() && u::is_white_space(u::first_char(s)); }
bool ends_with_space(std::string_view s) { return !s.empty() && u::is_white_space(u::last_char(s)); }

// The text on P's line and the lines just above it, up to and including P.
std::string context_line(const Runs& runs, size_t p) {
  const pdf::TextRun& pr = runs[p];
  size_t start = p;
  // Walks back while runs stay in the band, at most 40 steps; the first run out of band is then
  // skipped by the test below.
  for (size_t tested = 0; start > 0 && tested < kContextLookBack && in_band(runs[start], pr); ++tested) --start;
  std::string line;
  const pdf::TextRun* prev = nullptr;
  for (size_t i = start; i <= p; ++i) {
    const pdf::TextRun& r = runs[i];
    const std::string_view t = u::trim(r.text);
    if (!in_band(r, pr) || t.empty()) continue;
    // Small runs of digits and separators are other raised markers and stay out of the context.
    if (r.h < 0.85f * pr.h && all_chars(t, marker_char)) continue;
    // A space goes in when either side carries one, when the run starts a new line, or when the
    // horizontal gap exceeds 0.35 of the taller height.
    if (prev && (ends_with_space(prev->text) || starts_with_space(r.text) || next_line(*prev, r) ||
                 r.l - (prev->l + prev->w) > 0.35f * std::max(r.h, prev->h)))
      line += ' ';
    line += t;
    prev = &r;
  }
  return line;
}

void page_groups(const Patterns& re, uint32_t page, const Runs& runs, std::optional<float> from_top,
                 std::vector<RaisedGroup>& out) {
  // Starts at 1 because each group needs a run before it.
  for (size_t c = 1; c < runs.size(); ++c) {
    const pdf::TextRun& cr = runs[c];
    const std::string_view t = u::trim(cr.text);
    if (t.empty() || !re.raised.test(t)) continue;
    // On the body-start page, runs above the body's top are skipped.
    if (from_top && cr.t < *from_top) continue;
    const size_t p = previous_run(runs, c);
    const pdf::TextRun& pr = runs[p];
    const std::string_view w = u::trim_end(pr.text);
    if (!has_letter(w) || follows_label(re, w)) continue;
    if (!raised(cr, pr, body_height(runs, p))) continue;
    // The group takes the previous run's text and box, not its own.
    out.push_back({pr.text, digits_from(runs, c, t), tail(soft_hyphen::heal_joined(context_line(runs, p)), kContextChars),
                   page, pr.l, pr.t, pr.w, pr.h});
  }
}

// A `\d+` capture as a number; one that does not fit (or other scripts' digits) reads as 0.
uint32_t number_at(std::string_view s, const u::Match& m, size_t group) {
  return u::parse_u32(m.str(s, group)).value_or(0);
}

std::vector<uint32_t> numbers_in(std::string_view digits) {
  // Either a range such as "4–6" (groups 1 and 2) or a single number (group 3).
  static const u::Regex kRange(R"((\d+)\s*[–—-]\s*(\d+)|(\d+))");
  std::vector<uint32_t> out;
  for (const u::Match& m : kRange.find_all(digits)) {
    if (m.has(3)) {
      // Zero and numbers that do not fit are dropped.
      if (const uint32_t n = number_at(digits, m, 3)) out.push_back(n);
      continue;
    }
    const uint32_t lo = number_at(digits, m, 1), hi = number_at(digits, m, 2);
    // Ranges expand only when they start at 1 or more, go upward and span at most 200 numbers; "2,
    // 4–6" gives 2, 4, 5, 6 and "5–3" gives nothing.
    if (lo >= 1 && lo <= hi && hi - lo <= 199)
      for (uint32_t n = lo; n <= hi; ++n) out.push_back(n);
  }
  return out;
}

}  // namespace

std::vector<RaisedGroup> raised_digit_groups(std::span<const native::lines::PageRuns> pages, std::optional<pages::PageTop> body_start) {
  const Patterns re;
  std::vector<RaisedGroup> out;
  for (const auto& [page, runs] : pages) {
    // A page without runs or with a single run cannot hold a run with one before it.
    if (!runs || runs->size() < 2) continue;
    // Without a body start, page 1 and below are skipped; with one, the pages before it.
    if (body_start ? page < body_start->page : page <= 1) continue;
    const auto from_top = body_start && page == body_start->page ? std::optional(body_start->top) : std::nullopt;
    page_groups(re, page, *runs, from_top, out);
  }
  return out;
}

std::map<uint32_t, std::vector<Mention>> superscript_citations(std::span<const native::lines::PageRuns> pages,
                                                               const std::set<uint32_t>& citable,
                                                               std::optional<pages::PageTop> body_start) {
  constexpr size_t kPerNumber = 12;
  std::map<uint32_t, std::vector<Mention>> out;
  // Without citable numbers nothing is scanned.
  if (citable.empty()) return out;
  for (const RaisedGroup& g : raised_digit_groups(pages, body_start)) {
    for (uint32_t n : numbers_in(g.digits)) {
      if (!citable.contains(n - 1)) continue;
      auto& list = out[n];
      // Each number keeps its first 12 mentions, each with the group's context, page and box.
      if (list.size() < kPerNumber) list.push_back({g.context, g.page, g.l, g.t, g.w, g.h});
    }
  }
  return out;
}

}  // namespace vantorel::crosscheck
