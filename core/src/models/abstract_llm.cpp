/*
 * Finds a manuscript's abstract by asking a language model for the abstract's first eight words
 * and the eight words that follow it, then locating both phrases in the page text. window builds
 * that text from up to four front-matter pages, prefixing each word of a footnote block with
 * kFootnoteMark. check strips those marks before prompting, but ground searches the marked text so
 * it can leave footnote words out of the rebuilt abstract. judge turns the reply into a grounded
 * abstract, and compare measures it against the rule-based abstract by word count and opening
 * words, all through the normal forms words_of gives.
 */
#include "models/abstract_llm.h"

#include <algorithm>
#include <cmath>

#include "native/furniture.h"
#include "native/text/text.h"
#include "pdf/soft_hyphen.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::abstract_llm {
namespace {

using native::lines::Line;

constexpr std::string_view kPageBreak = "\n[next page]\n";
constexpr size_t kPageBreakChars = kPageBreak.size();
// Stops after four pages, or after two once 5000 characters are in.
constexpr size_t kMaxPages = 4;
constexpr size_t kEnoughPagesAfter = 2;
constexpr size_t kEnoughChars = 5000;
// A line that would push the total past this ends the window, even in mid-page.
constexpr size_t kMaxChars = 9000;

// "after" is sought this many words past the start, so a short "first" cannot end it.
constexpr size_t kLeastAbstractWords = 15;
// A copyright line this early is part of the abstract's own text.
constexpr size_t kCopyrightAfterWords = 29;

constexpr std::string_view kPrompt =
    "This is the start of a scientific article, as plain text in reading order. Find its ABSTRACT: the summary "
    "under the title and the authors, usually headed \"Abstract\" or \"Summary\", often in labelled parts "
    "(Background, Methods, Results, Conclusions, Trial registration). Return ONLY JSON:\n"
    "{\"first\": \"...\", \"after\": \"...\"}\n"
    "- \"first\": the abstract's FIRST EIGHT WORDS, copied exactly, without the heading \"Abstract\".\n"
    "- \"after\": the FIRST EIGHT WORDS of the text that follows the abstract's last sentence, copied exactly: the "
    "keywords, a heading (Introduction, Key messages, Highlights, What is known), a copyright or licence line, a "
    "correspondence note, the abbreviations, an affiliation list, or the body. A registration number or a funding "
    "line printed as the abstract's last part belongs to the abstract. Text set between the abstract's paragraphs "
    "\u2014 a page break, a running head, a figure \u2014 does not end it when the abstract goes on after it.\n"
    "- {\"first\": \"\", \"after\": \"\"} when the article prints no abstract.\n"
    "\n"
    "INPUT:\n";

// Replaces non-overlapping occurrences from left to right.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (size_t at; (at = text.find(from)) != std::string_view::npos; text.remove_prefix(at + from.size())) {
    out.append(text.substr(0, at));
    out.append(to);
  }
  out.append(text);
  return out;
}

// The member as a text; empty when it is absent or not a string.
std::string text_member(const Json& reply, const char* key) {
  auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing member is not blank; only a present string that trims to empty is.
bool blank_string_member(const Json& reply, const char* key) {
  auto it = reply.find(key);
  return it != reply.end() && it->is_string() && util::trim(it->get_ref<const std::string&>()).empty();
}

// Upper median for even counts, for example {1, 2, 3, 4} gives 3; callers pass at least two
// values.
float median(std::vector<float> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// The end of the footnote block that starts at line t, when one does: smaller lines set
// apart from the text above and reaching the foot of the page.
std::optional<size_t> footnote_block_end(const std::vector<Line>& lines, size_t t) {
  const Line& line = lines[t];
  std::vector<float> heights;
  std::vector<float> tops;
  // Looks back over at most five lines, keeping those in the same column that lie above line t.
  for (size_t i = t >= 5 ? t - 5 : 0; i < t; ++i) {
    if (lines[i].column != line.column || !(lines[i].y < line.y)) continue;
    heights.push_back(lines[i].h);
    tops.push_back(lines[i].y);
  }
  if (heights.size() < 3) return std::nullopt;
  std::vector<float> gaps;
  for (size_t i = 1; i < tops.size(); ++i) gaps.push_back(tops[i] - tops[i - 1]);
  const float small = 0.85f * median(heights);
  const float gap = median(gaps);
  // Line t must lie past 0.5 and be smaller than 85% of the median height. It must also sit more
  // than 1.5 median spacings below the last line above. For example, tops 0.60, 0.62, 0.64 with
  // height 10 need y > 0.67 and h < 8.5.
  if (!(line.y > 0.5f && line.h < small && line.y > tops.back() + 1.5f * gap)) return std::nullopt;
  size_t end = t + 1;
  while (end < lines.size() && lines[end].h < small && lines[end].y > lines[end - 1].y) ++end;
  const Line& last = lines[end - 1];
  if (last.y + last.h >= 0.85f) return end;
  return std::nullopt;
}

std::vector<bool> footnote_lines(const std::vector<Line>& lines) {
  std::vector<bool> marked(lines.size(), false);
  size_t t = 1;
  while (t < lines.size()) {
    auto end = footnote_block_end(lines, t);
    if (!end) {
      ++t;
      continue;
    }
    for (; t < *end; ++t) marked[t] = true;
  }
  return marked;
}

void append_marked(std::string& out, std::string_view text) {
  bool first = true;
  for (auto w : util::words(text)) {
    if (!first) out += ' ';
    first = false;
    // Every word carries the mark, so ground can drop the words one by one; the original spacing
    // is not kept.
    out += kFootnoteMark;
    out += w;
  }
}

std::vector<std::string> normal_forms(std::string_view text) {
  std::vector<std::string> out;
  for (auto& w : words_of(text)) out.push_back(std::move(w.norm));
  return out;
}

// Whether the rules abstract, from one of its first five words on, opens with the
// grounded abstract's first five words.
bool openings_agree(const std::vector<std::string>& rules, const std::vector<std::string>& grounded) {
  constexpr size_t kOpening = 5;
  const size_t m = std::min(grounded.size(), kOpening);
  for (size_t k = 0; k < kOpening; ++k) {
    const size_t from = std::min(k, rules.size());
    const size_t n = std::min(rules.size() - from, kOpening);
    if (n == m && std::equal(grounded.begin(), grounded.begin() + static_cast<std::ptrdiff_t>(m),
                             rules.begin() + static_cast<std::ptrdiff_t>(from)))
      return true;
  }
  return false;
}

}  // namespace

// Words whose key is empty, such as pure punctuation, are dropped, so phrases and text line up on
// real words.
std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> out;
  for (auto w : util::words(text)) {
    std::string norm = native::text::alnum_key(w);
    if (!norm.empty()) out.push_back({w, std::move(norm)});
  }
  return out;
}

std::optional<Checked> check(const llm::VlmConfig& cfg, const pages::Runs& runs, std::string_view rules_abstract) {
  const std::string w = window(runs);
  if (util::trim(w).empty()) return std::nullopt;
  // Footnote marks are stripped only from the prompt; `w` keeps them for judge.
  auto reply = llm::text_json(cfg, std::string(kPrompt) + replaced(w, kFootnoteMark, ""));
  if (!reply) return std::nullopt;
  return judge(*reply, w, rules_abstract);
}

std::string window(const pages::Runs& runs) {
  const auto pages = native::text::front_matter_lines(runs);
  std::string out;
  size_t count = 0;
  size_t taken = 0;
  for (const auto& lines : pages) {
    if (taken == kMaxPages || (taken >= kEnoughPagesAfter && count >= kEnoughChars)) break;
    // A page break goes before every page but the first, and its characters count toward the
    // limits.
    if (taken++) {
      out += kPageBreak;
      count += kPageBreakChars;
    }
    const auto marked = footnote_lines(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
      const size_t chars = util::char_count(lines[i].text);
      if (count + chars > kMaxChars) return out;
      if (marked[i])
        append_marked(out, lines[i].text);
      else
        out += lines[i].text;
      out += '\n';
      count += chars + 1;
    }
  }
  return out;
}

std::optional<Checked> judge(const Json& reply, std::string_view window, std::string_view rules_abstract) {
  static const util::Regex part_label(R"((?i)\b(methods?|results|findings|background|objectives?|aims?)\s*:)");
  static const util::Regex closing_part(
      R"((?i)^\s*(discussion|conclusions?|results|findings|interpretation|implications)\s*:)");
  if (!reply.contains("first")) return std::nullopt;
  // The model found no abstract. The fourth field is set only when the rules' abstract is blank
  // too.
  if (blank_string_member(reply, "first") && blank_string_member(reply, "after")) {
    crosscheck::AbstractCheck none{util::count_u32(words_of(rules_abstract).size()), 0, false,
                                   util::trim(rules_abstract).empty(), false};
    return Checked{none, std::nullopt};
  }
  auto grounded = ground(reply, window);
  auto result = compare(rules_abstract, grounded);
  // Set when the text after the abstract opens with a closing label such as "Conclusions:" while
  // the rules abstract holds at least two part labels such as "Methods:".
  result.ends_at_part =
      closing_part.test(text_member(reply, "after")) && part_label.find_all(rules_abstract).size() >= 2;
  return Checked{result, std::move(grounded)};
}

std::optional<std::string> ground(const Json& reply, std::string_view window) {
  // Page breaks become newlines and soft hyphens are healed first, so phrases that span pages or
  // hyphenated words still match.
  const std::string text = soft_hyphen::heal_joined(replaced(window, kPageBreak, "\n"));
  const auto words = words_of(text);
  // "first" needs at least three words. "after" is sought from 15 words past the start, so a start
  // at word 40 looks from word 55 on.
  auto start = find(words, text_member(reply, "first"), 0, 3);
  if (!start) return std::nullopt;
  auto end = find(words, text_member(reply, "after"), *start + kLeastAbstractWords, 1);
  if (!end) return std::nullopt;
  std::string abstract;
  for (size_t i = *start; i < *end; ++i) {
    // Words inside footnote blocks are left out of the abstract.
    if (words[i].printed.starts_with(kFootnoteMark)) continue;
    if (!abstract.empty()) abstract += ' ';
    abstract += words[i].printed;
  }
  return without_copyright(furniture::strip_page_stamps(abstract));
}

// Returns the first match at or after `start`. All phrase words but the last must match exactly,
// while the last need only be a prefix. For example, "the results were sig" matches "the results
// were significant".
std::optional<size_t> find(std::span<const Word> words, std::string_view phrase, size_t start, size_t least) {
  const auto p = normal_forms(phrase);
  const size_t n = p.size();
  if (n == 0 || n < least || start > words.size() || words.size() - start < n) return std::nullopt;
  for (size_t j = start; j + n <= words.size(); ++j) {
    bool same = true;
    for (size_t i = 0; same && i + 1 < n; ++i) same = words[j + i].norm == p[i];
    if (same && words[j + n - 1].norm.starts_with(p[n - 1])) return j;
  }
  return std::nullopt;
}

crosscheck::AbstractCheck compare(std::string_view rules_abstract, const std::optional<std::string>& grounded) {
  const auto rules = normal_forms(rules_abstract);
  const uint32_t nw = util::count_u32(rules.size());
  if (!grounded) return {nw, 0, false, false, false};
  const auto model = normal_forms(*grounded);
  const uint32_t mw = util::count_u32(model.size());
  // The allowed word-count difference is 5% of the rules' count, but at least 3; 200 rules words
  // allow 10, and 40 allow 3.
  const float room = std::max(0.05f * static_cast<float>(nw), 3.0f);
  const bool close = room >= std::fabs(static_cast<float>(nw) - static_cast<float>(mw));
  // The fourth field needs agreeing openings, close counts and a non-empty rules abstract.
  return {nw, mw, true, openings_agree(rules, model) && close && nw > 0, false};
}

std::string without_copyright(std::string_view text) {
  static const util::Regex re(
      R"((?i)(?:©\s*(?:19|20)\d{2}\b|\bcopyright\s*(?:©|:|\(c\)|(?:19|20)\d{2})|(?:^|[.!?]\s+)[^\p{L}\p{N}\s]?\s*(?:19|20)\d{2}\s+[^.]{2,80}\.\s+(?:published\s+by|all\s+rights)))");
  for (const auto& m : re.find_all(text)) {
    const std::string_view before = text.substr(0, m.start());
    if (util::word_count(before) <= kCopyrightAfterWords) continue;
    std::string out(util::trim_end(before));
    // Keeps the sentence-ending punctuation that the match starts with, so the abstract still ends
    // on its full stop.
    for (char c : text.substr(m.start())) {
      if (c != '.' && c != '!' && c != '?') break;
      out += c;
    }
    return std::string(util::trim_end(out));
  }
  return std::string(text);
}

}  // namespace vantorel::abstract_llm
