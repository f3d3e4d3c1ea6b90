/*
 * Collects the structural invariants a cross-check record breaks, each as an Invariant with an id,
 * a scope, a readable message and the numbers involved. check runs them in a fixed order:
 * numbering gaps for figures then tables, mention order for figures then tables, then the
 * reference checks when the reference list was read. The reference checks compare the entry
 * numbers printed from the list page on, and the bracketed citations before it, with the count of
 * entries read. They then test each entry for a page stamp or a run-on and report each recorded
 * duplicate pair.
 */
#include "crosscheck/invariants.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "crosscheck/crosscheck.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::invariants {
namespace {

// Reference numbers beyond this are not list numbers.
constexpr uint32_t kMaxReference = 999;
// So few bracketed numbers say nothing about the list's length.
constexpr size_t kMinCitations = 5;

// Formats numbers as "3, 5, 6" for messages.
std::string joined(const std::vector<uint32_t>& numbers) { return fmt::format("{}", fmt::join(numbers, ", ")); }

Invariant reference_invariant(std::string id, std::string message, std::vector<uint32_t> numbers) {
  return Invariant{std::move(id), "references", std::move(message), std::move(numbers)};
}

// Rejects 0, anything over 999 and digit strings that do not parse.
std::optional<uint32_t> reference_number(std::string_view digits) {
  auto n = util::digits_u32(digits);
  if (!n || *n < 1 || *n > kMaxReference) return std::nullopt;
  return n;
}

// The entry numbers printed at line starts from the list page on ("[12]", "12." or "12)").
std::set<uint32_t> printed_numbers(const pages::Texts& texts, uint32_t list_page) {
  // Lines are trimmed first; the number must be followed by "]", "." or ")", then space and a
  // non-space, so "12. Smith" counts but a bare "12." does not.
  static const util::Regex entry_start(R"(^\s*\[?(\d{1,3})[\].)]\s+\S)");
  std::set<uint32_t> out;
  for (const auto& t : texts) {
    if (t.page < list_page) continue;
    for (auto line : util::lines(t.text)) {
      line = util::trim(line);
      if (auto m = entry_start.search(line))
        if (auto n = reference_number(m->str(line, 1))) out.insert(*n);
    }
  }
  return out;
}

std::optional<Invariant> printed_numbering(const pages::Texts& texts, uint32_t list_page, uint32_t total) {
  const auto printed = printed_numbers(texts, list_page);
  const auto n = static_cast<uint32_t>(printed.size());
  // Two or fewer printed numbers are too few to judge the list by.
  if (n <= 2) return std::nullopt;
  const uint32_t max = *printed.rbegin();
  // Nothing is reported when under 60% of the numbers up to the largest were seen (a largest of 50
  // needs at least 30 printed numbers) or when the largest equals the entries read.
  if (static_cast<float>(max) * 0.6f > static_cast<float>(n) || max == total) return std::nullopt;
  // Nothing is reported either when more than twice as many entries were read as the largest
  // printed number, such as 100 against [40].
  if (max < total && static_cast<float>(total) / 2.0f > static_cast<float>(max)) return std::nullopt;
  // Printed 1 to 40 with 38 entries read gives "numbered up to [40] … 2 may be missing"; with 45
  // read it gives "45 … only numbered up to [40] — 5 may be counted twice".
  std::string message =
      max > total ? fmt::format("The reference list is numbered up to [{}] but only {} entries were read — {} may be "
                                "missing",
                                max, total, max - total)
                  : fmt::format("{} reference entries were read but the list is only numbered up to [{}] — {} may "
                                "be counted twice",
                                total, max, total - max);
  return reference_invariant("references.printed", std::move(message), {max, total});
}

std::optional<Invariant> citations_past_list(const pages::Texts& texts, std::optional<uint32_t> list_page,
                                             uint32_t total) {
  // Matches bracketed lists such as "[3, 5–7]"; every number written in the list is counted, range
  // ends included but not the numbers between them.
  static const util::Regex bracket(R"(\[\s*(\d{1,3}(?:\s*[,;–—-]\s*\d{1,3})*)\s*\])");
  static const util::Regex number(R"(\d{1,3})");
  size_t count = 0;
  uint32_t largest = 0;
  for (const auto& t : texts) {
    // With a known list page only earlier pages count, so the list's own "[12]" entries are not
    // taken as citations; without one every page counts.
    if (list_page && t.page >= *list_page) continue;
    for (const auto& m : bracket.find_all(t.text)) {
      const std::string_view list = m.str(t.text, 1);
      for (const auto& d : number.find_all(list))
        if (auto n = reference_number(d.str(list))) {
          ++count;
          largest = std::max(largest, *n);
        }
    }
  }
  // Needs at least five cited numbers and a largest one beyond the entries read: citing [52] with
  // 48 entries read reports 52 and 48.
  if (count < kMinCitations || largest <= total) return std::nullopt;
  return reference_invariant(
      "references.cited",
      fmt::format("The text cites [{}] but only {} reference entries were read — the list may be incomplete", largest,
                  total),
      {largest, total});
}

bool carries_page_stamp(const crosscheck::Reference& r) {
  static const util::Regex stamp(
      "(?i)please cite this article|this version posted|copyright holder for this preprint|not (?:been )?certified "
      "by peer review|licen[cs]e to display the preprint");
  // Authors, title and detail are joined with spaces and searched case-insensitively for the stamp
  // phrases.
  return stamp.test(fmt::format("{} {} {}", r.authors, r.title, r.detail));
}

// A DOI or web address followed by what opens another entry: a number, a surname, initials.
bool runs_on(const crosscheck::Reference& r) {
  static const util::Regex next_entry(
      R"((?:\b10\.\d{4,9}/\S+|https?://\S+)\s+\*?\[?\d{0,3}\]?\.?\s*\*?\p{Lu}[\p{L}'’¸-]+(?:\s\p{Lu}[\p{L}'’-]+)?,?\s+(?:\p{Lu}\.|\p{Lu}{1,3}[,\s]))");
  return next_entry.test(r.detail);
}

// One invariant for each entry that fails a test, in list order; `message` takes its number.
template <class Test>
void per_entry(const crosscheck::RefUsage& refs, const char* id, Test&& fails, std::string_view message,
               std::vector<Invariant>& out) {
  // fmt::runtime because the message is only known at run time; its one placeholder takes the
  // entry number.
  for (const auto& r : refs.references)
    if (fails(r)) out.push_back(reference_invariant(id, fmt::format(fmt::runtime(message), r.number), {r.number}));
}

void check_references(const crosscheck::RefUsage& refs, const pages::Texts& texts,
                      std::optional<uint32_t> list_page, std::vector<Invariant>& out) {
  // The printed-numbering check needs the list page; the citation check runs either way.
  if (list_page)
    if (auto inv = printed_numbering(texts, *list_page, refs.total)) out.push_back(std::move(*inv));
  if (auto inv = citations_past_list(texts, list_page, refs.total)) out.push_back(std::move(*inv));
  per_entry(refs, "references.entry-carries-page-stamp", carries_page_stamp,
            "Reference [{}] carries a page's stamp (\"Please cite this article…\" or a preprint licence line): its "
            "authors, title or DOI may be the manuscript's own",
            out);
  per_entry(refs, "references.entry-runs-on", runs_on,
            "Reference [{}] goes on after its DOI or web address with what reads as another entry: two entries may "
            "have been read as one",
            out);
  // Each pair is (printed again, first printing), so the message names the later entry first.
  for (const auto& [a, b] : refs.duplicates)
    out.push_back(reference_invariant(
        "references.duplicate",
        fmt::format("Reference [{}] repeats reference [{}] — the same authors and title are listed twice", a, b),
        {a, b}));
}

}  // namespace

std::optional<Invariant> numbering_gap(std::string_view scope, std::string_view kind,
                                       const crosscheck::DisplayUsage& usage) {
  // A single caption cannot show a gap.
  if (usage.defined.size() < 2) return std::nullopt;
  // The set sorts the numbers and drops repeats before the walk.
  const std::set<uint32_t> defined(usage.defined.begin(), usage.defined.end());
  const uint32_t max = *defined.rbegin();
  std::vector<uint32_t> missing;
  uint64_t next = 1;  // numbers below it are accounted for
  // Numbers below the first caption count as skipped too: captions {3, 4} report 1 and 2. {1, 2,
  // 4, 7} gives "Figure numbering skips 3, 5, 6 — 4 found, numbered up to 7". Nothing above the
  // largest is checked.
  for (uint32_t n : defined) {
    // A misread caption number ("Figure 4000000000") must not list billions of numbers.
    for (; next < n && missing.size() < kMostGapsListed; ++next) missing.push_back(static_cast<uint32_t>(next));
    // uint64_t so that n + 1 cannot wrap when n is the largest uint32_t.
    next = uint64_t{n} + 1;
  }
  if (missing.empty()) return std::nullopt;
  return Invariant{fmt::format("{}.numbering", scope), std::string(scope),
                   fmt::format("{} numbering skips {} — {} found, numbered up to {}", kind, joined(missing),
                               usage.defined.size(), max),
                   std::move(missing)};
}

std::optional<Invariant> mention_order(std::string_view scope, std::string_view kind,
                                       const crosscheck::DisplayUsage& usage) {
  // (number, first page), ascending by number; mentions without a page take no part.
  std::vector<std::pair<uint32_t, uint32_t>> first;
  // usage.mentions is a std::map, so numbers come in ascending order; each takes its earliest
  // non-zero page.
  for (const auto& [number, mentions] : usage.mentions) {
    uint32_t page = 0;
    for (const auto& m : mentions)
      if (m.page != 0 && (page == 0 || m.page < page)) page = m.page;
    if (page != 0) first.emplace_back(number, page);
  }
  std::vector<uint32_t> out_of_order;
  // Each number is compared only with the previous number that has a page: Figure 1 first on page
  // 5 and Figure 2 first on page 3 flags 2.
  for (size_t i = 1; i < first.size(); ++i)
    if (first[i].second < first[i - 1].second) out_of_order.push_back(first[i].first);
  if (out_of_order.empty()) return std::nullopt;
  return Invariant{fmt::format("{}.order", scope), std::string(scope),
                   fmt::format("{} numbering does not follow the order of first mention — {} {} {} first mentioned "
                               "before the one numbered before it",
                               kind, kind, joined(out_of_order), out_of_order.size() == 1 ? "is" : "are"),
                   std::move(out_of_order)};
}

std::vector<Invariant> check(const crosscheck::CrossCheck& record, const pages::Texts& texts,
                             std::optional<uint32_t> list_page) {
  std::vector<Invariant> out;
  auto add = [&](std::optional<Invariant> inv) {
    if (inv) out.push_back(std::move(*inv));
  };
  add(numbering_gap("figures", "Figure", record.figures));
  add(numbering_gap("tables", "Table", record.tables));
  add(mention_order("figures", "Figure", record.figures));
  add(mention_order("tables", "Table", record.tables));
  // The reference checks run only when the reference list was read.
  if (record.references.available) check_references(record.references, texts, list_page, out);
  return out;
}

Json to_json(const Invariant& inv) {
  return Json{{"id", inv.id}, {"scope", inv.scope}, {"message", inv.message}, {"numbers", inv.numbers}};
}

Json to_json(const std::vector<Invariant>& list) { return util::json_array(list); }

}  // namespace vantorel::invariants
