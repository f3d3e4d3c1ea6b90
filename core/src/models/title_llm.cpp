/*
 * Reads the manuscript title by asking the text model about the first pages, and keeps its answer
 * only when every title token is printed, in order, in the sent text before the first
 * abstract-like heading; otherwise the rules title stands. page_texts builds each page's text from
 * its front-matter lines, first_pages_text picks what is sent, ask builds the prompt and tidies
 * the reply, and accept checks the token count, sentence shape and print. apply asks a second time
 * with later pages when the first answer is empty. read then drops a leading small-type label from
 * whichever title won, judged by the line heights of the first two pages.
 */
#include "models/title_llm.h"

#include <algorithm>
#include <array>

#include "authors/author_llm.h"
#include "native/lines/columns.h"
#include "native/text/text.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::title_llm {
namespace {

constexpr size_t kSentChars = 2000;
// A first page that is not a cover sheet and has at least 60 words is sent alone; otherwise the
// next such page with at least 20 words joins it.
constexpr size_t kAloneWords = 60;
constexpr size_t kNextPageWords = 20;
// An accepted title has 4 to 45 tokens, so an empty answer is always rejected.
constexpr size_t kLeastTokens = 4;
constexpr size_t kMostTokens = 45;
// Lines below 0.8 of the tallest matched line count as small type; lines with descenders or
// brackets are scaled by the same factor before that comparison.
constexpr float kSmallType = 0.8f;
constexpr std::string_view kPageBreak = "\n[next page]\n";

constexpr std::string_view kPrompt =
    R"(These are the first pages of a manuscript submitted to a scientific journal, as plain text.
Copy the manuscript's own TITLE exactly as printed. A title that runs over several lines is one title: join the lines. A subtitle printed on its own line under the title is part of it: join it with ": ". Leave out line numbers, a "Title:" label, the authors, and anything after the title.
It is NOT the journal's name, NOT "Manuscript Draft", NOT a running head, NOT an article type ("Original Article"), NOT a section heading.
Return ONLY JSON: {"title": "..."} — or {"title": ""} if no title is printed.

)";

// Pages are joined by a page-break marker after the prompt; a failed request, or a missing or
// non-string "title", gives an empty result, which apply treats as no answer.
std::string ask(const llm::VlmConfig& cfg, const std::vector<std::string>& sent) {
  std::string prompt(kPrompt);
  for (size_t i = 0; i < sent.size(); ++i) {
    if (i > 0) prompt += kPageBreak;
    prompt += sent[i];
  }
  auto reply = llm::text_json(cfg, prompt);
  if (!reply) return {};
  auto it = reply->find("title");
  if (it == reply->end() || !it->is_string()) return {};
  return tidy(it->get_ref<const std::string&>());
}

// The page's lines, columns assigned; none when the page has no runs.
std::vector<native::lines::Line> page_lines(const native::lines::PageRuns& page) {
  if (!page.runs) return {};
  auto lines = native::lines::lines_of_page(page.page, *page.runs);
  native::lines::assign_columns(lines);
  return lines;
}

// Where the title token of that number (from 0) begins in the text.
size_t token_start(std::string_view text, size_t number) {
  // Counts the starts of alphanumeric runs and records the byte offset of the run numbered
  // `number`; with fewer runs the result stays text.size().
  size_t seen = 0;
  bool in_token = false;
  size_t at = text.size();
  util::for_each_char(text, [&](char32_t c, size_t a, size_t) {
    const bool alnum = util::is_alphanumeric(c);
    if (alnum && !in_token && seen++ == number && at == text.size()) at = a;
    in_token = alnum;
  });
  return at;
}

// All title tokens, in order, inside pt[k … k + 3n + 8).
bool window_holds(const std::vector<std::string>& tt, const std::vector<std::string>& pt, size_t k) {
  // The window spans 3n + 8 page tokens from k, so other tokens such as line numbers may sit
  // between title tokens; 5 title tokens allow a 23-token window.
  const size_t end = std::min(pt.size(), k + 3 * tt.size() + 8);
  size_t cursor = 0;
  for (size_t i = k; i < end && cursor < tt.size(); ++i)
    if (same_word(tt[cursor], pt[i])) ++cursor;
  return cursor == tt.size();
}

// Whether the title found at token k starts before the text's first abstract-like heading.
bool before_first_heading(std::string_view text, size_t k) {
  // A heading is a line holding only one of these words, optionally after a line number and before
  // a colon; tokens of the lines before it are counted, and the title must start before that
  // count. With no heading the title passes.
  static const util::Regex heading(R"((?i)^\s*\d*\s*(abstract|highlights|keywords|introduction|summary|background)\s*:?\s*$)");
  size_t before = 0;
  for (auto line : util::lines(text)) {
    if (heading.test(line)) return k < before;
    before += tokens(line).size();
  }
  return true;
}

bool printed_in(const std::vector<std::string>& tt, std::string_view text) {
  const auto pt = tokens(text);
  // Only the first position whose window holds the title is judged against the heading; later
  // occurrences are not tried.
  for (size_t k = 0; k < pt.size(); ++k)
    if (same_word(tt[0], pt[k]) && window_holds(tt, pt, k)) return before_first_heading(text, k);
  return false;
}

// Line-break hyphens closed, except before "and", "or", "to", "vs", "versus".
std::string close_hyphens(std::string_view s) {
  // Needs two lower-case letters before "- "; the space is removed and the hyphen kept, so
  // "cardio- vascular" becomes "cardio-vascular", while "pre- and" stays as it is.
  static const util::Regex broken(R"((\p{Ll}{2})- (\p{L}+))");
  std::string out;
  size_t from = 0;
  for (const auto& m : broken.find_all(s)) {
    out.append(s.substr(from, m.start() - from));
    const std::string next = util::to_lower(m.str(s, 2));
    if (next == "and" || next == "or" || next == "to" || next == "vs" || next == "versus")
      out.append(m.str(s));
    else
      out.append(m.str(s, 1)).append("-").append(m.str(s, 2));
    from = m.end();
  }
  out.append(s.substr(from));
  return out;
}

}  // namespace

std::vector<std::string> tokens(std::string_view text) {
  std::string plain(text);
  // A soft hyphen is two bytes in UTF-8, hence the erase of 2.
  for (size_t at; (at = plain.find("\u00AD")) != std::string::npos;) plain.erase(at, 2);
  std::vector<std::string> out;
  const std::string lowered = util::to_lower(plain);
  for (auto run : util::alnum_runs(lowered)) out.emplace_back(run);
  return out;
}

// Beyond exact equality, a title token of at least 4 characters also matches a longer page token
// that begins or ends with it ("cell" in "cells"). One of 6 or more matches a token one character
// longer or shorter, or with one character changed: "colour" against "color" has a common prefix
// of 4 and suffix of 1, and 4 + 1 + 1 reaches 6.
bool same_word(std::string_view title_token, std::string_view page_token) {
  if (title_token == page_token) return true;
  const std::u32string a = util::to_u32(title_token);
  const std::u32string b = util::to_u32(page_token);
  if (a.size() < 4) return false;
  if (b.size() > a.size() && (b.starts_with(a) || b.ends_with(a))) return true;
  const size_t longer = std::max(a.size(), b.size());
  const size_t shorter = std::min(a.size(), b.size());
  if (a.size() < 6 || longer - shorter > 1) return false;
  size_t p = 0;
  while (p < shorter && a[p] == b[p]) ++p;
  size_t s = 0;
  while (s < shorter && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
  return p + s + 1 >= longer;
}

// After whitespace is collapsed and hyphens closed, it drops an "Authors:"-style label with
// everything after it, a leading "Title:" label, and an "OPEN ACCESS" prefix stuck to a
// capitalised word, whose first two letters $2 restores; then it trims and strips quotes.
std::string tidy(std::string_view title) {
  static const util::Regex label_after(
      R"((?i)\s*\b(authors?|running (title|head)|short title|corresponding author)\s*:.*$)");
  static const util::Regex title_label(R"((?i)^\s*(full\s+)?title\s*:\s*)");
  static const util::Regex open_access(R"(^\s*OPEN(\s+ACCESS)?\s*(\p{Lu}\p{Ll}))");
  std::string s = close_hyphens(util::collapse_ws(title));
  s = label_after.replace_first(s, "");
  s = title_label.replace_first(s, "");
  s = open_access.replace_first(s, "$2");
  constexpr std::array<std::string_view, 4> kQuotes = {"\"", "'", "\u201C", "\u201D"};
  return std::string(util::trim(util::trim_pieces(util::trim(s), kQuotes)));
}

bool accept(std::string_view title, const std::vector<std::string>& sent) {
  static const util::Regex sentence(R"((?i)\b(we|were|was|has been|have been)\b)");
  const auto tt = tokens(title);
  if (tt.size() < kLeastTokens || tt.size() > kMostTokens) return false;
  // A title that ends in a period and uses words such as "we" or "was" is taken for a sentence.
  if (util::trim_end(title).ends_with('.') && sentence.test(title)) return false;
  return std::ranges::any_of(sent, [&](const std::string& text) { return printed_in(tt, text); });
}

std::vector<PageText> page_texts(const pages::Runs& runs) {
  const auto lines = native::text::front_matter_lines(runs);
  std::vector<PageText> out;
  // Relies on lines holding one entry per page of runs, in the same order.
  for (size_t i = 0; i < runs.size(); ++i) {
    std::string text;
    for (const auto& line : lines[i]) {
      if (!text.empty()) text += '\n';
      text += line.text;
    }
    out.push_back({runs[i].page, std::move(text)});
  }
  return out;
}

std::vector<std::string> first_pages_text(const std::vector<PageText>& texts) {
  if (texts.empty()) return {};
  std::vector<std::string> out{std::string(util::first_chars(texts[0].text, kSentChars))};
  const auto real_page = [](std::string_view text, size_t words) {
    return !author_llm::is_cover_page(text) && util::word_count(text) >= words;
  };
  if (real_page(texts[0].text, kAloneWords)) return out;
  for (size_t i = 1; i < texts.size(); ++i) {
    if (!real_page(texts[i].text, kNextPageWords)) continue;
    out.emplace_back(util::first_chars(texts[i].text, kSentChars));
    break;
  }
  return out;
}

std::string apply(const llm::VlmConfig& cfg, const std::vector<PageText>& texts, std::string_view rules_title) {
  auto sent = first_pages_text(texts);
  if (sent.empty()) return std::string(rules_title);
  std::string candidate = ask(cfg, sent);
  if (candidate.empty()) {
    // texts is not empty here, since sent is; pages already sent are skipped, and the model is
    // asked again only when something new was added.
    const std::vector<PageText> later(texts.begin() + 1, texts.end());
    bool added = false;
    for (auto& text : first_pages_text(later)) {
      if (std::ranges::find(sent, text) != sent.end()) continue;
      sent.push_back(std::move(text));
      added = true;
    }
    if (added) candidate = ask(cfg, sent);
  }
  const bool accepted = accept(candidate, sent);
  if (diag::enabled("TITLE_LLM_DEBUG"))
    diag::raw("[title_llm] rules: " + util::debug_quoted(rules_title) + "\n[title_llm] model: " +
              util::debug_quoted(candidate) + " → " + (accepted ? "accepted" : "rejected") + "\n");
  return accepted ? candidate : std::string(rules_title);
}

std::string without_label(std::string_view title, const std::vector<LabelLine>& lines) {
  const auto t = tokens(title);
  if (t.empty()) return std::string(title);
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t m = 0;
    std::vector<std::pair<size_t, float>> matched;  // (tokens, effective height)
    // From line i, consecutive lines must each continue the title's tokens exactly; the title has
    // to be covered whole by at least two lines.
    for (size_t j = i; j < lines.size() && m < t.size(); ++j) {
      const auto l = tokens(lines[j].text);
      if (l.empty() || m + l.size() > t.size() || !std::equal(l.begin(), l.end(), t.begin() + static_cast<std::ptrdiff_t>(m)))
        break;
      const bool descenders = lines[j].text.find_first_of("gjpqy,;()[]{}|") != std::string::npos;
      matched.emplace_back(l.size(), descenders ? lines[j].h * kSmallType : lines[j].h);
      m += l.size();
    }
    if (m != t.size() || matched.size() < 2) continue;
    float largest = 0;
    for (const auto& [n, h] : matched) largest = std::max(largest, h);
    const float threshold = kSmallType * largest;
    size_t s = 0;
    // Only the leading small lines count as the label; the count stops at the first line of full
    // height.
    for (const auto& [n, h] : matched) {
      if (!(h < threshold)) break;
      s += n;
    }
    // With no small lead, or fewer than 4 tokens left after it, the title is kept whole.
    if (s == 0 || t.size() - s < kLeastTokens) return std::string(title);
    // Example: "ORIGINAL ARTICLE" at 0.01 over "Gut flora in mice" at 0.02 gives a threshold of
    // 0.016, so 2 tokens are dropped and 4 remain.
    return std::string(util::trim(title.substr(token_start(title, s))));
  }
  return std::string(title);
}

std::string read(const llm::VlmConfig& cfg, const pages::Runs& runs, std::string_view rules_title) {
  const std::string title = apply(cfg, page_texts(runs), rules_title);
  std::vector<LabelLine> label_lines;
  // Only lines of the first two pages are searched for a label, even when the title came from a
  // later page.
  for (size_t i = 0; i < std::min<size_t>(runs.size(), 2); ++i)
    for (auto& line : page_lines(runs[i])) label_lines.push_back({std::move(line.text), line.h});
  return without_label(title, label_lines);
}

}  // namespace vantorel::title_llm
