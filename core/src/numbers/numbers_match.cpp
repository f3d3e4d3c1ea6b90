#include "numbers/numbers_match.h"

#include <fmt/format.h>

#include <map>
#include <set>

#include "numbers/text.h"
#include "numbers/units.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::numbers_match {
namespace {

constexpr size_t kMaxCandidates = 6;
constexpr size_t kPassageBytes = 900;
constexpr size_t kPassageChars = 900;
constexpr size_t kPassageBack = 451;
constexpr const char* kSystem = "You check a scientific manuscript for numbers that contradict each other. Return JSON only.";

bool skipped_section(std::string_view head) {
  static const util::Regex re(
      R"((?i)funding|author|affiliat|acknowledg|declaration|conflict|competing|contribut|ethic|consent|data availab|abbreviation|supplement|correspond)");
  return util::equal_ascii_ci(head, "abstract") || util::to_lower(head).starts_with("reference") || re.test(head);
}

bool hedged(std::string_view sentence) {
  static const util::Regex re(
      R"((?i)\bet al\b|\bstudies\b|\btrials\b|\bprevious(?:ly)?\b|\bprior\b|\breported by\b|\bof (?:the|these|those|them|whom)\b|\bamong\b|\beligible\b|\bincluded\b|\bparticipating\b|\bbalanced\b|\bsubset\b|\bremaining\b|\bat (?:least|most)\b|\bup to\b|\bmore than\b|\bover\b|\b(?:fewer|less) than\b|\bnearly\b|\babout\b|\bapproximately\b|\baround\b)");
  return re.test(sentence);
}

std::string unit_key(std::string_view unit) {
  std::string key = util::to_lower(unit);
  if (key.starts_with("intensive care unit") || key.starts_with("icu")) return "icu";
  if (key.starts_with("cent")) return "center";
  while (key.ends_with('s')) key.pop_back();
  if (key.size() > 1 && key.ends_with("ie")) key.replace(key.size() - 2, 2, "y");
  return key;
}

// A count opens the sentence or follows white space or a bracket ("n=12 hospitals" is not one).
bool stands_alone(std::string_view sentence, size_t at) {
  if (at == 0) return true;
  const char32_t prev = util::last_char(sentence.substr(0, at));
  return prev == U'(' || util::is_white_space(prev);
}

void read_paragraph(const std::string& label, const std::string& paragraph, std::vector<Mention>& out) {
  static const util::Regex re(
      R"((?i)\b(?P<n>\d{1,6})\s+(?:\([a-z\- ]{3,20}\)\s+)?(?:(?:participating|eligible|included|selected|different|distinct|separate|public|private|remote|rural|urban|intensive|primary|secondary|tertiary|academic|community|university|general|teaching|[a-z]{3,12}-[a-z]{3,12})\s+){0,2})"
      R"((?P<unit>ICUs?|intensive care units?|hospitals?|cent(?:er|re)s?|sites?|clinics?|practices?|schools?|universities|countries|regions|states|wards?|units|nurses?|physicians?|doctors?|clinicians?|teams?|households?|villages?|communities)\b)");
  static const size_t n_group = re.group("n");
  static const size_t unit_group = re.group("unit");
  for (const auto& s : numbers::sentences(paragraph)) {
    const std::string_view sentence = util::trim(s.text);
    for (const auto& m : re.find_all(sentence)) {
      const auto count = util::parse_u64(m.str(sentence, n_group));
      if (!count || *count == 0 || (*count >= 1900 && *count <= 2100)) continue;
      if (!stands_alone(sentence, m.groups[n_group].first)) continue;
      const std::string_view unit = m.str(sentence, unit_group);
      if (*count == 1 && util::is_uppercase(util::first_char(unit))) continue;
      if (sentence.substr(m.end()).starts_with('-')) continue;
      out.push_back({unit_key(unit), label, std::string(sentence), paragraph, std::string(m.str(sentence)), *count,
                     hedged(sentence)});
    }
  }
}

// The pairs of one unit's counts: each count once, where it is first met.
void pairs_of(const std::vector<const Mention*>& group, std::vector<Candidate>& out) {
  std::vector<const Mention*> firsts;
  std::set<uint64_t> seen;
  for (const auto* m : group)
    if (seen.insert(m->count).second) firsts.push_back(m);
  // One count agrees with itself; four or more of one unit are too many to pair up.
  if (firsts.size() < 2 || firsts.size() > 3) return;
  for (size_t i = 0; i < firsts.size(); ++i)
    for (size_t j = i + 1; j < firsts.size(); ++j) {
      const Mention& a = *firsts[i];
      const Mention& b = *firsts[j];
      if (a.hedged || b.hedged || a.sentence == b.sentence) continue;
      out.push_back({a, b});
    }
}

numbers::Place place_of(const Mention& m) {
  const size_t at = m.sentence.find(std::to_string(m.count));
  const size_t p = at == std::string::npos ? 0 : at;
  return {m.label, std::string(numbers::snippet(m.sentence, p, p, 51, 70)), std::nullopt};
}

std::string prompt(const Candidate& c) {
  return fmt::format(
      "Two passages from the same manuscript count {0} with different numbers.\n"
      "\n"
      "PASSAGE A ({1}): {2}\n"
      "The count in A: \"{3}\"\n"
      "\n"
      "PASSAGE B ({4}): {5}\n"
      "The count in B: \"{6}\"\n"
      "\n"
      "Read both passages. Do the two numbers describe different sets of {0} that the manuscript itself tells "
      "apart \u2014 a subset that it names (invited vs took part, all vs sampled), a stage, another group, or a "
      "time it states?\n"
      "- \"explained\": the passages say what each number counts and how they differ.\n"
      "- \"unexplained\": the two numbers seem to count the same (or overlapping) {0}, and nothing in the passages "
      "says why the numbers differ.\n"
      "- \"unclear\": you cannot tell.\n"
      "Return ONLY JSON: {{\"verdict\":\"explained|unexplained|unclear\",\"why\":\"one short sentence\"}}",
      unit_name(c.a.unit), c.a.label, passage(c.a), c.a.sentence, c.b.label, passage(c.b), c.b.sentence);
}

bool unexplained(const Json& reply) {
  if (!reply.is_object()) return false;
  const auto v = reply.find("verdict");
  return v != reply.end() && v->is_string() && util::equal_ascii_ci(util::trim(v->get<std::string>()), "unexplained");
}

}  // namespace

std::vector<Mention> mentions(const article::Article& article) {
  std::vector<Mention> out;
  for (const auto& p : article.abstract_paragraphs) read_paragraph("Abstract", p, out);
  for (const auto& s : article.sections) {
    const std::string_view head = util::trim(s.head);
    if (skipped_section(head)) continue;
    const std::string label = head.empty() ? "Text" : std::string(head);
    for (const auto& p : s.paragraphs) read_paragraph(label, p, out);
  }
  return out;
}

std::vector<Candidate> candidates(const article::Article& article, std::string_view whole_text) {
  const numbers::Source source(whole_text);
  const auto all = mentions(article);
  std::map<std::string, std::vector<const Mention*>> groups;
  for (const auto& m : all)
    if (source.contains(m.phrase)) groups[m.unit].push_back(&m);
  std::vector<Candidate> out;
  for (const auto& [key, group] : groups) pairs_of(group, out);
  if (out.size() > kMaxCandidates) out.resize(kMaxCandidates);
  return out;
}

numbers::NumberFinding finding(const Candidate& c) {
  const std::string unit = unit_name(c.a.unit);
  numbers::NumberFinding f;
  f.check = "count.reconcile";
  f.headline = fmt::format("{} {} in one place, {} in another", c.a.count, unit, c.b.count);
  f.summary = fmt::format("{} {} in \u201c{}\u201d, {} in \u201c{}\u201d: the manuscript does not say why the counts differ.",
                          c.a.count, unit, c.a.label, c.b.count, c.b.label);
  f.calc = fmt::format("{} \u2260 {}", c.a.count, c.b.count);
  f.places = {place_of(c.a), place_of(c.b)};
  return f;
}

std::string passage(const Mention& m) {
  const std::string_view paragraph = m.paragraph;
  if (paragraph.size() <= kPassageBytes) return m.paragraph;
  const size_t at = paragraph.find(m.sentence);
  const size_t p = at == std::string_view::npos ? 0 : at;
  const size_t before = util::char_count(paragraph.substr(0, p));
  const size_t from = before > kPassageBack ? util::byte_offset_of_char(paragraph, before - kPassageBack) : 0;
  return fmt::format("\u2026{}\u2026", util::trim(util::first_chars(paragraph.substr(from), kPassageChars)));
}

std::string unit_name(std::string_view key) {
  if (key == "icu") return "ICUs";
  if (key == "country" || key == "community" || key == "university")
    return fmt::format("{}ies", key.substr(0, key.size() - 1));
  return fmt::format("{}s", key);
}

std::vector<numbers::NumberFinding> judge(const llm::VlmConfig& cfg, const std::vector<Candidate>& candidates) {
  std::vector<numbers::NumberFinding> out;
  for (const auto& c : candidates) {
    const auto reply = llm::post_chat(cfg, llm::system_and_user(kSystem, prompt(c)), 0.1f);
    if (reply && unexplained(*reply)) out.push_back(finding(c));
  }
  return out;
}

}  // namespace vantorel::numbers_match
