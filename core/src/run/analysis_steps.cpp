#include "run/analysis_steps.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "pdf/intake.h"
#include "util/unicode.h"

namespace vantorel::analysis {
namespace {

std::map<uint32_t, float> page_aspects(const std::vector<pdf::PageImage>& pages) {
  std::map<uint32_t, float> out;
  for (const auto& p : pages) out.emplace(p.page, page_aspect(p));
  return out;
}

float aspect_on(const std::map<uint32_t, float>& aspects, uint32_t page, float w, float h) {
  auto it = aspects.find(page);
  return crop_aspect(it == aspects.end() ? kLetterAspect : it->second, w, h);
}

// The snippet a fresh finding is compared by, or null when it has no place.
const std::string* compared_snippet(const numbers::NumberFinding& f) {
  if (f.places.empty()) return nullptr;
  return &f.places[std::min<size_t>(f.places.size(), 2) - 1].snippet;
}

bool repeats(std::string_view snippet, const std::vector<std::string>& known) {
  if (snippet.empty()) return false;
  return std::ranges::any_of(known, [&](std::string_view k) {
    return snippet.find(k) != std::string_view::npos || k.find(snippet) != std::string_view::npos;
  });
}

}  // namespace

float page_aspect(const pdf::PageImage& page) {
  return static_cast<float>(page.width) / static_cast<float>(std::max<uint32_t>(page.height, 1));
}

float crop_aspect(float page_aspect, float w, float h) { return h > 0 ? page_aspect * (w / h) : 1.0f; }

void set_crop_aspects(article::Article& article, const std::vector<pdf::PageImage>& pages) {
  const auto aspects = page_aspects(pages);
  for (auto& block : article.front_matter)
    if (block.figure) block.figure->aspect = aspect_on(aspects, block.figure->page, block.figure->w, block.figure->h);
  for (auto& item : article.display_items) item.aspect = aspect_on(aspects, item.page, item.w, item.h);
}

std::set<uint32_t> reference_numbers(const crosscheck::RefUsage& references) {
  std::set<uint32_t> out;
  for (const auto& r : references.references) out.insert(r.number);
  return out;
}

bool reads_cover_page(const std::vector<pdf::PageImage>& pages, const authors::AuthorUsage& card) {
  return !pages.empty() && util::trim(pages.front().text).size() < 200 && card.authors.empty();
}

std::vector<orcid_ids::Candidate> orcid_candidates(const pages::Texts& texts, const pages::Runs& runs,
                                                   const std::vector<pdf::OrcidLink>& links) {
  auto candidates = orcid_ids::text_candidates(texts);
  auto from_links = orcid_ids::link_candidates(links, runs, candidates);
  candidates.insert(candidates.end(), std::make_move_iterator(from_links.begin()),
                    std::make_move_iterator(from_links.end()));
  return candidates;
}

void append_new_findings(std::vector<numbers::NumberFinding>& findings, std::vector<numbers::NumberFinding> fresh) {
  // Copied once, before anything is appended: fresh findings are not compared with each other.
  std::vector<std::string> known;
  for (const auto& f : findings)
    for (const auto& p : f.places)
      if (!p.snippet.empty()) known.push_back(p.snippet);
  for (auto& f : fresh) {
    const std::string* snippet = compared_snippet(f);
    if (snippet && repeats(*snippet, known)) continue;
    findings.push_back(std::move(f));
  }
}

bool has_numbered_table(const article::Article& article) {
  return std::ranges::any_of(article.display_items,
                             [](const article::ArticleDisplayItem& d) { return d.kind == "table" && d.number != 0; });
}

table_llm::PageWordRuns page_word_runs(std::vector<std::vector<pdf::TextRun>> words, soft_hyphen::Lexicon lexicon) {
  return [words = std::move(words), lexicon = std::move(lexicon)](const pages::Runs& runs,
                                                uint32_t page) -> std::optional<std::vector<pdf::TextRun>> {
    const auto* stored = pages::runs_on(runs, page);
    if (!stored) return std::nullopt;
    const uint32_t index = page == 0 ? 0 : page - 1;
    if (index < words.size() && !words[index].empty()) {
      auto settled = words[index];
      soft_hyphen::settle_words(lexicon, settled);
      return settled;
    }
    return *stored;
  };
}

}  // namespace vantorel::analysis
