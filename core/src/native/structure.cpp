// The readers run in a fixed order: the first reference entry bounds the headings, the
// body text and the displays; the extraction's abstract place trims the title-page heads;
// the title keys the bibliography.
#include "native/structure.h"

#include <algorithm>
#include <cstdint>

#include "authors/em_cover.h"
#include "native/bib.h"
#include "native/bibliography/bibliography.h"
#include "native/byline/mod.h"
#include "native/citations.h"
#include "native/displays/displays.h"
#include "native/headings/find.h"
#include "native/headings/headings.h"
#include "native/text/body_text.h"
#include "native/title_scan.h"
#include "native/trace.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::native::structure {
namespace {

// Fewer words than this over all page texts is no readable text layer.
constexpr size_t kTextLayerWords = 200;

bool has_text_layer(const pages::Texts& texts) {
  size_t words = 0;
  for (const auto& t : texts) {
    words += util::word_count(t.text);
    if (words >= kTextLayerWords) return true;
  }
  return false;
}

std::vector<bibliography::LinePlace> entry_line_places(const std::vector<bibliography::Entry>& entries) {
  std::vector<bibliography::LinePlace> places;
  for (const auto& e : entries) places.insert(places.end(), e.line_places.begin(), e.line_places.end());
  return places;
}

// A cover sheet's title of two words or more wins over the largest type on page 1.
std::string title_of(const pages::Texts& texts, const pages::Runs& runs, const vantorel::structure::LineSizes& sizes,
                     CoverReader read_cover) {
  for (const auto& t : texts) {
    if (t.page != 1) continue;
    if (auto cover = read_cover(t.text); cover && util::word_count(cover->title) >= 2) {
      trace::fire("title.em-cover");
      return cover->title;
    }
    break;
  }
  return vantorel::structure::title_from_runs(runs, sizes);
}

}  // namespace

vantorel::structure::StructureInput read_with(const pages::Texts& texts, const pages::Runs& runs,
                                              const pdf::HeadingSignals* signals,
                                              std::optional<std::string_view> abstract_override,
                                              CoverReader cover) {
  vantorel::structure::StructureInput input;

  const auto entries = bibliography::from_pages(runs);
  std::optional<citations::ListStart> list_start;
  if (!entries.empty()) list_start = citations::ListStart::from_entries(runs, entries.front().page, entries);
  const auto ref_start = headings::reference_start_of(entries);
  std::optional<displays::ReferenceStart> display_bound;
  if (ref_start) display_bound = displays::ReferenceStart{ref_start->page, ref_start->y, ref_start->x};

  const auto art_pages = signals ? pdf::artwork_pages(signals->artwork) : std::vector<uint32_t>{};
  static const pdf::HeadingSignals kNoSignals;
  static const headings::LineFonts kNoFonts;
  auto detected = headings::find(runs, ref_start, signals ? *signals : kNoSignals);

  auto extraction =
      text::extract_with(runs, texts, detected, ref_start, entry_line_places(entries), art_pages, abstract_override);
  std::optional<headings::AbstractStart> abstract_start;
  if (extraction.abstract_at) abstract_start = headings::AbstractStart{extraction.abstract_at->page, extraction.abstract_at->top};
  input.headings = headings::without_title_page_heads(std::move(detected), abstract_start);

  input.title = title_of(texts, runs, signals ? signals->line_fonts : kNoFonts, cover);

  const auto markers =
      citations::markers(runs, texts, list_start, util::count_u32(entries.size()), extraction.body_start);
  auto& bibliography = input.parsed.bibliography;
  bibliography = bib::Bibliography::from_native(entries, markers, input.title);
  bibliography.list_start = list_start;
  bibliography.abstract_at = extraction.abstract_at;
  bibliography.body_start = extraction.body_start;

  input.captions = displays::caption_numbers(runs, displays::appendix_start(runs, display_bound));
  input.parsed.display_mentions = displays::mentions(runs, display_bound);
  input.parsed.byline = byline::read(texts, runs);
  if (!entries.empty()) input.parsed.references_page = entries.front().page;

  input.text_layer = has_text_layer(texts);
  input.abstract_words = util::count_u32(util::word_count(extraction.abstract_text));
  input.body_words = util::count_u32(util::word_count(extraction.body));

  input.supplementary = displays::supplementary_captions(runs);

  input.abstract_text = std::move(extraction.abstract_text);
  input.body = std::move(extraction.body);
  input.display_lines = std::move(extraction.display_lines);
  input.number_heavy_lines = std::move(extraction.number_heavy_lines);
  if (signals) input.artwork = signals->artwork;
  input.source = "native";
  input.abstract_override = abstract_override.has_value();
  return input;
}

}  // namespace vantorel::native::structure
