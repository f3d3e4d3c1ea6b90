#include "run/audit.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "util/unicode.h"

namespace vantorel::audit {
namespace {

// Orphan snippets keep their end, where the citation is; titles keep their start.
constexpr size_t kSnippetChars = 64;
constexpr size_t kTitleChars = 56;

std::string listed(const std::vector<uint32_t>& numbers) { return fmt::format("[{}]", fmt::join(numbers, ", ")); }

void counts_line(const structure::DocStructure& doc, std::vector<std::string>& out) {
  const auto& c = doc.counts;
  out.push_back(fmt::format("counts: refs {} · abstract {}w · body {}w · figs {} · tabs {}", c.references,
                            c.abstract_words, c.body_words, listed(doc.crosscheck.figures.defined),
                            listed(doc.crosscheck.tables.defined)));
}

void reference_lines(const crosscheck::RefUsage& refs, std::vector<std::string>& out) {
  for (const auto& m : refs.unmatched_citations)
    out.push_back(
        fmt::format("orphan-citation p{} …{}", m.page, util::last_chars(util::trim(m.snippet), kSnippetChars)));

  std::unordered_map<uint32_t, std::string_view> titles;  // the first entry of each number
  for (const auto& r : refs.references) titles.try_emplace(r.number, r.title);
  for (uint32_t n : refs.uncited) {
    auto it = titles.find(n);
    const std::string_view title = it == titles.end() ? std::string_view() : it->second;
    out.push_back(fmt::format("never-cited [{}] {}", n, util::first_chars(title, kTitleChars)));
  }
}

void heading_lines(const std::vector<types::Section>& sections, std::vector<std::string>& out) {
  for (const auto& s : sections) {
    if (std::ranges::none_of(s.also, &types::Elsewhere::differs)) continue;
    std::vector<uint32_t> pages{s.page};
    for (const auto& e : s.also) pages.push_back(e.page);
    std::ranges::sort(pages);
    out.push_back(fmt::format("{} captioned twice with different text: p{}", util::to_lower(s.label),
                              fmt::join(pages, ", p")));
  }
}

void display_lines(std::string_view kind, const crosscheck::DisplayUsage& usage, std::vector<std::string>& out) {
  if (!usage.referenced_not_defined.empty())
    out.push_back(fmt::format("{} mentioned but never captioned: {}", kind, listed(usage.referenced_not_defined)));
  if (!usage.defined_not_referenced.empty())
    out.push_back(fmt::format("{} captioned but never mentioned: {}", kind, listed(usage.defined_not_referenced)));
}

// A count a quarter or more away from the reader's own.
void abstract_line(uint32_t counted, uint32_t reader, std::vector<std::string>& out) {
  if (reader == 0) return;
  const uint64_t diff = counted > reader ? counted - reader : reader - counted;
  if (4 * diff > reader) out.push_back(fmt::format("DISAGREE abstract words: counts {} vs reader {}", counted, reader));
}

}  // namespace

std::vector<std::string> ledger(const structure::DocStructure& doc, uint32_t reader_abstract_words) {
  const auto& record = doc.crosscheck;
  std::vector<std::string> out;
  counts_line(doc, out);
  for (const auto& inv : record.invariants) out.push_back(fmt::format("invariant [{}] {}", inv.id, inv.message));
  reference_lines(record.references, out);
  heading_lines(doc.sections, out);
  display_lines("figure", record.figures, out);
  display_lines("table", record.tables, out);
  abstract_line(doc.counts.abstract_words, reader_abstract_words, out);
  return out;
}

std::vector<std::string> report_from(const structure::StructureInput& input, const pages::Texts& texts,
                                     const pages::Runs& runs) {
  return ledger(structure::build_from(input, texts, runs), input.abstract_words);
}

}  // namespace vantorel::audit
