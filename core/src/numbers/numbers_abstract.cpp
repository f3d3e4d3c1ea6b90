#include "numbers/numbers_abstract.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "numbers/intervals.h"
#include "numbers/text.h"
#include "numbers/units.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::numbers_abstract {
namespace {

constexpr size_t kMaxAsks = 3;
constexpr size_t kMaxPassages = 3;
constexpr size_t kMinScore = 3;
constexpr size_t kEndChars = 40;  // the abstract is found in the page text by its two ends
constexpr const char* kSystem = "You compare a scientific manuscript's abstract with its body. Return JSON only.";

const util::Regex& number_re() {
  static const util::Regex re(R"((?:^|[^\w./])(?P<n>\d*\.?\d+%?))");
  return re;
}

size_t number_group() {
  static const size_t n = number_re().group("n");
  return n;
}

std::string_view without_percent(std::string_view s) {
  while (s.ends_with('%')) s.remove_suffix(1);
  return s;
}

// A printed number that reads as a finite value: "inf" and "nan" are words, not numbers.
std::optional<numbers::Reading> finite(std::string_view printed) {
  auto r = numbers::num(without_percent(printed));
  if (!r || !std::isfinite(r->value)) return std::nullopt;
  return r;
}

std::string collapsed(std::string_view text) {
  std::string out;
  for (auto w : util::words(text)) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// The body text with the abstract cut out: the page text holds it too.
std::string without_abstract(const std::string& body, std::string_view abstract) {
  const std::string_view prefix = util::first_chars(abstract, kEndChars);
  const std::string_view suffix = util::last_chars(abstract, kEndChars);
  const size_t p = body.find(prefix);
  const size_t s = body.rfind(suffix);
  if (p == std::string::npos || s == std::string::npos || s <= p) return body;
  return body.substr(0, p) + body.substr(s + suffix.size());
}

std::vector<numbers::Reading> numbers_of(std::string_view text) {
  std::vector<numbers::Reading> out;
  for (const auto& m : number_re().find_all(text))
    if (auto r = numbers::num(without_percent(m.str(text, number_group())))) out.push_back(*r);
  return out;
}

bool printed_in(const numbers::Reading& x, const std::vector<numbers::Reading>& body) {
  return std::ranges::any_of(body, [&](const numbers::Reading& b) {
    return b.half <= x.half + 1e-12 && std::abs(b.value - x.value) <= x.half + 1e-9;
  });
}

struct Scored {
  Passage passage;
  std::set<std::string> words;
};

std::vector<Scored> passages_of(const article::Article& article) {
  static const util::Regex skipped(
      R"((?i)^\W*(?:\d+\.?\s*)*(?:abstract|references?|methods?|materials|introduction|background))");
  std::vector<Scored> out;
  for (const auto& section : article.sections) {
    if (skipped.test(section.head)) continue;
    for (const auto& p : section.paragraphs) {
      Passage passage{section.head, norm(p)};
      auto w = words(passage.text);
      out.push_back({std::move(passage), std::move(w)});
    }
  }
  return out;
}

size_t shared(const std::set<std::string>& a, const std::set<std::string>& b) {
  return static_cast<size_t>(std::ranges::count_if(a, [&](const std::string& w) { return b.contains(w); }));
}

// A number that is a p-value, an interval's bound or a range's end is not a result.
bool examined(std::string_view sentence, std::string_view n, size_t s, size_t e,
              const std::vector<numbers::Interval>& readings) {
  static const util::Regex p_before(R"((?i)\bp\s*[=<>≤≥]\s*$)");
  static const util::Regex range_after(R"((?i)^\s*%?\s*(?:-|to)\s*-?\.?\d)");
  static const util::Regex bound_before(R"((?i)(?:[\[(]|\d%?\s*(?:-|to)|[\[(]\s*-?[\d.]+%?\s*[,;])\s*$)");
  if (n.find('.') == std::string_view::npos && !n.ends_with('%')) return false;
  if (n == "95%") return false;
  const std::string_view before = sentence.substr(0, s);
  if (p_before.test(before)) return false;
  if (std::ranges::any_of(readings, [&](const numbers::Interval& r) { return r.start <= s && s < r.end; }))
    return false;
  if (range_after.test(sentence.substr(e))) return false;
  return !bound_before.test(before);
}

// The sentence's numbers that the body never prints; each examined one is counted.
std::vector<std::string> unprinted(const std::string& sentence, const std::vector<numbers::Reading>& body,
                                   uint32_t& count) {
  const numbers::Unit unit{"Abstract", {}, std::nullopt, sentence, false, true, false};
  const auto readings = numbers::interval_readings(unit);
  std::vector<std::string> out;
  for (const auto& m : number_re().find_all(sentence)) {
    const auto [s, e] = m.groups[number_group()];
    const std::string_view n = m.str(sentence, number_group());
    if (!examined(sentence, n, s, e, readings)) continue;
    ++count;
    const auto x = numbers::num(without_percent(n));
    if (x && !printed_in(*x, body)) out.emplace_back(n);
  }
  return out;
}

std::optional<Ask> ask_for(const std::string& sentence, std::vector<std::string> numbers,
                           const std::vector<Scored>& passages) {
  const auto sentence_words = words(sentence);
  std::vector<std::pair<size_t, const Passage*>> scored;
  for (const auto& p : passages) scored.emplace_back(shared(p.words, sentence_words), &p.passage);
  std::ranges::stable_sort(scored, std::greater<>{}, [](const auto& s) { return s.first; });
  if (scored.empty() || scored.front().first < kMinScore) return std::nullopt;
  Ask ask{sentence, std::move(numbers), {}};
  for (size_t i = 0; i < scored.size() && i < kMaxPassages; ++i) ask.passages.push_back(*scored[i].second);
  return ask;
}

std::string prompt(const Ask& ask) {
  std::string numbers;
  for (const auto& n : ask.numbers) numbers += (numbers.empty() ? "" : ", ") + n;
  std::string lines;
  for (size_t i = 0; i < ask.passages.size(); ++i)
    lines += fmt::format("{}[{}] ({}) {}", i ? "\n" : "", i + 1, ask.passages[i].label, clip(ask.passages[i].text));
  return fmt::format(
      "ABSTRACT SENTENCE: \"{0}\"\n"
      "\n"
      "These numbers in it are printed nowhere else in the manuscript: {1}.\n"
      "\n"
      "BODY PASSAGES:\n"
      "{2}\n"
      "\n"
      "For each of these numbers: does a body passage report the SAME result \u2014 the same measure, the same "
      "groups or comparison, the same time point and the same analysis \u2014 but with a DIFFERENT number? Answer "
      "true only if you can quote the body's number for that very result; a related but different result "
      "(another outcome, subgroup, time point, model or unit) is false.\n"
      "Return ONLY JSON: {{\"pairs\":[{{\"abstract_number\":\"\u2026\",\"same_result_different_number\":true|false,"
      "\"body_quote\":\"the exact words of the passage around the body's number (5\u201320 words), or empty\","
      "\"body_number\":\"\u2026\"}}]}}",
      ask.sentence, numbers, lines);
}

std::string_view without_leading_minus(std::string_view s) {
  for (;;) {
    if (s.starts_with('-')) {
      s.remove_prefix(1);
    } else if (s.starts_with("\u2212")) {
      s.remove_prefix(3);
    } else {
      return s;
    }
  }
}

std::set<std::string> qualifiers(std::string_view text) {
  static const util::Regex re(
      R"((?i)\b(?:adjusted|unadjusted|crude|meta-regression|regression|subgroup|sub-group|sensitivity|per-protocol|per protocol|intention|excluding|excluded|imputed|complete-case|multivariable|multivariate|secondary|post[- ]hoc|stratified|weighted|follow-up|baseline)\b)");
  std::set<std::string> out;
  for (const auto& m : re.find_all(text)) out.insert(util::to_lower(m.str(text)));
  return out;
}

// The words around the abstract's number: up to 151 characters before it, and after it
// up to the next number or bracket.
std::string context(std::string_view sentence, size_t p, size_t len) {
  const size_t chars = util::char_count(sentence.substr(0, p));
  const size_t from = chars > 151 ? util::byte_offset_of_char(sentence, chars - 151) : 0;
  const std::string_view after = sentence.substr(p + len);
  const size_t stop = std::min(after.find_first_of("0123456789;()[]"), after.size());
  return fmt::format("{} {}", sentence.substr(from, p - from), after.substr(0, stop));
}

}  // namespace

// Unlike the number text's own, en and em dashes become hyphens too.
std::string norm(std::string_view text) { return numbers::norm(text, "-"); }

std::set<std::string> words(std::string_view text) {
  static const util::Regex re(R"([a-z][a-z\-]{2,})");
  static const std::set<std::string, std::less<>> stop = {
      "the",     "and",     "with",     "for",   "from",     "was",          "were",   "are",
      "been",    "than",    "that",     "this",  "these",    "those",        "versus", "between",
      "among",   "after",   "before",   "during", "compared", "group",       "groups", "patients",
      "participants", "had", "has",     "have",  "which",    "their",        "not"};
  const std::string lower = util::to_lower(text);
  std::set<std::string> out;
  for (const auto& m : re.find_all(lower))
    if (const auto w = m.str(lower); !stop.contains(w)) out.emplace(w);
  return out;
}

std::string_view clip(std::string_view text) { return util::first_chars(text, 1500); }

std::pair<std::vector<Ask>, uint32_t> asks(const article::Article& article, std::string_view whole_text) {
  std::string joined;
  for (const auto& p : article.abstract_paragraphs) joined += (joined.empty() ? "" : " ") + p;
  const std::string abstract = norm(joined);
  if (util::trim(abstract).empty()) return {};

  const auto body = numbers_of(without_abstract(collapsed(norm(whole_text)), collapsed(abstract)));
  const auto passages = passages_of(article);
  static const util::Regex sentence_end(R"([.!?]\s+[A-Z])");
  std::vector<Ask> out;
  uint32_t count = 0;
  for (const auto& s : numbers::sentences(abstract, sentence_end)) {
    const std::string sentence(util::trim(s.text));
    auto numbers = unprinted(sentence, body, count);
    if (numbers.empty() || out.size() == kMaxAsks) continue;
    if (auto ask = ask_for(sentence, std::move(numbers), passages)) out.push_back(std::move(*ask));
  }
  return {std::move(out), count};
}

std::optional<numbers::NumberFinding> check(const Ask& ask, std::string_view abstract_number,
                                            std::string_view body_quote, std::string_view body_number) {
  const std::string_view a = without_leading_minus(util::trim(abstract_number));
  const auto x_it = std::ranges::find_if(
      ask.numbers, [&](const std::string& n) { return n == a || without_percent(n) == without_percent(a); });
  if (x_it == ask.numbers.end()) return std::nullopt;
  const std::string& x = *x_it;

  const std::string quote = norm(util::trim(body_quote));
  const std::string b_norm = norm(util::trim(body_number));
  const std::string_view b = without_leading_minus(b_norm);
  if (quote.empty()) return std::nullopt;
  const auto passage = std::ranges::find_if(
      ask.passages, [&](const Passage& p) { return p.text.find(quote) != std::string::npos; });
  if (passage == ask.passages.end()) return std::nullopt;
  if (b.empty() || quote.find(b) == std::string::npos) return std::nullopt;

  const auto xv = finite(x);
  const auto bv = finite(b);
  if (!xv || !bv || std::abs(xv->value - bv->value) <= std::max(xv->half, bv->half) + 1e-9) return std::nullopt;

  const std::string_view sentence = ask.sentence;
  for (const auto& m : number_re().find_all(sentence))
    if (without_percent(m.str(sentence, number_group())) == without_percent(b)) return std::nullopt;

  const auto in_sentence = qualifiers(sentence);
  if (!std::ranges::includes(in_sentence, qualifiers(quote))) return std::nullopt;

  const size_t at = sentence.find(x);
  const size_t p = at == std::string_view::npos ? 0 : at;
  const auto quote_words = words(quote);
  const size_t common = shared(quote_words, words(context(sentence, p, x.size())));
  if (common == 0 || (common == 1 && quote_words.size() >= 2)) return std::nullopt;

  numbers::NumberFinding f;
  f.check = "abstract.result";
  f.headline = fmt::format("Abstract gives {}, the body {}", x, b);
  f.summary = fmt::format(
      "The abstract gives {}; \u201c{}\u201d gives {} for what reads as the same result. The manuscript does not "
      "say why the two differ.",
      x, passage->label, b);
  f.calc = fmt::format("{} \u2260 {}", x, b);
  f.places.push_back({"Abstract", std::string(numbers::snippet(sentence, p, p, 51, 50)), std::nullopt});
  f.places.push_back({passage->label, quote, std::nullopt});
  return f;
}

std::vector<numbers::NumberFinding> judge(const llm::VlmConfig& cfg, const std::vector<Ask>& asks) {
  std::vector<numbers::NumberFinding> out;
  for (const auto& ask : asks) {
    const auto reply = llm::post_chat(cfg, llm::system_and_user(kSystem, prompt(ask)), 0.1f);
    if (!reply || !reply->is_object()) continue;
    const auto pairs = reply->find("pairs");
    if (pairs == reply->end() || !pairs->is_array()) continue;
    for (const auto& pair : *pairs) {
      if (!pair.is_object()) continue;
      const auto same = pair.find("same_result_different_number");
      if (same == pair.end() || !same->is_boolean() || !same->get<bool>()) continue;
      const auto text = [&](const char* key) -> const std::string* {
        const auto it = pair.find(key);
        return it != pair.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
      };
      const auto* a = text("abstract_number");
      const auto* q = text("body_quote");
      const auto* n = text("body_number");
      if (!a || !q || !n) continue;
      if (auto f = check(ask, *a, *q, *n)) out.push_back(std::move(*f));
    }
  }
  return out;
}

}  // namespace vantorel::numbers_abstract
