#include "native/bibliography/bibliography.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "native/bibliography/unnumbered.h"
#include "native/furniture.h"
#include "native/lines/columns.h"
#include "native/text/text.h"
#include "native/trace.h"
#include "pdf/soft_hyphen.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::native::bibliography {
namespace {

using lines::Line;

// Look-aheads: lines read after a heading candidate, the share of them that must hold a
// year, lines after a line numbered 1, after a stop line, after a sixth thin line.
constexpr size_t kHeadingLookahead = 12;
constexpr size_t kHeadingYearLines = 8;
constexpr size_t kRunLookahead = 8;
constexpr size_t kStopLookahead = 40;
constexpr size_t kThinLookahead = 12;
constexpr size_t kThinRun = 6;           // thin lines in a row that end the list
constexpr size_t kLongNumbered = 40;     // bytes of a long numbered line, trimmed
constexpr size_t kSkipLookahead = 4;     // lines searched for a number a start would skip
constexpr size_t kThinBytes = 60;        // a line longer than this is never thin
constexpr size_t kAuthorYearBytes = 40;  // an author-year hit is longer than this
constexpr size_t kAuthorYearHits = 5;
constexpr size_t kAuthorYearGap = 2;  // non-hit lines a run survives
constexpr float kMinWidth = 0.01f;

const util::Regex& references_heading_re() {
  static const util::Regex re(
      R"((?i)^\s*(?:\d+(?:\.\d+)*\.?\s*)?(references?(?:\s+(?:list|cited|and\s+notes))?|reference list|refernces?|refrences?|referenses?|bibliography|literature cited|works cited)\s*(?:\([^)]{1,40}\))?\s*:?\s*$)");
  return re;
}

const util::Regex& back_matter_re() {
  static const util::Regex re(
      R"((?i)^\s*(?:\d+\.?\s*)?(appendix|supplement|supporting information|acknowledge?ments?|author (biographies|information|contributions?)|about the authors|tables?\s+\d|figures?\s+\d)\b)");
  return re;
}

const util::Regex& legends_re() {
  static const util::Regex re(
      R"((?i)^\s*(?:\d+\.?\s*)?(figs?\.\s*\d|figure (legends?|captions?)|legends? (to|for) (the )?figures|(figures|tables)( (and|&) (figures|tables))?$)\b)");
  return re;
}

const util::Regex& continuation_re() {
  static const util::Regex re(
      R"((?i)^\s*[\[(]?\d{1,3}[\].):]?\s*(?:epub\b|doi\s*:|doi\s+10\.|available|accessed|https?://|www\.|retrieved|cited\b|pp?\.\s*\d))");
  return re;
}

const util::Regex& glued_number_re() {
  static const util::Regex re(R"(^\s*\d{1,4}\s+([\[(]?\d.*)$)");
  return re;
}

const util::Regex& url_entry_re() {
  static const util::Regex re(R"(^\s*[\[(]?(\d{1,3})[\].):]?\s*https?://)");
  return re;
}

// An entry that cites a preprint names its server as a preprint's page stamp does ("arXiv
// preprint arXiv:1706.03762"); the stamp opens its line, the citation follows other text, so
// such a mention is cut before the furniture test.
std::string without_cited_preprints(std::string_view text) {
  static const util::Regex re(R"((?i)(?<=\S)(\s+)(?:medrxiv|biorxiv|arxiv|research\s*square|ssrn)\s+preprint\b)");
  return re.replace_all(util::trim(text), "$1");
}

bool is_furniture(const Line& line) { return furniture::is_page_furniture(without_cited_preprints(line.text)); }
bool has_comma(std::string_view text) { return text.find(',') != std::string_view::npos; }

bool long_numbered(std::string_view text) {
  return numbered_re().test(text) && util::trim(text).size() > kLongNumbered;
}

bool thin(std::string_view text) { return !holds_year(text) && !has_comma(text) && text.size() <= kThinBytes; }

// The indexes of the lines that are not page furniture, so look-aheads that skip furniture
// stay bounded however much furniture a document holds.
class Content {
 public:
  explicit Content(std::span<const Line> lines) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (!is_furniture(lines[i])) at_.push_back(i);
  }
  // Up to `count` content line indexes after line i.
  std::span<const size_t> after(size_t i, size_t count) const {
    const std::span<const size_t> all(at_);
    const auto skip = static_cast<size_t>(std::upper_bound(all.begin(), all.end(), i) - all.begin());
    return all.subspan(skip, std::min(count, all.size() - skip));
  }
  // Content line indexes from line i on.
  std::span<const size_t> from(size_t i) const {
    const std::span<const size_t> all(at_);
    return all.subspan(static_cast<size_t>(std::lower_bound(all.begin(), all.end(), i) - all.begin()));
  }

 private:
  std::vector<size_t> at_;
};

// A heading qualifies when entry-like lines follow it.
bool entries_follow(std::span<const Line> lines, const Content& content, size_t c) {
  auto next = content.after(c, kHeadingLookahead);
  size_t years = 0, numbered = 0;
  for (size_t k = 0; k < next.size(); ++k) {
    const std::string& text = lines[next[k]].text;
    if (k < kHeadingYearLines && holds_year(text)) ++years;
    if (numbered_re().test(text)) ++numbered;
  }
  return years > 2 || numbered > 2;
}

// A line numbered 1 followed, within 8 content lines, by a 2 and then a 3.
std::optional<size_t> numbered_run(std::span<const Line> lines, const Content& content, size_t s) {
  for (size_t i = s; i < lines.size(); ++i) {
    if (entry_number(lines[i].text) != 1u) continue;
    bool two = false;
    for (size_t k : content.after(i, kRunLookahead)) {
      auto n = entry_number(lines[k].text);
      if (two && n == 3u) return i;
      if (n == 2u) two = true;
    }
  }
  return std::nullopt;
}

// The first hit of a run of five dated, comma-holding long lines with gaps of at most two lines.
std::optional<size_t> author_year_run(std::span<const Line> lines, const Content& content, size_t s) {
  size_t hits = 0, misses = 0, first = 0;
  for (size_t i : content.from(s)) {
    const std::string& text = lines[i].text;
    if (holds_year(text) && has_comma(text) && text.size() > kAuthorYearBytes) {
      if (hits == 0) first = i;
      misses = 0;
      if (++hits == kAuthorYearHits) return first;
    } else if (++misses > kAuthorYearGap) {
      hits = 0;
      misses = 0;
    }
  }
  return std::nullopt;
}

// A back-matter or legends stop is cancelled by a long numbered entry further down its page.
bool resumes_after(std::span<const Line> list, size_t i) {
  size_t last = std::min(list.size(), i + 1 + kStopLookahead);
  for (size_t k = i + 1; k < last; ++k) {
    const Line& l = list[k];
    if (l.page != list[i].page) continue;
    if (long_numbered(l.text) && !back_matter_re().test(l.text) && !legends_re().test(l.text)) return true;
  }
  return false;
}

bool numbered_within(std::span<const Line> list, size_t i, size_t count) {
  size_t last = std::min(list.size(), i + 1 + count);
  for (size_t k = i + 1; k < last; ++k)
    if (numbered_re().test(list[k].text)) return true;
  return false;
}

// An author-year list set around back matter on its page (the right column opens with
// "Author Contributions" and "Acknowledgments", then the entries go on): the back-matter
// lines are cut out so the list runs on past them.
void cut_back_matter_inside(std::vector<Line>& list) {
  size_t heads = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!back_matter_re().test(list[i].text) || long_numbered(list[i].text)) {
      heads += opens_author_year_entry(list[i].text) ? 1 : 0;
      continue;
    }
    if (heads < 2) return;
    const size_t last = std::min(list.size(), i + 1 + kStopLookahead);
    for (size_t k = i + 1; k < last && list[k].page == list[i].page; ++k) {
      if (back_matter_re().test(list[k].text) || legends_re().test(list[k].text)) continue;
      if (opens_author_year_entry(list[k].text)) {
        trace::fire("bibliography.resumes-after-back-matter");
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i), list.begin() + static_cast<std::ptrdiff_t>(k));
        break;
      }
    }
    return;
  }
}

// The number of list lines before the list's end.
size_t list_end(std::span<const Line> list) {
  size_t thin_run = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& text = list[i].text;
    const bool stop_line = (back_matter_re().test(text) || legends_re().test(text)) && !long_numbered(text);
    if (stop_line) {
      if (!resumes_after(list, i)) {
        if (legends_re().test(text) && !back_matter_re().test(text)) trace::fire("bibliography.ends-at-legends");
        return i;
      }
      trace::fire("bibliography.resumes-after-caption");
    } else if (i > 0 && references_heading_re().test(text)) {
      return i;
    }
    if (!thin(text)) {
      thin_run = 0;
    } else if (thin_run < kThinRun - 1) {
      ++thin_run;
    } else if (numbered_within(list, i, kThinLookahead)) {
      thin_run = 0;
    } else {
      return i - (kThinRun - 1);
    }
  }
  return list.size();
}

// The expected number opens one of the next lines: a line numbered one past it before that
// is a continuation that starts with a number ("41: 311-4."), not the entry after a lost one.
bool expected_follows(std::span<const Line> list, size_t i, uint32_t expected) {
  for (size_t k = i + 1; k < list.size() && k <= i + kSkipLookahead; ++k)
    if (entry_number(list[k].text) == expected) return true;
  return false;
}

// Starts by the printed numbers: each accepted number is the expected one or the next.
std::vector<Start> numbered_starts(std::span<const Line> list) {
  std::vector<Start> starts;
  uint32_t expected = 1;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& text = list[i].text;
    if (continuation_re().test(text)) {
      auto m = url_entry_re().search(text);
      if (!m || util::digits_u32(m->str(text, 1)) != expected) continue;
      trace::fire("bibliography.url-entry");
    }
    std::optional<uint32_t> n = entry_number(text);
    bool accepted = false;
    if (n) {
      accepted = *n == expected || (*n == expected + 1 && !expected_follows(list, i, expected)) ||
                 (expected == 1 && *n <= 2);
    } else if (auto g = glued_number_re().search(text)) {
      n = entry_number(g->str(text, 1));
      accepted = n && (*n == expected || *n == expected + 1);
    }
    if (!accepted) continue;
    starts.push_back({i, n});
    expected = *n + 1;
  }
  return starts;
}

bool usable_numbering(const std::vector<Start>& starts) { return starts.size() > 2 && starts.front().index <= 2; }

Entry entry_of(std::span<const Line> lines) {
  Entry e;
  const Line& first = lines.front();
  const Line& last = lines.back();
  std::string joined;
  for (const Line& l : lines) {
    if (!joined.empty()) joined += ' ';
    joined += l.text;
    e.line_places.push_back({l.page, l.y, l.x0});
  }
  e.text = soft_hyphen::heal_joined(util::trim(joined));
  e.page = first.page;
  e.l = first.x0;
  e.t = first.y;
  e.w = std::fmax(first.x1 - first.x0, kMinWidth);
  e.h = std::fmax(last.y + last.h - first.y, first.h);
  return e;
}

}  // namespace

const util::Regex& numbered_re() {
  static const util::Regex re(
      R"(^\s*(?:[\[(]\s?)?(\d(?:\s?\d){0,2})(?:\s?[\].):]\.?(?:\s+\S|\p{L})|\s+[\p{Lu}\x22\x{201c}]|\p{Lu}\p{Ll}|\s+(?:von|van|de|da|del|di|le|la|du|der|den|ten|ter|al)\s))");
  return re;
}

std::optional<uint32_t> entry_number(std::string_view text) {
  auto m = numbered_re().search(text);
  if (!m) return std::nullopt;
  std::string digits;
  for (char c : m->str(text, 1))
    if (c != ' ') digits += c;
  return util::digits_u32(digits);
}

bool holds_year(std::string_view text) {
  static const util::Regex re(R"(\b(?:19|20)\d{2}[a-z]?\b)");
  return re.test(text);
}

bool is_references_heading(std::string_view text) { return references_heading_re().test(text); }

bool is_heading_candidate(std::string_view text) {
  if (!is_references_heading(text)) return false;
  const std::string lower = util::to_lower(text);
  for (std::string_view link : {"click here", "view linked", "download"})
    if (lower.find(link) != std::string::npos) return false;
  return true;
}

std::optional<size_t> find_start(std::span<const Line> lines) {
  const Content content(lines);
  std::optional<size_t> last_candidate;
  for (size_t c = 0; c < lines.size(); ++c) {
    if (!is_heading_candidate(lines[c].text)) continue;
    if (entries_follow(lines, content, c)) return c + 1;
    last_candidate = c;
  }
  if (last_candidate) return *last_candidate + 1;
  const size_t n = lines.size();
  const size_t s = std::max<size_t>(n - n / 3, 1);
  if (auto i = numbered_run(lines, content, s)) return i;
  return author_year_run(lines, content, s);
}

std::vector<Entry> assemble(std::span<const Line> list, std::vector<Start> starts) {
  std::stable_sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.index < b.index; });
  std::vector<Entry> out;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t begin = starts[k].index;
    const size_t end = k + 1 < starts.size() ? std::min(starts[k + 1].index, list.size()) : list.size();
    if (begin >= end) continue;  // a repeated start or one past the list holds no line
    Entry e = entry_of(list.subspan(begin, end - begin));
    e.number = starts[k].number;
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<Entry> segment(std::span<const Line> lines) {
  const std::optional<size_t> start = find_start(lines);
  if (!start) return {};
  const bool headed = *start > 0 && *start <= lines.size() && is_references_heading(lines[*start - 1].text);
  std::vector<Line> list;
  for (size_t i = *start; i < lines.size(); ++i)
    if (!is_furniture(lines[i])) list.push_back(lines[i]);
  cut_back_matter_inside(list);
  list.resize(list_end(list));
  if (list.size() < 2) return {};
  std::vector<Start> starts = numbered_starts(list);
  if (!usable_numbering(starts)) starts = unnumbered_starts(list, headed);
  return assemble(list, std::move(starts));
}

void drop_running_lines(std::vector<Line>& lines, std::span<const std::string> running_keys) {
  if (running_keys.empty()) return;
  const std::set<std::string_view> keys(running_keys.begin(), running_keys.end());
  std::erase_if(lines, [&](const Line& l) {
    if (!keys.contains(text::letter_key(l.text))) return false;
    trace::fire("bibliography.running-line");
    return true;
  });
}

std::vector<Entry> from_pages(std::span<const lines::PageRuns> pages) {
  static const std::vector<pdf::TextRun> kNoRuns;
  std::vector<std::vector<Line>> per_page;
  per_page.reserve(pages.size());
  for (const lines::PageRuns& p : pages) {
    per_page.push_back(lines::lines_of_page(p.page, p.runs ? *p.runs : kNoRuns));
    lines::assign_columns(per_page.back());
  }
  const std::vector<std::string> running = text::running_lines(per_page);
  std::vector<Line> all;
  for (auto& page : per_page) std::move(page.begin(), page.end(), std::back_inserter(all));
  drop_running_lines(all, running);
  return segment(all);
}

}  // namespace vantorel::native::bibliography
