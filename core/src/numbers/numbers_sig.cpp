#include "numbers/numbers_sig.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

#include "numbers/text.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::numbers_sig {
namespace {

using numbers::NumberFinding;
using numbers::Unit;

// The thresholds the manuscript states, in (0, 0.2].
std::vector<double> stated_alphas(const std::vector<Unit>& units) {
  static const util::Regex p1(
      R"((?i)\b(?:p|p-?\s*values?|α|alpha)\s*(?:<|≤|<=|=|of)\s*(?P<v>0?\.\d+)[^.;]{0,60}?\b(?:considered|deemed|regarded|defined|accepted|taken|indicat|denot|set)\w*[^.;]{0,30}?signific)");
  static const util::Regex p2(
      R"((?i)signific\w*\s+(?:level|threshold|cut-?off)\w*\s+(?:was\s+|is\s+)?(?:set\s+)?(?:at|of|to|=|:)?\s*(?:a\s+)?(?:two-?sided\s+)?(?:p|α|alpha)?\s*(?:<|≤|=)?\s*(?P<v>0?\.\d+|\d{1,2}(?:\.\d)?\s*%))");
  static const util::Regex p3(
      R"((?i)\b(?:α|alpha)\s*(?:level\s*)?(?:of|=|was set at|set at)\s*(?P<v>0?\.\d+)|\b(?P<pc>\d{1,2}(?:\.\d)?)\s*%\s*(?:level\s+of\s+)?significance)");
  std::vector<double> out;
  for (const auto& unit : units) {
    if (unit.table) continue;
    for (const util::Regex* re : {&p1, &p2, &p3}) {
      const size_t vg = re->group("v"), pcg = re->group("pc");
      for (const auto& m : re->find_all(unit.text)) {
        const bool pc = !m.has(vg) && m.has(pcg);
        std::string_view value = util::trim(m.str(unit.text, pc ? pcg : vg));
        const bool percent = value.ends_with("%");
        if (percent) value = util::trim(value.substr(0, value.size() - 1));
        const auto r = numbers::num(value);
        if (!r) continue;
        const double alpha = percent || pc ? r->value / 100 : r->value;
        if (alpha > 0 && alpha <= 0.2) out.push_back(alpha);
      }
    }
  }
  return out;
}

bool passed_over(std::string_view sentence) {
  static const util::Regex hedged(
      R"((?i)\b(?:marginal\w*|borderline|trend\w*|approach\w*|near(?:ly)?|almost|tend\w*|weakly|close\s+to|border\w*|clinical(?:ly)?|considered|deemed|regarded|defined|threshold|level\s+of|alpha|α|power\w*|detect\w*|sample\s+size|hypothes\w*|would|could|might|whether|if)\b)");
  static const util::Regex multiplicity(
      R"((?i)bonferroni|holm|corrected|correction|adjusted\s+p|p[\s-]*adj|fdr|false\s+discovery|multiple\s+(?:comparison|testing)|\bq\s*[=<]|interaction|\bp[\s-]*(?:for\s+)?trend|heterogeneity|publication\s+bias|egger|begg|funnel|asymmetr|normality|shapiro|kolmogorov|levene|hosmer|goodness|one-?\s*(?:sided|tailed)|inferior|equivalen|sidak|tukey|dunn|post[\s-]?hoc)");
  return hedged.test(sentence) || multiplicity.test(sentence);
}

bool negated(std::string_view sentence) {
  static const util::Regex re(
      R"((?i)\b(?:no|not|nor|neither|none|without|lack|absence|failed|fail|lost|longer|unchanged|disappear\w*|vanish\w*|abolish\w*|attenuat\w*|eliminat\w*)\b|n['’]t\b|\b(?:didnt|doesnt|dont|wasnt|werent|cannot)\b|\b(?:non-?\s*significan\w*|insignifican\w*))");
  return re.test(sentence);
}

bool negated_just_before(std::string_view before) {
  static const util::Regex re(
      R"((?i)(?:\b(?:no|not|nor|neither|none|failed|fail|didnt|doesnt|dont|wasnt|werent|cannot)\b|n['’]t\b)(?:\W+\w+){0,3}\W*$)");
  return re.test(before);
}

// One p-value of a bracket: as printed, where it ends, and the true values it allows.
struct PValue {
  std::string op, text;
  size_t end;  // in the sentence
  double lo, hi;
  bool strict;
};

// The p-values of the bracket that follows a mention ending at `from`, or nothing when
// the mention has no bracket of its own.
std::optional<std::vector<PValue>> bracket_p_values(std::string_view sentence, size_t from, bool& readable) {
  static const util::Regex p_re(R"(\b[pP]\s*(?:-?\s*values?\s*)?(?P<op>=|<|>|≤|≥|<=|>=)\s*(?P<p>0?\.\d+|1(?:\.0+)?)\b)");
  static const size_t opg = p_re.group("op"), pg = p_re.group("p");
  const size_t open = sentence.find_first_of("([", from);
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view between = sentence.substr(from, open - from);
  if (util::char_count(between) > 160 || between.find_first_of(",.:;") != std::string_view::npos) return std::nullopt;
  const size_t close = std::min(sentence.find_first_of(")]", open + 1), sentence.size());
  const std::string_view content = sentence.substr(open + 1, close - open - 1);
  std::vector<PValue> out;
  readable = true;
  for (const auto& m : p_re.find_all(content)) {
    if (!numbers::p_ends(content, m.groups[pg].second)) continue;
    PValue pv{std::string(m.str(content, opg)), std::string(m.str(content, pg)), open + 1 + m.end(), 0, 1, false};
    const auto r = numbers::num(pv.text);
    if (!r) {
      readable = false;
    } else if (pv.op == "=") {
      pv.lo = r->value - r->half;
      pv.hi = r->value + r->half;
    } else if (pv.op == "<" || pv.op == "<=" || pv.op == "≤") {
      pv.hi = r->value;
      pv.strict = pv.op == "<";
    } else {
      pv.lo = r->value;
      pv.strict = pv.op == ">";
    }
    out.push_back(std::move(pv));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

NumberFinding finding(bool claim, const std::vector<PValue>& ps, double alpha, bool stated, numbers::Place place) {
  std::string list, calc;
  for (const auto& p : ps) {
    list += (list.empty() ? "" : ", ") + fmt::format("p {} {}", p.op, p.text);
    calc += (calc.empty() ? "" : "; ") + fmt::format("p {} {} {} α = {}", p.op, p.text, claim ? ">" : "<", numbers::fmt(alpha));
  }
  const std::string verb = ps.size() == 1 ? "is" : "are all";
  const std::string alpha_text = stated ? fmt::format("the {} the manuscript sets", numbers::fmt(alpha)) : numbers::fmt(alpha);
  if (claim)
    return {fmt::format("Called significant at {}", list), "sig.claim",
            fmt::format("The result is called significant, but {} {} above {}: at that threshold it is not significant.",
                        list, verb, alpha_text),
            calc, {std::move(place)}};
  return {fmt::format("Called not significant at {}", list), "sig.nonclaim",
          fmt::format("The result is called not significant, but {} {} below {}: at that threshold it is significant.",
                      list, verb, alpha_text),
          calc, {std::move(place)}};
}

}  // namespace

void significance(const std::vector<Unit>& units, const numbers::Source& source, std::vector<NumberFinding>& findings,
                  numbers::NumbersChecked& checked) {
  static const util::Regex mention(R"((?i)\b(?:non-?\s*|in)?(?:statistically\s+)?significan(?:t|tly|ce)\b)");
  const auto alphas = stated_alphas(units);
  const double smallest = alphas.empty() ? 0.05 : *std::ranges::min_element(alphas);
  const double largest = alphas.empty() ? 0.05 : *std::ranges::max_element(alphas);
  for (const auto& unit : units) {
    if (unit.table || unit.caption) continue;
    const auto sentences = numbers::sentences(unit.text);
    const bool continues = util::is_lowercase(util::first_char(util::trim_start(unit.text)));
    for (size_t si = continues ? 1 : 0; si < sentences.size(); ++si) {
      const auto& s = sentences[si];
      if (passed_over(s.text)) continue;
      const bool sentence_negated = negated(s.text);
      for (const auto& m : mention.find_all(s.text)) {
        bool readable = true;
        const auto ps = bracket_p_values(s.text, m.end(), readable);
        if (!ps) continue;
        const char32_t first = util::first_char(m.str(s.text));
        const bool claim = !(negated_just_before(s.text.substr(0, m.start())) || first == U'n' || first == U'N' ||
                             first == U'i' || first == U'I');
        if (claim && sentence_negated) continue;
        ++checked.significance;
        if (!readable) continue;
        const double alpha = claim ? largest : smallest;
        const bool contradicted = std::ranges::all_of(*ps, [&](const PValue& p) {
          return claim ? p.lo > alpha || (p.lo == alpha && p.strict) : p.hi < alpha || (p.hi == alpha && p.strict);
        });
        if (!contradicted) continue;
        const size_t end = ps->back().end;
        if (!source.contains(s.text.substr(m.start(), end - m.start()))) continue;
        findings.push_back(finding(claim, *ps, alpha, !alphas.empty(),
                                   numbers::place_at(unit, s.start + m.start(), s.start + end)));
      }
    }
  }
}

}  // namespace vantorel::numbers_sig
