#include "native/headings/join.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "native/headings/shape.h"
#include "native/text/text.h"
#include "native/trace.h"
#include "pdf/soft_hyphen.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::headings {
namespace {

constexpr size_t kTailWords = 6;  // a wrapped tail is short
constexpr size_t kBlockLines = 3;  // a bold heading wraps onto at most two full lines
constexpr size_t kBlockWords = 30;

bool ends_in(std::string_view text, std::u32string_view stops) {
  const char32_t c = last_char(util::trim_end(text));
  return c != 0 && stops.find(c) != std::u32string_view::npos;
}

bool starts_lower(std::string_view t) { return util::is_lowercase(first_char(t)); }

// Closing quotes and brackets do not hide how the tail ends.
std::string_view without_closers(std::string_view t) {
  while (!t.empty()) {
    const char32_t c = last_char(t);
    if (c != '"' && c != U'\u201d' && c != U'\u2019' && c != ')' && c != ']') break;
    t.remove_suffix(util::to_utf8(c).size());
  }
  return t;
}

bool body_free(std::string_view t) {
  return ascii_digits(t) <= 2 && t.find_first_of(";=[") == std::string_view::npos &&
         t.find("±") == std::string_view::npos;
}

// The short lower-case tail of a two-line heading, directly below at the same left edge.
bool short_tail(const PageView& page, size_t i) {
  const size_t n = i + 1;
  if (!page.same_column(i, n)) return false;
  const lines::Line& l = page.lines[i];
  const lines::Line& next = page.lines[n];
  if (std::fabs(next.x0 - l.x0) > 0.01f || next.y - l.y > 1.4f * page.p) return false;
  const std::string_view nt = util::trim(next.text);
  if (!starts_lower(nt)) return false;
  const std::string_view bare = without_closers(nt);
  if (!bare.empty() && ends_in(bare, U"!,.:?")) return false;
  if (util::word_count(nt) > kTailWords || next.x1 - next.x0 >= 0.6f * page.width_of(l)) return false;
  if (!page.emphasised_line(text::alnum_key(nt))) return false;
  return n + 1 >= page.lines.size() || page.lines[n + 1].y - next.y > 1.35f * page.p;
}

std::optional<size_t> next_close(const PageView& page, size_t i) {
  if (!page.same_column(i, i + 1) || page.lines[i + 1].y - page.lines[i].y > 1.4f * page.p) return std::nullopt;
  return i + 1;
}

// A short lower-case tail that does not end a sentence, in type no larger, with space below it.
bool wraps_onto(const PageView& page, size_t i, size_t next, std::string_view label) {
  if (ends_in(label, U".:?!")) return false;
  const std::string_view nt = util::trim(page.lines[next].text);
  if (util::word_count(nt) > kTailWords || !starts_lower(nt) || ends_in(nt, U".:;,")) return false;
  if (page.lines[next].h > 1.1f * page.lines[i].h) return false;
  // A tail set in the heading's emphasis needs no space below it.
  if (page.emphasised_line(text::alnum_key(page.lines[i].text)) && page.emphasised_line(text::alnum_key(nt))) return true;
  return !page.same_column(i, next + 1) || page.lines[next + 1].y - page.lines[next].y >= 1.3f * page.p;
}

// The last word joins the title to what follows ("Activity of").
bool open_ending(std::string_view text) {
  static const util::Regex re(
      R"((?i)\b(?:a|an|the|of|by|on|in|into|onto|for|with|to|and|or|from|at|as|via|between|against|under|using)$)");
  return re.test(util::trim_end(text));
}

// The first word of line `next` would not have fitted at the end of line `i`.
bool fills_line(const PageView& page, size_t i, size_t next) {
  const lines::Line& l = page.lines[next];
  const std::string_view t = util::trim(l.text);
  const double chars = static_cast<double>(std::max<size_t>(util::char_count(t), 1));
  const auto words = util::words(t);
  const double first = words.empty() ? 0.0 : static_cast<double>(util::char_count(words.front()));
  const double per_char = static_cast<double>(l.x1 - l.x0) / chars;
  return page.lines[i].x1 + per_char * (first + 1) > page.edges(l).right - 0.005f;
}

float bottom_of(const PageView& page, size_t i, size_t last) {
  return page.lines[last].y + page.lines[last].h - page.lines[i].y;
}

bool emphasised_at(const PageView& page, size_t j) {
  return j < page.lines.size() && page.emphasised_line(text::alnum_key(page.lines[j].text));
}

// A bold heading wrapped at the column's edge onto full lines of its own type that go
// on in lower case, ended without a stop and followed by other type: its last line.
std::optional<size_t> wrapped_bold_end(const PageView& page, size_t i) {
  size_t last = i;
  size_t words = util::word_count(page.lines[i].text);
  for (size_t k = 1; k < kBlockLines; ++k) {
    const std::optional<size_t> next = next_close(page, last);
    if (!next || ends_in(page.lines[last].text, U"!,.:;?") || !fills_line(page, last, *next)) break;
    const lines::Line& n = page.lines[*next];
    if (std::fabs(n.x0 - page.lines[i].x0) > 0.01f || !starts_lower(util::trim(n.text)) || !emphasised_at(page, *next))
      break;
    words += util::word_count(n.text);
    last = *next;
  }
  if (last == i || words > kBlockWords || ends_in(without_closers(util::trim(page.lines[last].text)), U"!,.:;?"))
    return std::nullopt;
  for (size_t j = i + 1; j <= last; ++j)
    if (!body_free(page.lines[j].text) || page.lines[j].text.find('*') != std::string::npos) return std::nullopt;
  // Its text follows it in other type, opening a sentence.
  if (!page.same_column(last, last + 1) || emphasised_at(page, last + 1)) return std::nullopt;
  const char32_t c = first_char(util::trim(page.lines[last + 1].text));
  if (!util::is_uppercase(c) && !util::is_ascii_digit(c)) return std::nullopt;
  return last;
}

}  // namespace

size_t two_line_candidate(const PageView& page, size_t i, const LineSignals& s, std::span<const LabelRegion> regions,
                          bool after_abstract_page) {
  if (!after_abstract_page || !s.bold || !s.starts_upper || s.num || s.caps) return 0;
  const char32_t c = first_char(s.t);
  if (c == '"' || c == U'\u2018' || c == U'\u201c' || s.words < 6 || s.words > 20) return 0;
  const lines::Line& l = page.lines[i];
  const ColumnEdges& e = page.edges(l);
  if (l.x0 > e.left + 0.02f || l.x1 < e.right - 0.06f) return 0;
  if (in_table(regions, page.page, l) || !body_free(s.t)) return 0;
  if (short_tail(page, i)) return 2;
  if (auto last = wrapped_bold_end(page, i)) return *last - i + 1;
  return 0;
}

bool continues_heading(const PageView& page, size_t i, const LineSignals& s, const LastHeading& last) {
  if (i == 0 || last.page != page.page || last.line != i - 1 || !page.same_column(i, i - 1)) return false;
  const lines::Line& l = page.lines[i];
  const lines::Line& prev = page.lines[i - 1];
  if (l.y - prev.y > 1.4f * page.p || s.caps != last.caps || s.bold != last.bold || s.num || s.imrad) return false;
  if (imrad_word(util::trim(prev.text)) || ends_in(prev.text, U".?!:")) return false;
  if (!page.same_size(prev.text, l.text)) return false;  // a smaller head below is a subsection
  // A heading broken short of the edge after a word no title ends on.
  return fills_line(page, i - 1, i) || open_ending(prev.text);
}

Label two_line_label(const PageView& page, size_t i, const LineSignals& s, size_t lines) {
  const lines::Line& l = page.lines[i];
  Label out{std::string(s.t), l.x1 - l.x0, bottom_of(page, i, i + lines - 1), lines};
  for (size_t j = i + 1; j < i + lines; ++j) {
    out.text = soft_hyphen::heal_joined(out.text + " " + std::string(util::trim(page.lines[j].text)));
    out.w = std::fmax(out.w, page.lines[j].x1 - l.x0);
  }
  return out;
}

std::string unnumbered_label(std::string_view text) {
  static const util::Regex run_in(R"(^(\p{Lu}[^.?!:]*?\s(\p{L}[\p{L}\p{N}\-]+)\)?[.?!])\s+\p{Lu})");
  static const util::Regex abbreviation(R"((?i)^(?:vs|al|figs?|eqs?|no|dr|mr|ms|st|spp?|cf|ca|approx|resp)$)");
  auto m = run_in.search(text);
  if (!m || abbreviation.test(m->str(text, 2))) return std::string(text);
  trace::fire("headings.run-in-label");
  return std::string(util::trim(m->str(text, 1)));
}

std::optional<std::string_view> numbered_run_in(std::string_view t) {
  // The head ends at a stop after a lower-case letter, an acronym or a bracket; the stop
  // of an initial ("sanctum L. Leaves") does not end it, and its first word holds none.
  static const util::Regex run_in_numbered(
      R"(^(\s*\d+(?:\.\d+)*\.?\s+[^\s.]+\s+(?:[^.?!]|(?<=\s\p{Lu})\.)*?(?:\p{Ll}|\p{Lu}{2}|\))\s?[.?!])\s+\p{Lu})");
  auto m = run_in_numbered.search(t);
  if (!m) return std::nullopt;
  return util::trim(m->str(t, 1));
}

namespace {

// The numbered head wraps at the column's edge onto lines that end it run-in
// ("2.2. Determination of Total Phenolic Content in" / "Leaf Extracts. The total…"):
// the head and the last line it reaches.
std::optional<std::pair<std::string, size_t>> wrapped_run_in(const PageView& page, size_t i, std::string_view t) {
  constexpr size_t kMaxLines = 3;
  std::string joined(t);
  size_t last = i;
  for (size_t k = 1; k < kMaxLines; ++k) {
    const std::optional<size_t> next = next_close(page, last);
    if (!next || ends_in(page.lines[last].text, U"!.:?") || !fills_line(page, last, *next)) return std::nullopt;
    if (std::fabs(page.lines[*next].x0 - page.lines[i].x0) > 0.01f) return std::nullopt;
    const size_t before = joined.size();
    joined = soft_hyphen::heal_joined(joined + " " + std::string(util::trim(page.lines[*next].text)));
    last = *next;
    if (auto head = numbered_run_in(joined); head && head->size() > before) return std::pair{std::string(*head), last};
  }
  return std::nullopt;
}

}  // namespace

Label numbered_label(const PageView& page, size_t i, const LineSignals& s) {
  static const util::Regex run_in_lower(R"(^(\p{Ll}[\p{L}\-]*(?:\s+\p{Ll}[\p{L}\-]*){0,2}[.?!])\s+\p{Lu})");
  const lines::Line& l = page.lines[i];
  Label out{std::string(s.t), l.x1 - l.x0, l.h};
  const std::optional<size_t> next = next_close(page, i);
  if (auto head = numbered_run_in(s.t)) {
    trace::fire("headings.run-in-label");
    out.text = std::string(*head);
  } else if (next && !ends_in(s.t, U"!.:?")) {
    const std::string_view nt = util::trim(page.lines[*next].text);
    if (auto r = run_in_lower.search(nt)) {
      trace::fire("headings.run-in-label");
      out.text = soft_hyphen::heal_joined(std::string(s.t) + " " + std::string(r->str(nt, 1)));
      out.h = bottom_of(page, i, *next);
      out.lines = 2;
      return out;
    }
    if (auto wrapped = wrapped_run_in(page, i, s.t)) {
      trace::fire("headings.run-in-label");
      out.text = std::move(wrapped->first);
      out.w = std::fmax(out.w, page.edges(l).right - l.x0);
      out.h = bottom_of(page, i, wrapped->second);
      out.lines = wrapped->second - i + 1;
      return out;
    }
  }
  if (next && wraps_onto(page, i, *next, out.text)) {
    trace::fire("headings.wrapped-numbered-heading");
    const char* sep = util::trim_end(out.text).ends_with('/') ? "" : " ";
    out.text = soft_hyphen::heal_joined(out.text + sep + std::string(util::trim(page.lines[*next].text)));
    out.h = bottom_of(page, i, *next);
    out.lines = 2;
  }
  return out;
}

}  // namespace vantorel::native::headings
