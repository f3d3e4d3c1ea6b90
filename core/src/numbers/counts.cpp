#include "numbers/counts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "numbers/text.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::numbers {
namespace {

std::string_view slice(std::string_view text, size_t start, size_t end) { return text.substr(start, end - start); }

// The text between the ". " before [start, end) and the ". " after it.
std::string_view sentence_window(std::string_view text, size_t start, size_t end) {
  size_t from = 0;
  if (start >= 2) {
    const size_t dot = text.rfind(". ", start - 2);
    if (dot != std::string_view::npos) from = dot + 2;
  }
  const size_t to = std::min(text.find(". ", end), text.size());
  return slice(text, from, std::max(from, to));
}

bool misprinted(double c, double p, double h) {
  if (c >= p - 1e-9) return std::abs(c - p) > h + 0.05 && c >= p + 2 * h;
  return std::abs(c - p) > h + 0.05;
}

// One number randomised: where it stands and the number.
struct Randomized {
  const Unit* unit;
  uint64_t n;
  size_t start, end;
};

bool rejected_randomized(const Unit& unit, const util::Match& m, size_t n_group, const Source& source) {
  static const util::Regex review_words(R"(studies|trials|rcts|articles|reports|papers|publications)");
  const std::string_view text = unit.text;
  const std::string after = util::to_lower(util::trim_start(text.substr(m.end())));
  for (const char* w : {"clinical", "controlled", "trial", "studies", "study", "design", "and non", "or non", "and quasi"})
    if (after.starts_with(w)) return true;
  const std::string matched = util::to_lower(m.str(text));
  if (matched.find("trial") != std::string::npos || matched.find("stud") != std::string::npos) return true;
  if (reads_as_year(m.str(text, n_group))) return true;
  const size_t ns = m.groups[n_group].first;
  if (ns > 0) {
    const char32_t prev = util::last_char(text.substr(0, ns));
    if (util::is_alphanumeric(prev) || std::u32string_view(U",./<>≤≥").find(prev) != std::u32string_view::npos)
      return true;
  }
  if (review_words.test(util::to_lower(sentence_window(text, m.start(), m.end())))) return true;
  return !source.contains(m.str(text));
}

std::vector<Randomized> randomized_of(const std::vector<Unit>& units, bool abstract, const Source& source) {
  static const util::Regex re(
      R"((?i)\b(?P<n>\d{2,6})\s+(?:(?:participants|patients|adults|individuals|subjects|people|women|men|children|volunteers|[a-zï\-]+)\s+){0,3})"
      R"((?:\([^)]{0,80}\)\s*)?(?:were\s+|was\s+|had\s+been\s+)?(?:randomi[sz]ed|randomly\s+(?:assigned|allocated))\b)");
  const size_t n_group = re.group("n");
  std::vector<Randomized> out;
  for (const auto& unit : units) {
    if (unit.table || unit.abstract != abstract) continue;
    for (const auto& m : re.find_all(unit.text)) {
      if (rejected_randomized(unit, m, n_group, source)) continue;
      if (const auto n = util::parse_u64(m.str(unit.text, n_group))) out.push_back({&unit, *n, m.start(), m.end()});
    }
  }
  return out;
}

// The body's number held against the abstract's: the most frequent of the selected
// items, the later one among equally frequent numbers.
const Randomized* body_choice(const std::vector<const Randomized*>& selected) {
  std::map<uint64_t, size_t> freq;
  for (const auto* b : selected) ++freq[b->n];
  std::optional<uint64_t> choice;
  for (const auto* b : selected)
    if (!choice || freq[b->n] >= freq[*choice]) choice = b->n;
  for (const auto* b : selected)
    if (b->n == *choice) return b;
  return nullptr;
}

}  // namespace

void check_percentages(const Unit& unit, const Source& source, std::vector<NumberFinding>& findings,
                       NumbersChecked& checked) {
  static const util::Regex re(
      R"(\b(?P<k>\d{1,6})\s*(?:/|\bof\b|\bout of\b)\s*(?P<n>\d{1,6})\s*(?:participants|patients|subjects|people|individuals)?\s*[\(\[]\s*(?P<p>\d{1,3}(?:\.\d+)?)\s*%)");
  static const size_t kg = re.group("k"), ng = re.group("n"), pg = re.group("p");
  const std::string_view text = unit.text;
  for (const auto& m : re.find_all(text)) {
    const auto k = num(m.str(text, kg)), n = num(m.str(text, ng)), p = num(m.str(text, pg));
    if (!k || !n || !p) continue;
    if (n->value <= 0 || k->value > n->value) continue;
    ++checked.percentages;
    const double c = 100 * k->value / n->value;
    if (!misprinted(c, p->value, p->half)) continue;
    if (!source.has(unit, m.str(text))) continue;
    const std::string ks = fmt(k->value), ns = fmt(n->value);
    const std::string_view printed = m.str(text, pg);
    findings.push_back(
        {fmt::format("{}/{} printed as {}%", ks, ns, printed), "percent",
         fmt::format("The text gives {}/{} ({}%), but {} of {} is {:.1f}%: the count, the total or the percentage is wrong.",
                     ks, ns, printed, ks, ns, c),
         fmt::format("{} / {} = {:.1f}%", ks, ns, c), {place_at(unit, m.start(), m.end())}});
  }
}

void check_arm_sums(const Unit& unit, const Source& source, std::vector<NumberFinding>& findings,
                    NumbersChecked& checked) {
  static const util::Regex allocation(
      R"((?i)\b(?P<n>\d{1,3}(?:,\d{3})+|\d{2,6})\s+(?:[a-zA-Zï\-]+\s+){0,4}?(?:were\s+|was\s+)?(?:randomi[sz]ed|randomly\s+(?:assigned|allocated)|allocated|assigned)\s+(?:to|into|in)\b)");
  static const util::Regex arm(R"((?i)\(\s*(?:[a-z0-9 ,]{0,20}?)\bn\s*=\s*(?P<k>\d{1,6})\s*[\);,])");
  static const size_t ng = allocation.group("n"), kg = arm.group("k");
  for (const auto& s : sentences(unit.text)) {
    const auto a = allocation.search(s.text);
    if (!a) continue;
    std::string digits(a->str(s.text, ng));
    std::erase(digits, ',');
    const uint64_t n = util::parse_u64(digits).value_or(0);
    if (thousands(s.text, a->groups[ng].first, a->groups[ng].second)) continue;
    const std::string_view rest = s.text.substr(a->end());
    std::vector<uint64_t> values;
    std::vector<std::string_view> texts{a->str(s.text)};
    for (const auto& m : arm.find_all(rest)) {
      const auto k = util::parse_u64(m.str(rest, kg));
      if (!k) continue;
      values.push_back(*k);
      texts.push_back(m.str(rest));
    }
    if (values.size() < 2 || values.size() > 4 || n == 0) continue;
    ++checked.arms;
    uint64_t sum = 0;
    for (uint64_t v : values) sum += v;
    if (sum == n || !std::ranges::all_of(texts, [&](std::string_view t) { return source.has(unit, t); })) continue;
    const std::string arms = plus_joined(values);
    findings.push_back({fmt::format("Arms add up to {}, not the {} randomized", sum, n), "sum.arms",
                        fmt::format("The sentence says {} were randomized, but the arms it lists ({}) add up to {}.", n,
                                    arms, sum),
                        fmt::format("{} = {} \u2260 {}", arms, sum, n),
                        {place_at(unit, s.start + a->start(), s.start + s.text.size())}});
  }
}

void randomized_counts(const std::vector<Unit>& units, const Source& source, std::vector<NumberFinding>& findings,
                       NumbersChecked& checked) {
  static const util::Regex total_words(R"((?i)\b(?:total|overall|in all|altogether|of whom|of these|either|both)\b|\(\s*n\s*=)");
  const auto abstract = randomized_of(units, true, source);
  const auto body = randomized_of(units, false, source);
  if (abstract.empty() || body.empty()) return;
  checked.randomized += util::count_u32(abstract.size());
  for (const auto& a : abstract) {
    if (std::ranges::any_of(body, [&](const Randomized& b) { return b.n == a.n; })) continue;
    std::vector<const Randomized*> selected;
    for (const auto& b : body)
      if (a.n < b.n || total_words.test(sentence_window(b.unit->text, b.start, b.end))) selected.push_back(&b);
    if (selected.empty()) continue;
    const Randomized* b = body_choice(selected);
    findings.push_back({fmt::format("Abstract says {} randomized, the body {}", a.n, b->n), "count.randomized",
                        fmt::format("The abstract reports that {} were randomized, but the body reports {} randomized: "
                                    "the two cannot both be the number randomized.",
                                    a.n, b->n),
                        fmt::format("{} \u2260 {}", a.n, b->n),
                        {place_at(*a.unit, a.start, a.end), place_at(*b->unit, b->start, b->end)}});
  }
}

}  // namespace vantorel::numbers
