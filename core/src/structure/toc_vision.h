#pragma once
// Headings the text-layer reader missed, recovered from the page images of the few
// pages where one is most likely missing; and the small heading-text helpers the
// final section list shares.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "models/llm.h"
#include "native/types.h"
#include "pdf/page.h"
#include "run/observer.h"


namespace vantorel::toc_vision {

// The prompt sent with each page image.
extern const std::string_view kPrompt;

// Lower-cased alphanumeric runs joined by single spaces ("2.1 Study-Design" -> "2 1 study design").
std::string norm(std::string_view text);
// "Figure 2", "fig. 3", "Table 1", "tab.4": a figure or table label with its number.
bool is_display(std::string_view text);
// "References", "Bibliography" or "Literature cited".
bool is_references(std::string_view text);
// The text less a leading margin line number ("12 Methods" -> "Methods").
std::string strip_line_number(std::string_view text);
// The trimmed text less a leading section enumerator ("2.1 Participants" -> "Participants").
std::string strip_enumerator(std::string_view text);
// A reference-list entry or a citation rather than a heading.
bool is_citation(std::string_view text);

// Pages where a heading is most likely missing, ascending, from 1 to last_page.
std::vector<uint32_t> suspect_pages(const std::vector<types::Section>& sections, uint32_t last_page);
// Whether some line of the page could be a heading not yet in the list.
bool has_heading_candidate(std::string_view page_text, const std::unordered_set<std::string>& label_norms);
// The trimmed heading when its words are printed as one to three lines of the page.
std::optional<std::string> ground(std::string_view heading, std::string_view page_text);
// Citations, sentences, and headings after the references other than appendices.
bool reject_recovered(std::string_view heading, uint32_t page, std::optional<uint32_t> references_page);

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Re-reads up to eight suspect pages with the vision model and returns the headings
// printed there that the list lacks. Reports "Double-checking section headings ({} of {})…"
// per page re-read. Each page is sent as `render` draws it larger, or as its own image when
// `render` is empty or fails.
std::vector<types::Section> recover(const llm::VlmConfig& cfg, const pdf::PageRender& render,
                                    const std::vector<types::Section>& sections,
                                    const std::vector<pdf::PageImage>& pages, analysis::Observer& observer,
                                    const Clock& now = std::chrono::steady_clock::now);
// Inserts each recovered section after every section of its own and earlier pages.
void merge(std::vector<types::Section>& sections, std::vector<types::Section> recovered);

}  // namespace vantorel::toc_vision
