#include "native/headings/find.h"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <unordered_map>

#include "native/furniture.h"
#include "native/headings/headings.h"
#include "native/headings/join.h"
#include "native/headings/lists.h"
#include "native/headings/page.h"
#include "native/headings/shape.h"
#include "native/lines/columns.h"
#include "native/measures.h"
#include "native/text/text.h"
#include "native/trace.h"
#include "pdf/soft_hyphen.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::headings {
namespace {

constexpr size_t kMaxWords = 12;
constexpr size_t kMaxChars = 90;
// A bold run-in head that wraps onto its sentence's line may take two lines' worth.
constexpr size_t kMaxWrappedWords = 2 * kMaxWords;
constexpr size_t kMaxWrappedChars = 2 * kMaxChars;
constexpr size_t kRepeatPages = 2;  // a key on more pages is a running line
constexpr size_t kMinRepeatKey = 4;

// What the detector knows of the whole document before it reads a page.
struct Document {
  EmphasisedKeys emphasised;
  EmphasisedKeys bold_starts;  // the alnum keys of the bold heads of run-in lines
  std::map<uint32_t, std::vector<KeySize>> sizes;  // the type size of each line, by page
  std::unordered_map<std::string, std::vector<uint32_t>> pages_of_key;
  std::vector<std::string> running;  // ascending
  FigureLabels labels;

  bool repeated(const std::string& key) const {
    auto it = pages_of_key.find(key);
    return it != pages_of_key.end() && it->second.size() > kRepeatPages;
  }
  bool running_line(std::string_view t) const { return std::ranges::binary_search(running, text::letter_key(t)); }
};

void add_page(std::vector<uint32_t>& pages, uint32_t page) {
  if (std::ranges::find(pages, page) == pages.end()) pages.push_back(page);
}

bool debug() { return diag::enabled("HEADINGS_DEBUG"); }

bool ends_with_colon(std::string_view t) { return t.ends_with(':'); }

// A label over a list: the next line opens an item, or is itself a short label.
bool list_group_label(const PageView& page, size_t i, std::string_view t) {
  static const util::Regex list_item(R"(^(?:\d{1,2}[.)]|\([a-z0-9]{1,2}\)|[a-z][.)]|[•·▪–-])\s)");
  if (!ends_with_colon(t) || !page.same_column(i, i + 1)) return false;
  if (page.lines[i + 1].y - page.lines[i].y > 2 * page.p) return false;
  const std::string_view nt = util::trim(page.lines[i + 1].text);
  return list_item.test(nt) || (ends_with_colon(nt) && util::word_count(nt) < 9);
}

bool starts_upper(std::string_view t) {
  const char32_t c = first_char(t);
  return util::is_uppercase(c) || c == '"' || c == U'\u201c' || util::is_ascii_digit(c);
}

// The ninth character of a key, when it has one.
char32_t ninth(const std::string& key) {
  const size_t at = util::byte_offset_of_char(key, 8);
  if (at >= key.size()) return 0;
  size_t i = at;
  return util::next_char(key, i);
}

// An "Abstract" line, not "Abstracts of ..." nor a sentence ending in the word.
bool abstract_mark(const std::string& key, std::string_view t) {
  const size_t words = util::word_count(t);
  if (key.ends_with("abstract")) {
    if (!key.starts_with("abstract")) return words < 5;
    return !(key.size() > 8 && ninth(key) == 's' && words >= 5);
  }
  return key.starts_with("abstract") && ninth(key) != 's';
}

bool statistics_word(std::string_view w) {
  static const std::vector<std::string_view> words = {
      "n",   "p",   "%",   "/",   "no",  "sd",   "se",    "ci",    "or",    "hr",     "rr",      "sem",
      "iqr", "95%", "min", "max", "n/n", "mean", "range", "value", "total", "median", "p-value", "coefficient"};
  return std::ranges::find(words, w) != words.end();
}

std::string_view strip_marks(std::string_view w) {
  auto mark = [](char c) { return c == '(' || c == ')' || c == ',' || c == '.' || c == ':'; };
  while (!w.empty() && mark(w.front())) w.remove_prefix(1);
  while (!w.empty() && mark(w.back())) w.remove_suffix(1);
  return w;
}

// A table header or a row of statistics rather than a heading.
bool statistics_line(std::string_view t) {
  static const util::Regex stat_marks(
      R"(\d\s*%|\(\s*\d[\d.,]*\s*%?\s*\)|\bn\s*\(%\)|\(\s*%\s*\)|\((?:IQR|SD|SE|SEM|range)\)|\b\d[\d.,]*\s+\d[\d.,]*\b|[±])");
  if (stat_marks.test(t)) return true;
  const auto words = util::words(t);
  const size_t n = words.size();
  // A repeated column header: "Age Age".
  if (n > 0 && n % 2 == 0 && std::equal(words.begin(), words.begin() + n / 2, words.begin() + n / 2)) return true;
  const auto stats =
      std::ranges::count_if(words, [](std::string_view w) { return statistics_word(util::to_lower(strip_marks(w))); });
  return n >= 3 && 4 * static_cast<size_t>(stats) >= 3 * n;
}

bool numeric_row(std::string_view text) {
  const auto words = util::words(text);
  if (words.size() < 3) return false;
  return std::ranges::all_of(words, [](std::string_view w) {
    bool ok = true;
    util::for_each_char(w, [&](char32_t c, size_t, size_t) {
      ok = ok && (util::is_ascii_digit(c) || c == '%' || c == ',' || c == '-' || c == '.' || c == U'\u2212');
    });
    return ok;
  });
}

// An indented line that runs to the column's right edge, over a line at the left edge: the
// first line of a paragraph, however much space lies around it.
bool paragraph_opening(const PageView& page, size_t i) {
  constexpr float kIndent = 0.01f;
  if (!page.same_column(i, i + 1)) return false;
  const lines::Line& l = page.lines[i];
  const lines::Line& next = page.lines[i + 1];
  const ColumnEdges& e = page.edges(l);
  return l.x0 > next.x0 + kIndent && next.x0 <= e.left + kIndent && l.x1 >= e.right - kIndent;
}

std::string prev_form(const PageView& page, size_t i) {
  if (i == 0) return "None";
  const lines::Line& prev = page.lines[i - 1];
  return fmt::format("Some(({}, {}))", prev.column, util::debug_quoted(prev.text));
}

void report(const PageView& page, std::string_view what, std::string_view t) {
  if (debug()) diag::raw(fmt::format("  p{} {}, not a heading: {}", page.page, what, t));
}

// What the shape checks read: the head of a line whose sentence runs in after it.
std::string_view head_of(const LineSignals& s) {
  if (!s.run_in.empty()) return s.run_in;
  return s.num ? numbered_run_in(s.t).value_or(s.t) : s.t;
}

// The words of a bold run-in head, else of the whole line.
size_t head_words(const LineSignals& s) {
  return s.run_in.empty() ? s.words : util::word_count(s.run_in) + util::word_count(s.run_in_tail);
}

size_t max_head_words(const LineSignals& s) { return s.run_in_tail.empty() ? kMaxWords : kMaxWrappedWords; }

// Longer than a heading line holds, or for a wrapped run-in head than two lines' worth.
bool head_too_long(const LineSignals& s) {
  const std::string_view head = head_of(s);
  const size_t words = util::word_count(head) + util::word_count(s.run_in_tail);
  const size_t chars = util::char_count(head) + util::char_count(s.run_in_tail);
  return words > max_head_words(s) || chars > (s.run_in_tail.empty() ? kMaxChars : kMaxWrappedChars);
}

// The start of `t` that holds the first `n` characters of its alnum key.
std::string_view key_prefix(std::string_view t, size_t n) {
  size_t i = 0, counted = 0;
  while (i < t.size() && counted < n)
    if (util::is_alphanumeric(util::next_char(t, i))) ++counted;
  return util::trim(t.substr(0, i));
}

// A run-in head's label keeps the stop that ends it.
std::string run_in_label(std::string_view t, std::string_view head) {
  size_t end = head.data() + head.size() - t.data();
  if (end < t.size() && (t[end] == '.' || t[end] == '?' || t[end] == '!')) ++end;
  return std::string(t.substr(0, end));
}

std::map<uint32_t, std::vector<std::string>> keys_of(const BoldLines& lines) {
  std::map<uint32_t, std::vector<std::string>> out;
  for (const auto& [page, text] : lines) out[page].push_back(text::alnum_key(text));
  return out;
}

int strong_signals(const LineSignals& s) { return int{s.caps} + int{s.bold} + int{s.num} + int{s.imrad}; }

class Detector {
 public:
  explicit Detector(const Document& doc) : doc_(doc) {}

  void read_page(const PageView& page, size_t stop) {
    for (size_t i = 0; i < stop; ++i) read_line(page, i);
  }

  std::vector<types::Section> finish() {
    if (abstract_seen_)
      out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(std::min(cut_, out_.size())));
    return std::move(out_);
  }

 private:
  void mark_abstract(uint32_t page) {
    abstract_seen_ = abstract_zone_ = true;
    abstract_page_ = page;
    cut_ = out_.size();
  }

  LineSignals signals_of(const PageView& page, size_t i) const {
    LineSignals s;
    s.t = util::trim(page.lines[i].text);
    s.key = text::alnum_key(s.t);
    s.words = util::word_count(s.t);
    s.bold = bold(page, i, s.key, emphasis_key(s.t));
    s.run_in = bold_head(page.page, s.t, s.key);
    if (s.run_in.empty()) {
      s.run_in_tail = wrapped_bold_head(page, i, s);
      if (!s.run_in_tail.empty()) s.run_in = s.t;
    }
    s.bold = s.bold || !s.run_in.empty();
    s.caps = capitals(s.t);
    s.num = numbered(s.t);
    s.imrad = imrad_word(s.t);
    // "i) Myocyte Bax expression": the number is followed by a capital.
    s.starts_upper = starts_upper(s.t) || s.num;
    return s;
  }

  // The emphasised keys lost their leading number, so the line is matched with and
  // without its own; a key that names the line above does not make this one bold.
  bool bold(const PageView& page, size_t i, const std::string& key, const std::string& bare) const {
    std::string prev, prev_bare;
    if (i > 0) {
      prev = text::alnum_key(page.lines[i - 1].text);
      prev_bare = emphasis_key(page.lines[i - 1].text);
    }
    return std::ranges::any_of(page.emphasised, [&](const std::string& k) {
      if (!same_line(k, key) && !same_line(k, bare)) return false;
      return k == key || k == bare || i == 0 || (k != prev && k != prev_bare);
    });
  }

  // The bold head the line starts with, when the rest of the line is in other type.
  std::string_view bold_head(uint32_t page, std::string_view t, const std::string& key) const {
    constexpr size_t kMinHead = 3;
    auto starts = doc_.bold_starts.find(page);
    if (starts == doc_.bold_starts.end()) return {};
    for (const std::string& k : starts->second)
      if (k.size() >= kMinHead && key.size() > k.size() && key.starts_with(k)) return key_prefix(t, k.size());
    return {};
  }

  // A bold line that fills its column without a stop and whose next line opens in bold
  // type: the head runs on to the end of that bold start, which is returned.
  std::string_view wrapped_bold_head(const PageView& page, size_t i, const LineSignals& s) const {
    constexpr size_t kMinHead = 3;
    const lines::Line& l = page.lines[i];
    auto starts = doc_.bold_starts.find(page.page);
    if (!s.bold || starts == doc_.bold_starts.end() || !page.same_column(i, i + 1)) return {};
    if (l.x1 < page.edges(l).right - 0.06f || s.t.ends_with('.') || s.t.ends_with(':')) return {};
    if (page.lines[i + 1].y - l.y > 1.4f * page.p) return {};
    const std::string_view nt = util::trim(page.lines[i + 1].text);
    const std::string next = text::alnum_key(nt);
    for (const std::string& k : starts->second)
      if (k.size() >= kMinHead && next.size() > k.size() && next.starts_with(k)) return key_prefix(nt, k.size());
    return {};
  }

  // Repeated lines, tables and statistics, sentences and banners.
  bool plain_text(const PageView& page, size_t i, const LineSignals& s) const {
    static const util::Regex volume(R"((?i)\bvol(?:ume)?\.?\s*\d+)");
    static const util::Regex article_type(
        R"((?i)^\s*(?:original|research|review|brief|short|clinical|systematic)\s+(?:article|research|report|communication|investigation|paper|review)\s*$)");
    if ((doc_.repeated(s.key) || doc_.running_line(s.t)) && !s.imrad) return true;
    if (statistics_line(head_of(s))) return true;
    const bool after_numbers = i > 0 && numeric_row(page.lines[i - 1].text);
    // A heading's own wrapped line is joined to it later, so only body lines above count.
    const bool after_heading = last_ && last_->page == page.page && last_->line + 1 == i;
    if (after_numbers || article::continues_sentence(page.lines, i) ||
        (!after_heading && continues_full_line(page, i)) || volume.test(s.t) ||
        (!abstract_seen_ && article_type.test(s.t)) || references_seen_) {
      trace::fire("headings.sentence-axis-or-volume-not-heading");
      return true;
    }
    return false;
  }

  // The verdict of the signals, with the withdrawals of numbered lines that are not headings.
  bool verdict(const PageView& page, size_t i, const LineSignals& s, bool two_line) const {
    const lines::Line& l = page.lines[i];
    const ColumnEdges& e = page.edges(l);
    const float w_c = page.width_of(l);
    const float p = page.p;
    const float gap_above = i > 0 ? l.y - page.lines[i - 1].y : FLT_MAX;
    const float gap_below = i + 1 < page.lines.size() ? page.lines[i + 1].y - l.y : FLT_MAX;
    const bool spaced = gap_above > 1.35f * p;
    const bool short_line = (l.x1 - l.x0) < 0.75f * w_c || s.words < 5;
    const bool centred = std::fabs((l.x0 + l.x1) / 2 - (e.left + w_c / 2)) < 0.03f && l.x0 > e.left + 0.04f;
    bool prose = i + 4 >= page.lines.size();
    for (size_t j = i + 1; j <= i + 4 && j < page.lines.size(); ++j)
      prose = prose || text::prose_words(page.lines[j].text);
    const int layout = int{centred} + int{gap_below > 1.2f * p} + int{spaced};
    const int strong = strong_signals(s);
    const bool wrapped = s.num && wrapped_number(page, i, s.bold, s.imrad, spaced);
    bool heading = s.starts_upper && prose &&
                   ((strong >= 1 && short_line) || ((s.num || s.bold) && head_words(s) <= max_head_words(s)) ||
                    (short_line && layout >= 2 && s.words <= 10 && !paragraph_opening(page, i)) || two_line);
    if (heading && wrapped) {
      trace::fire("headings.wrapped-number-not-heading");
      heading = false;
    } else if (heading && ((s.num && list_item(page, i)) || letter_list(page, i))) {
      trace::fire("headings.list-item-not-heading");
      heading = false;
    }
    if (debug() && (strong >= 1 || layout >= 2))
      diag::raw(
          fmt::format("  p{} heading={} bold={} caps={} num={} imrad={} short={} prose={} words={} spaced={} "
                      "wrapped={} prev={} {}",
                      page.page, heading, int{s.bold}, s.caps, s.num, s.imrad, short_line, prose, s.words, spaced,
                      wrapped, prev_form(page, i), s.t));
    return heading;
  }

  // Heading-like shapes that are initials, tiny type, figure titles and labels, or run on.
  bool false_heading(const PageView& page, size_t i, const LineSignals& s, bool two_line) const {
    static const util::Regex initials(R"(^(?:\p{Lu}\p{Ll}?\.\s?){2,}\s*\p{Lu})");
    static const util::Regex figure_head(
        R"((?i)^(?:\d{1,2}\.?\s+)?(?:(?:legends?|captions?|titles?)\s+(?:for|of|to)\s+(?:the\s+)?)?(?:figures?|tables?)(?:\s+(?:and|&)\s+(?:figures?|tables?))?(?:\s+(?:legends?|captions?|titles?))?\s*:?$)");
    static const util::Regex figure_caption(R"(^(?i:fig(?:ure)?s?\.?)\s*\d{1,3}[a-z]?\s*[.:–—-])");
    const lines::Line& l = page.lines[i];
    if (!s.bold && initials.test(s.t)) {
      trace::fire("headings.contribution-initials-not-heading");
      return true;
    }
    const float th = doc_.labels.text_height();
    if (th > 0 && l.h < 0.6f * th) {
      report(page, "tiny type", s.t);
      trace::fire("headings.tiny-type-not-heading");
      return true;
    }
    if (!figure_head.test(s.t)) {
      for (size_t j = i + 1; j < page.lines.size(); ++j) {
        if (!page.same_column(i, j)) continue;
        if (page.lines[j].y - l.y <= 3 * page.p && figure_caption.test(util::trim(page.lines[j].text))) {
          report(page, "title over a figure's caption", s.t);
          trace::fire("headings.figure-title-over-caption");
          return true;
        }
        break;
      }
    }
    // A table's rows are never headings, however they are set. An extent may run past the
    // table's last row, so a section word or a dotted section number stays a candidate.
    static const util::Regex dotted_number(R"(^\d{1,2}\.(?:\d{1,2}\.?)*\s)");
    // Three cells or more on the line: a row, wherever the table's extent was found to end.
    constexpr uint8_t kRowGaps = 2;
    if (l.cell_gaps >= kRowGaps ||
        (!s.imrad && !dotted_number.test(s.t) && in_table(doc_.labels.regions(), page.page, l))) {
      report(page, "table row", s.t);
      trace::fire("headings.table-row-not-heading");
      return true;
    }
    if (doc_.labels.label_at(page.page, page.lines, i, true)) {
      report(page, "figure label", s.t);
      trace::fire("headings.figure-label-not-heading");
      return true;
    }
    return runs_on(page, i, s, two_line) || s.t.find('*') != std::string_view::npos || comma_list(s.t);
  }

  // The sentence goes on in lower case on the next line, or an emphasised line fills its
  // column and runs on into body type (words set in italic inside a sentence).
  bool runs_on(const PageView& page, size_t i, const LineSignals& s, bool two_line) const {
    if (i + 1 >= page.lines.size() || two_line || s.imrad || s.num || !s.run_in.empty()) return false;
    const std::string_view nt = util::trim(page.lines[i + 1].text);
    const bool next_emphasised = page.emphasised_line(text::alnum_key(nt));
    const bool next_close = page.same_column(i, i + 1) && page.lines[i + 1].y - page.lines[i].y <= 1.4f * page.p;
    // A run-in head ("Cloning of X. The gene ...") may fill its line too.
    const bool run_in_head = unnumbered_label(s.t).size() < s.t.size();
    if (s.bold && next_close && !next_emphasised && !run_in_head && full_and_open(page, i)) return true;
    const char32_t c = first_char(nt);
    if (nt.empty() || !(util::is_lowercase(c) || c == '(')) return false;
    return next_emphasised || s.words > 8;
  }

  static bool comma_list(std::string_view t) {
    if (std::ranges::count(t, ',') <= 2) return false;
    size_t start = 0;
    while (true) {
      const size_t comma = t.find(',', start);
      if (util::word_count(t.substr(start, comma - start)) >= 5) return false;
      if (comma == std::string_view::npos) return true;
      start = comma + 1;
    }
  }

  // Structured-abstract subheads are passed over while the abstract lasts.
  // A subhead alone on its line after an abstract whose subheads ran in is the body's.
  bool abstract_subhead_line(const PageView& page, size_t i, const LineSignals& s) {
    static const util::Regex run_in_label(R"(^\s*\p{Lu}[^:]{2,60}:\s+\S)");
    if (!abstract_zone_ || s.key.starts_with("abstract")) return false;
    auto run_in = [](std::string_view t) {
      return run_in_label.test(t) && util::word_count(t.substr(0, t.find(':'))) < 7;
    };
    if (page.page == abstract_page_) {
      if (run_in(s.t)) return true;
      const bool after_run_in = std::any_of(page.lines.begin(), page.lines.begin() + static_cast<std::ptrdiff_t>(i),
                                            [&](const lines::Line& l) {
                                              const std::string_view t = util::trim(l.text);
                                              return run_in(t) && abstract_subhead(t.substr(0, t.find(':')));
                                            });
      if (abstract_subhead(s.t) && !after_run_in) return true;
    }
    abstract_zone_ = false;
    return false;
  }

  void join(const lines::Line& l, size_t i, std::string_view t) {
    trace::fire("headings.wrapped-heading-joined");
    types::Section& s = out_.back();
    s.label = soft_hyphen::heal_joined(s.label + " " + std::string(t));
    if (s.at) {
      s.at->w = std::fmax(s.at->w, l.x1 - s.at->l);
      s.at->h = (l.y + l.h) - s.at->t;
    }
    last_->line = i;
  }

  // `block`: the lines of a two-line candidate, else 0.
  void record(const PageView& page, size_t i, const LineSignals& s, size_t block) {
    static const util::Regex references_head(
        R"((?i)^\s*(?:\d{1,2}[.)]?\s+)?(?:references?|reference\s+list|bibliography|literature\s+cited|works\s+cited)\s*:?\s*$)");
    const lines::Line& l = page.lines[i];
    Label label{std::string(s.t), l.x1 - l.x0, l.h};
    if (block > 0) {
      trace::fire("headings.two-line-heading");
      label = two_line_label(page, i, s, block);
    } else if (!s.run_in_tail.empty()) {
      trace::fire("headings.run-in-label");
      const lines::Line& next = page.lines[i + 1];
      label = {std::string(s.t) + " " + run_in_label(util::trim(next.text), s.run_in_tail),
               std::fmax(l.x1, next.x1) - l.x0, next.y + next.h - l.y, 2};
    } else if (!s.run_in.empty()) {
      trace::fire("headings.run-in-label");
      label.text = run_in_label(s.t, s.run_in);
    } else if (s.num) {
      label = numbered_label(page, i, s);
    } else {
      label.text = unnumbered_label(label.text);
    }
    last_ = LastHeading{page.page, i + label.lines - 1, s.caps, s.bold};
    references_seen_ = references_seen_ || references_head.test(label.text);
    types::Section sec;
    sec.label = soft_hyphen::heal_joined(label.text);
    sec.page = page.page;
    sec.at = types::Anchor{l.x0, l.y, label.w, label.h};
    sec.confidence = strong_signals(s) >= 2 ? 0.9f : 0.7f;
    out_.push_back(std::move(sec));
  }

  void read_line(const PageView& page, size_t i) {
    if (last_ && last_->page == page.page && i <= last_->line) return;  // taken into the heading above
    const std::string_view t = util::trim(page.lines[i].text);
    if (list_group_label(page, i, t)) {
      trace::fire("headings.list-group-label");
      return;
    }
    const LineSignals s = signals_of(page, i);
    if (!abstract_seen_ && page.page <= 4 && s.key.size() >= 8 && abstract_mark(s.key, s.t)) mark_abstract(page.page);
    const size_t block = s.run_in.empty() ? two_line_candidate(page, i, s, doc_.labels.regions(),
                                                                abstract_seen_ && page.page > abstract_page_)
                                          : 0;
    const bool two_line = block > 0;
    if (two_line ? excluded_shape(s.t) : excluded_shape(head_of(s)) || head_too_long(s)) return;
    if (plain_text(page, i, s) || !verdict(page, i, s, two_line) || false_heading(page, i, s, two_line)) return;
    if (abstract_subhead_line(page, i, s)) return;
    if (s.imrad && s.key.starts_with("abstract")) mark_abstract(page.page);
    if (last_ && continues_heading(page, i, s, *last_)) {
      join(page.lines[i], i, s.t);
      return;
    }
    record(page, i, s, block);
  }

  const Document& doc_;
  bool abstract_seen_ = false;
  bool abstract_zone_ = false;
  uint32_t abstract_page_ = 0;
  size_t cut_ = 0;
  bool references_seen_ = false;
  std::optional<LastHeading> last_;
  std::vector<types::Section> out_;
};

}  // namespace

std::optional<ReferenceStart> reference_start_of(const std::vector<bibliography::Entry>& entries) {
  if (entries.empty()) return std::nullopt;
  return ReferenceStart{entries.front().page, entries.front().t, entries.front().l};
}

std::vector<types::Section> find(const pages::Runs& pages, std::optional<ReferenceStart> reference_start,
                                 const pdf::HeadingSignals& signals) {
  std::vector<std::vector<lines::Line>> all;
  all.reserve(pages.size());
  for (const lines::PageRuns& p : pages)
    all.push_back(p.runs ? lines::lines_of_page(p.page, *p.runs) : std::vector<lines::Line>{});
  Document doc{keys_by_page(signals.bold_lines, signals.line_fonts), keys_of(signals.bold_starts), {}, {},
               text::running_lines(all), FigureLabels(pages, pdf::artwork_pages(signals.artwork))};
  for (const auto& [page, font] : signals.line_fonts) doc.sizes[page].emplace_back(text::alnum_key(font.text), font.size);
  for (size_t k = 0; k < pages.size(); ++k)
    for (const lines::Line& l : all[k]) {
      std::string key = text::alnum_key(l.text);
      if (key.size() >= kMinRepeatKey) add_page(doc.pages_of_key[std::move(key)], pages[k].page);
    }
  if (debug())
    for (const LabelRegion& r : doc.labels.regions())
      diag::raw(fmt::format("  p{} {} region {:.3f} {:.3f} {:.3f} {:.3f}", r.page, r.table ? "table" : "figure", r.left,
                            r.top, r.right, r.bottom));
  Detector detector(doc);
  static const std::vector<std::string> kNoKeys;
  for (size_t k = 0; k < pages.size(); ++k) {
    const uint32_t page = pages[k].page;
    if (reference_start && page > reference_start->page) continue;
    std::vector<lines::Line> lines = std::move(all[k]);
    lines::assign_columns(lines);
    furniture::drop_furniture_lines(lines);
    if (lines.empty() || em_boilerplate_page(lines)) continue;
    size_t stop = lines.size();
    if (reference_start && page == reference_start->page)
      stop = lines::index_at(lines, reference_start->y, reference_start->x).value_or(lines.size());
    auto keys = doc.emphasised.find(page);
    PageView view(page, lines,
                  keys == doc.emphasised.end() ? std::span<const std::string>(kNoKeys)
                                               : std::span<const std::string>(keys->second));
    if (auto sizes = doc.sizes.find(page); sizes != doc.sizes.end()) view.sizes = sizes->second;
    detector.read_page(view, stop);
  }
  return detector.finish();
}

}  // namespace vantorel::native::headings
