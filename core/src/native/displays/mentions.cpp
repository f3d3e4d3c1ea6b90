// Supplementary captions, and the in-text mentions of main and supplementary displays.
#include <algorithm>
#include <limits>

#include "native/displays/common.h"
#include "native/displays/displays.h"
#include "native/measures.h"
#include "pdf/soft_hyphen.h"
#include "util/floats.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::displays {
namespace {

// Group 1 is the figure or table word and group 2 the S-number, as in "S3", "S2.1" or "S4b". After
// it must come punctuation, a space and "(" or a capital, or the line end, so "Figure S2. Growth"
// matches.
const util::Regex& supplementary_caption_re() {
  static const util::Regex re(
      R"((?i)^\s*(?:\d{1,4}\s+)?(?:supplementa(?:l|ry)\s+)?(fig(?:ure)?|tab(?:le)?)\s*\.?\s*(S\d{1,2}(?:\.\d{1,2})*[a-z]?)(?:\s*[.:|—–-]|\s+(?:\(|(?-i:\p{Lu}))|\s*$))");
  return re;
}
const util::Regex& mention_re() {
  // Group 2 is the one- or two-digit number, with plurals and abbreviations allowed: "Figs. 3"
  // gives 3.
  static const util::Regex re(R"((?i)\b(fig(?:ure)?s?|tab(?:le)?s?)\.?\s*(\d{1,2}))");
  return re;
}
const util::Regex& caption_line_re() {
  // A main label opening the line and followed by punctuation, a capital or the line end marks a
  // caption, not a mention.
  static const util::Regex re(
      R"((?i)^\s*(?:fig(?:ure)?|tab(?:le)?)\s*\.?\s*\d{1,2}[a-z]?(?:\s*[.:|—–-]|\s+(?-i:\p{Lu})|\s*$))");
  return re;
}
const util::Regex& supplementary_context_re() {
  // Tested against the text before a main label to see whether one of these words ends it.
  static const util::Regex re(R"((?i)(?:supplementa(?:l|ry)|supp\.?|online|additional|extended data|\be)\s*$)");
  return re;
}
const util::Regex& s_number_after_re() {
  // Tested from a label's start: a plural such as "Figs" can swallow the S of an S-number.
  static const util::Regex re(R"((?i)^(?:fig(?:ure)?s?|tab(?:le)?s?)\.?\s*S\d)");
  return re;
}
const util::Regex& supplementary_mention_re() {
  static const util::Regex re(R"((?i)\b(fig(?:ure)?s?|tab(?:le)?s?)\.?\s*(S\d{1,2}(?:\.\d{1,2})*[a-z]?)\b)");
  return re;
}
const util::Regex& supplementary_caption_line_re() {
  static const util::Regex re(
      R"((?i)^\s*(?:\d{1,4}\s+)?(?:supplementa(?:l|ry)\s+)?(?:fig(?:ure)?|tab(?:le)?)\s*\.?\s*S\d)");
  return re;
}

constexpr float kMinPitch = 0.004f, kMaxPitch = 0.06f;
constexpr float kPitchSlack = 1.3f;
constexpr float kDefaultLimit = 0.026f;  // 1.3 x a usual 0.02 pitch
constexpr size_t kRunningTextWords = 7;  // more than this is a line of running text
constexpr size_t kSnippetChars = 120;
constexpr size_t kShortLineWords = 6;
constexpr size_t kBorrowedWords = 6;
// Main mentions with a number over this are dropped.
constexpr uint32_t kMaxMainNumber = 60;
constexpr size_t kMaxMentions = 30;

// How far below a line of running text its next line may start.
float wrap_limit(std::span<const lines::Line> page) {
  std::vector<float> pitches;
  for (size_t i = 1; i < page.size(); ++i) {
    if (page[i].column != page[i - 1].column) continue;
    const float d = page[i].y - page[i - 1].y;
    if (d > kMinPitch && d < kMaxPitch) pitches.push_back(d);
  }
  auto median = util::upper_median(std::move(pitches));
  return median ? kPitchSlack * *median : kDefaultLimit;
}

// A letter, "(", "," or a line-end hyphen marker: the sentence goes on.
bool ends_open(std::string_view text) {
  std::string_view t = util::trim_end(text);
  if (t.empty()) return false;
  size_t i = util::floor_char_boundary(t, t.size() - 1);
  const char32_t c = util::next_char(t, i);
  // 0x02 is the line-end hyphen marker.
  return util::is_alphabetic(c) || c == '(' || c == ',' || c == 0x02;
}

// Line i carries on running text that mentions the display.
bool wrapped_mention(std::span<const lines::Line> page, size_t i, float limit) {
  // A label on such a line is running text ("...shown in" then "Figure S2.") and not a caption;
  // the first line of a page never qualifies.
  if (i == 0) return false;
  const lines::Line &prev = page[i - 1], &cur = page[i];
  return prev.column == cur.column && util::word_count(prev.text) > kRunningTextWords && prev.y < cur.y &&
         cur.y - prev.y <= limit && ends_open(prev.text);
}

// "S" and the printed number without its own S, whatever its case.
std::string supplementary_id(std::string_view printed) {
  // The first UTF-8 character, "s" or "S", is replaced: "s2b" becomes "S2b".
  return "S" + std::string(printed.substr(util::utf8_char_len(printed, 0)));
}

bool has_item(const std::vector<crosscheck::SupplementaryItem>& items, std::string_view kind, std::string_view id) {
  return std::any_of(items.begin(), items.end(), [&](const crosscheck::SupplementaryItem& s) {
    // The id is compared ignoring ASCII case, so a page's "s2" and another's "S2" are the same
    // item.
    return s.kind == kind && util::equal_ascii_ci(s.id, id);
  });
}

crosscheck::Mention mention_at(const lines::Line& line, std::string snippet) {
  return {std::move(snippet), line.page, line.x0, line.y, line.x1 - line.x0, line.h};
}

// A short line takes the end of the line above into its snippet.
std::string snippet_of(std::span<const lines::Line> page, size_t i) {
  const lines::Line& cur = page[i];
  std::string snippet(util::first_chars(cur.text, kSnippetChars));
  // Lines of six words or more, and a page's first line, keep their own first 120 characters only.
  if (i == 0 || util::word_count(cur.text) >= kShortLineWords) return snippet;
  const lines::Line& prev = page[i - 1];
  if (prev.column != cur.column || caption_line_re().test(prev.text) || !(prev.y < cur.y)) return snippet;
  const std::vector<std::string_view> words = util::words(prev.text);
  std::string joined;
  // The start index never underflows: with fewer than six words all of them are borrowed.
  for (size_t k = words.size() - std::min(words.size(), kBorrowedWords); k < words.size(); ++k) {
    joined += words[k];
    joined += ' ';
  }
  return joined + std::string(util::trim_start(snippet));
}

void push_capped(std::vector<crosscheck::Mention>& list, const crosscheck::Mention& m) {
  if (list.size() < kMaxMentions) list.push_back(m);
}

// Supplementary mentions are keyed by kind and the number as printed, not normalised as captions
// are.
void supplementary_mentions(const lines::Line& line, const crosscheck::Mention& at, parsed::DisplayMentions& out) {
  if (supplementary_caption_line_re().test(line.text)) return;
  for (const util::Match& m : supplementary_mention_re().find_all(line.text))
    push_capped(out.supplementary[{kind_of(m.str(line.text, 1)), std::string(m.str(line.text, 2))}], at);
}

// A main label that follows "supplementary" and the like, or whose S the plural took.
bool supplementary_label(std::string_view text, const util::Match& m) {
  return supplementary_context_re().test(text.substr(0, m.start())) || s_number_after_re().test(text.substr(m.start()));
}

void main_mentions(const lines::Line& line, const crosscheck::Mention& at, parsed::DisplayMentions& out) {
  for (const util::Match& m : mention_re().find_all(line.text)) {
    auto number = util::parse_u32(m.str(line.text, 2));
    // Numbers outside 1 to 60 are dropped.
    if (!number || *number < 1 || *number > kMaxMainNumber) continue;
    if (supplementary_label(line.text, m)) continue;
    auto& map = kind_of(m.str(line.text, 1)) == "table" ? out.tables : out.figures;
    push_capped(map[*number], at);
  }
}

}  // namespace

std::vector<crosscheck::SupplementaryItem> supplementary_captions(const pages::Runs& pages) {
  std::vector<crosscheck::SupplementaryItem> items;
  for (const lines::PageRuns& p : pages) {
    // Pages are read with `lines_of(p, true)`, and the same lines feed the pitch estimate and the
    // caption scan.
    const std::vector<lines::Line> page = lines_of(p, true);
    const float limit = wrap_limit(page);
    for (size_t i = 0; i < page.size(); ++i) {
      const lines::Line& line = page[i];
      auto m = supplementary_caption_re().search(line.text);
      if (!m || wrapped_mention(page, i, limit) || article::continues_sentence(page, i)) continue;
      std::string kind = kind_of(m->str(line.text, 1));
      std::string id = supplementary_id(m->str(line.text, 2));
      // The first caption of each kind and id wins; later ones are skipped.
      if (has_item(items, kind, id)) continue;
      crosscheck::SupplementaryItem item;
      item.label = (kind == "table" ? "Table " : "Figure ") + id;
      item.kind = std::move(kind);
      item.id = std::move(id);
      item.page = line.page;
      // The caption text is only the label's own line.
      item.caption = soft_hyphen::heal_joined(util::trim(line.text));
      item.l = line.x0;
      item.t = line.y;
      item.w = line.x1 - line.x0;
      item.h = line.h;
      items.push_back(std::move(item));
    }
  }
  return items;
}

parsed::DisplayMentions mentions(const pages::Runs& pages, std::optional<ReferenceStart> references) {
  // Without a reference start every page is read, each to its bottom.
  const uint32_t last_page = references ? references->page : std::numeric_limits<uint32_t>::max();
  const float list_top = references ? references->top : 1.0f;
  parsed::DisplayMentions out;
  for (const lines::PageRuns& p : pages) {
    // Pages past the reference page are skipped with `continue`, so pages need not come in order.
    if (p.page > last_page) continue;
    const std::vector<lines::Line> page = lines_of(p, true);
    for (size_t i = 0; i < page.size(); ++i) {
      const lines::Line& line = page[i];
      // Both columns: the text from the reference list on is never read.
      if (p.page == last_page && !(line.y < list_top)) continue;
      // Caption lines give neither main nor supplementary mentions.
      if (caption_line_re().test(line.text)) continue;
      const crosscheck::Mention at = mention_at(line, snippet_of(page, i));
      supplementary_mentions(line, at, out);
      main_mentions(line, at, out);
    }
  }
  return out;
}

}  // namespace vantorel::native::displays
