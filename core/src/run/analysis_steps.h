#pragma once
// The small rules of the analysis run that stand on their own: crop aspects, the
// cover-page test, reference numbers, ORCID candidates, repeated number findings and the
// page words of the tables stage.
#include <cstdint>
#include <set>
#include <vector>

#include "article/article.h"
#include "authors/authors.h"
#include "authors/orcid_ids.h"
#include "crosscheck/crosscheck.h"
#include "native/pages.h"
#include "numbers/numbers.h"
#include "pdf/page.h"
#include "pdf/signals.h"
#include "pdf/soft_hyphen.h"
#include "tables/table_llm.h"

namespace vantorel::analysis {

// The page aspect of a page that was not rendered: a US Letter page (612 by 792 points),
// written to seven digits; one step above the nearest float to 612 / 792.
inline constexpr float kLetterAspect = 0.7727273f;

// Pixel width over height of a rendered page.
float page_aspect(const pdf::PageImage& page);
// A crop's width over height on the printed page; 1 when it has no height.
float crop_aspect(float page_aspect, float w, float h);
// Sets the aspect of every front-matter figure and every display item from its page.
void set_crop_aspects(article::Article& article, const std::vector<pdf::PageImage>& pages);

// The numbers of the reference entries, ascending without repeats.
std::set<uint32_t> reference_numbers(const crosscheck::RefUsage& references);

// A near-empty first page (under 200 bytes of trimmed text) while no author is known.
bool reads_cover_page(const std::vector<pdf::PageImage>& pages, const authors::AuthorUsage& card);

// The iDs written in the text, then those of the links not written there.
// ORCID links are read from the first pages only.
inline constexpr uint32_t kOrcidPages = 12;
std::vector<orcid_ids::Candidate> orcid_candidates(const pages::Texts& texts, const pages::Runs& runs,
                                                   const std::vector<pdf::OrcidLink>& links);

// Appends each fresh finding unless the snippet of its second place (its first, when it
// has one place) contains, or lies inside, a snippet of a finding already there. Empty
// snippets say nothing about repeats and never match.
void append_new_findings(std::vector<numbers::NumberFinding>& findings, std::vector<numbers::NumberFinding> fresh);

// Whether the reading view holds a numbered table.
bool has_numbered_table(const article::Article& article);

// The word runs of a page (`words`, by page from 1) with its soft hyphens settled, else the
// runs stored with it.
table_llm::PageWordRuns page_word_runs(std::vector<std::vector<pdf::TextRun>> words, soft_hyphen::Lexicon lexicon);

}  // namespace vantorel::analysis
