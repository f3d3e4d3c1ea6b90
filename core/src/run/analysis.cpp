// The stage driver: the text path reads the manuscript from its text layer stage by stage,
// the vision path has the vision model read every page. Each stage reports as it ends.
#include "run/analysis.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "article/article_citations.h"
#include "authors/author_llm.h"
#include "authors/authors.h"
#include "authors/orcid_ids.h"
#include "crosscheck/display_usage.h"
#include "crosscheck/invariants.h"
#include "models/keywords_llm.h"
#include "models/title_llm.h"
#include "native/article/article.h"
#include "native/headings/headings.h"
#include "native/lines/columns.h"
#include "native/lines/lines.h"
#include "native/structure.h"
#include "numbers/numbers.h"
#include "numbers/numbers_abstract.h"
#include "numbers/numbers_match.h"
#include "pdf/intake.h"
#include "pdf/signals.h"
#include "pdf/soft_hyphen.h"
#include "run/analysis_steps.h"
#include "run/audit.h"
#include "run/tiles.h"
#include "structure/structure.h"
#include "structure/toc_levels.h"
#include "structure/toc_vision.h"
#include "tables/table_locate.h"
#include "tables/table_read.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::analysis {
namespace {

// Rendered at this scale for the vision reading of a near-empty first page.
constexpr float kCoverScale = 3.0f;

// What every stage of one run reads.
struct Context {
  pdf::PageRender render;  // the run's document drawn at another scale
  const pdf::Readings& read;
  const std::vector<pdf::PageImage>& pages;  // as read: texts, runs and image sizes
  const RunPages& rendered;
  uint16_t pages_read;
  uint16_t pages_total;
  const llm::VlmConfig& cfg;
  RunOptions options;
  Observer& observer;
  const Readers& readers;
  pages::Texts texts;
  pages::Runs runs;
  const pdf::HeadingSignals& signals;
  std::vector<uint16_t> pages_unread;
};

// The pages among the first `pages_read` that are missing from the rendered pages.
std::vector<uint16_t> unread_pages(const std::vector<pdf::PageImage>& pages, uint16_t pages_read) {
  std::vector<bool> seen(pages_read + 1u, false);
  for (const auto& p : pages)
    if (p.page <= pages_read) seen[p.page] = true;
  std::vector<uint16_t> out;
  for (uint32_t page = 1; page <= pages_read; ++page)
    if (!seen[page]) out.push_back(static_cast<uint16_t>(page));
  return out;
}

payload::CountsPayload counts_payload(const Context& c, std::string title, const structure::Counts& counts,
                                      bool authors_pending, std::string abstract_text, std::string body_text,
                                      tiles::TileMap tiles) {
  auto p = payload::CountsPayload::build(std::move(title), counts, authors_pending, c.pages_read, c.pages_total,
                                         std::move(abstract_text), std::move(body_text), std::move(tiles));
  p.pages_unread = c.pages_unread;
  return p;
}

[[nodiscard]] Result<RunOutcome> vision_path(const Context& c) {
  c.observer.status("No readable text layer — using the vision model…");
  auto map = c.readers.page_map(c.rendered.images(), c.cfg, c.observer);
  if (!map) return fail(map.error());

  auto counts = payload::CountsPayload::with_keywords(
      counts_payload(c, map->title, map->counts, false, map->abstract, map->body, {}),
      std::nullopt, false);
  c.observer.counts(counts);

  crosscheck::CrossCheck record;
  std::tie(record.figures, record.tables) = crosscheck::display_from_text(pages::whole_text(c.texts), {}, {});
  record.invariants = invariants::check(record, c.texts, std::nullopt);
  c.observer.crosscheck(record);

  return RunOutcome{std::move(map->title), std::move(map->headings), std::move(counts), std::move(record),
                    engine::stamp(c.cfg.model, "vision"), {}, std::nullopt};
}

// The reading-order text of every page: its lines with columns assigned, one per line.
std::vector<std::pair<uint32_t, std::string>> reading_order_texts(const pages::Runs& runs) {
  std::vector<std::pair<uint32_t, std::string>> out;
  out.reserve(runs.size());
  for (const auto& r : runs) {
    auto lines = native::lines::lines_of_page(r.page, *r.runs);
    native::lines::assign_columns(lines);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += '\n';
      text += lines[i].text;
    }
    out.emplace_back(r.page, std::move(text));
  }
  return out;
}

pages::Texts views_of(const std::vector<std::pair<uint32_t, std::string>>& texts) {
  pages::Texts out;
  out.reserve(texts.size());
  for (const auto& [page, text] : texts) out.push_back(pages::Text{page, text});
  return out;
}

class TextPath {
 public:
  TextPath(const Context& c, structure::StructureInput input) : c_(c), input_(std::move(input)) {}

  RunOutcome run() {
    using Stage = void (TextPath::*)();
    for (Stage stage : {&TextPath::structure_stage, &TextPath::abstract_stage, &TextPath::reading_view,
                        &TextPath::authors_stage, &TextPath::title_stage, &TextPath::keywords_stage,
                        &TextPath::section_events, &TextPath::outline_stage, &TextPath::provenance,
                        &TextPath::tables_stage, &TextPath::numbers_stage}) {
      if (c_.rendered.dropped && c_.rendered.dropped()) break;
      (this->*stage)();
    }
    return RunOutcome{std::move(doc_.title),     std::move(doc_.sections), std::move(last_counts_),
                      std::move(doc_.crosscheck), std::move(stamp_),      std::move(ledger_),
                      std::move(article_)};
  }

 private:
  void send_counts(bool authors_pending) { c_.observer.counts(counts(authors_pending)); }

  payload::CountsPayload counts(bool authors_pending) const {
    return counts_payload(c_, doc_.title, doc_.counts, authors_pending, doc_.abstract_text, doc_.body,
                          tiles::states(doc_));
  }

  void structure_stage() {
    doc_ = structure::build_from(input_, c_.texts, c_.runs);
    c_.observer.crosscheck(doc_.crosscheck);
    send_counts(true);
  }

  void abstract_stage() {
    c_.observer.status("Checking the abstract…");
    auto checked = c_.readers.abstract_check(c_.cfg, c_.runs, doc_.abstract_text);
    // The model's abstract replaces the rules one only when the two disagree.
    if (checked && checked->grounded && !checked->check.agreed) {
      input_ = native::structure::read_with(c_.texts, c_.runs, &c_.signals, *checked->grounded);
      doc_ = structure::build_from(input_, c_.texts, c_.runs);
    }
    doc_.crosscheck.abstract_check = checked ? std::optional(checked->check) : std::nullopt;
    send_counts(true);
  }

  void reading_view() {
    article_ = native::article::build_inner(input_, c_.texts, c_.runs);
    set_crop_aspects(article_, c_.pages);
    article_.citations = article_citations::locate(article_, input_.parsed,
                                                   reference_numbers(doc_.crosscheck.references), c_.runs);
    c_.observer.article(article_);
  }

  void authors_stage() {
    c_.observer.stage("authors");
    c_.observer.status("Reading the authors from the title page…");
    const auto ordered = reading_order_texts(c_.runs);
    const std::string title_text = author_llm::title_text(doc_.title, c_.runs);
    auto [card, affiliation_check] =
        author_llm::apply_checked(c_.cfg, views_of(ordered), doc_.crosscheck.authors,
                                  input_.parsed.byline.keyed_affiliations, title_text);

    const std::string_view first_text = c_.texts.empty() ? std::string_view() : c_.texts.front().text;
    if (auto cover = em_cover::parse(first_text)) card = em_cover::reconcile(std::move(card), *cover);

    if (reads_cover_page(c_.pages, card)) {
      c_.observer.status("Reading the cover page…");
      if (auto reading = read_cover_page()) {
        if (!reading->card.authors.empty()) {
          card = std::move(reading->card);
          affiliation_check.reset();
        }
        if (util::trim(doc_.title).empty() && !util::trim(reading->title).empty()) doc_.title = reading->title;
      }
    }

    authors::one_affiliation_for_all(card);

    const auto candidates = orcid_candidates(c_.texts, c_.runs, c_.read.orcid_links);
    if (!candidates.empty() && !card.authors.empty()) {
      c_.observer.status("Reading the authors' ORCID iDs…");
      orcid_ids::apply(c_.cfg, card, candidates);
    }

    doc_.counts.authors = util::count_u32(card.authors.size());
    doc_.crosscheck.authors = std::move(card);
    doc_.crosscheck.affiliations_check = affiliation_check;
    c_.observer.crosscheck(doc_.crosscheck);
    send_counts(false);
  }

  std::optional<em_cover::Reading> read_cover_page() const {
    const auto& images = c_.rendered.images();
    if (images.empty()) return std::nullopt;
    const auto& first = images.front();
    auto rendered = c_.render(first.page, kCoverScale);
    return c_.readers.cover_page(c_.cfg, rendered ? *rendered : first.png);
  }

  void title_stage() {
    c_.observer.status("Reading the title…");
    doc_.title = title_llm::read(c_.cfg, c_.runs, doc_.title);
    send_counts(false);
  }

  void keywords_stage() {
    const bool label_found = keywords_llm::find(c_.texts).has_value();
    if (label_found) c_.observer.status("Reading the keywords…");
    auto keywords = keywords_llm::apply(c_.cfg, c_.texts, c_.runs);
    if (keywords && !keywords->empty())
      if (const auto* runs = pages::runs_on(c_.runs, keywords->front().page)) keywords_llm::place(*keywords, *runs);
    last_counts_ = payload::CountsPayload::with_keywords(counts(false), std::move(keywords), label_found);
    c_.observer.counts(last_counts_);
  }

  // A finalized copy goes out heading by heading; the structure's own list is finalized later.
  void section_events() {
    auto copy = doc_.sections;
    structure::finalize(copy, c_.texts, doc_.title);
    for (const auto& s : copy) c_.observer.section(s);
  }

  void outline_stage() {
    if (!c_.options.outline) return;
    c_.observer.stage("sections");
    c_.observer.status("Outlining the section hierarchy…");
    auto& sections = doc_.sections;
    toc_levels::apply_outline(sections, c_.signals.outline, c_.texts);

    const native::headings::FigureLabels labels(c_.runs, pdf::artwork_pages(c_.signals.artwork));
    auto is_label = [&](uint32_t page, std::string_view text) { return labels.is_label_text(c_.runs, page, text); };

    auto recovered = toc_vision::recover(c_.cfg, c_.render, sections, c_.rendered.images(), c_.observer);
    std::erase_if(recovered, [&](const types::Section& s) { return is_label(s.page, s.label); });
    if (!recovered.empty()) {
      c_.observer.status(fmt::format("Recovered {} missed heading(s) from the page images…", recovered.size()));
      toc_vision::merge(sections, std::move(recovered));
    }

    std::vector<std::string> bold;
    for (const auto& [page, text] : c_.signals.bold_lines)
      if (!is_label(page, text)) bold.push_back(text);

    // Only headings the model added are dropped as label text; those read before stay.
    std::set<std::pair<uint32_t, std::string>> before;
    for (const auto& s : sections) before.emplace(s.page, s.label);
    toc_levels::assign(c_.cfg, sections, c_.texts, doc_.body, bold);
    std::erase_if(sections, [&](const types::Section& s) {
      return !before.contains({s.page, s.label}) && is_label(s.page, s.label);
    });
  }

  void provenance() {
    structure::finalize(doc_.sections, c_.texts, doc_.title);
    stamp_ = engine::stamp(c_.cfg.model, input_.source);
    ledger_ = audit::report_from(input_, c_.texts, c_.runs);
    c_.observer.provenance(stamp_, ledger_);
    c_.observer.sections(doc_.sections);
  }

  void tables_stage() {
    if (!c_.options.tables || !has_numbered_table(article_)) return;
    c_.observer.stage("tables");
    table_llm::ArtworkBoxes boxes;
    for (const auto& [page, art] : c_.signals.artwork) boxes.emplace_back(page, art.marks);
    std::vector<std::string> texts;
    for (const auto& t : c_.texts) texts.emplace_back(t.text);
    const auto words = page_word_runs(c_.read.words, soft_hyphen::Lexicon::from_texts(texts));

    auto& items = article_.display_items;
    if (c_.options.locate_tables) {
      c_.observer.status("Finding the tables on their pages…");
      table_locate::apply(c_.cfg, items, c_.render, words, c_.runs, c_.observer);
    }
    c_.observer.status("Typesetting the tables…");
    if (c_.options.read_tables) table_read::apply(c_.cfg, items, c_.render, words, c_.runs, c_.observer);
    table_llm::apply(c_.cfg, items, words, c_.runs, boxes, c_.observer);
  }

  // No stage is announced: the front end goes on showing the last one.
  void numbers_stage() {
    const std::string whole = pages::whole_text(c_.texts);
    auto& record = doc_.crosscheck;
    auto [findings, checked] = numbers::check_counted(article_, whole);
    record.numbers = std::move(findings);
    record.numbers_checked = checked;
    c_.observer.crosscheck(record);

    const auto candidates = numbers_match::candidates(article_, whole);
    if (!candidates.empty()) {
      c_.observer.status("Checking the numbers…");
      auto judged = numbers_match::judge(c_.cfg, candidates);
      record.numbers.insert(record.numbers.end(), std::make_move_iterator(judged.begin()),
                            std::make_move_iterator(judged.end()));
      record.numbers_checked->counts = util::count_u32(candidates.size());
      c_.observer.crosscheck(record);
    }

    const auto [asks, examined] = numbers_abstract::asks(article_, whole);
    record.numbers_checked->abstract_results = examined;
    if (!asks.empty()) {
      c_.observer.status("Checking the abstract against the results…");
      append_new_findings(record.numbers, numbers_abstract::judge(c_.cfg, asks));
    }
    c_.observer.crosscheck(record);
  }

  const Context& c_;
  structure::StructureInput input_;
  structure::DocStructure doc_;
  article::Article article_;
  payload::CountsPayload last_counts_;
  engine::Stamp stamp_;
  std::vector<std::string> ledger_;
};

}  // namespace

Result<RunOutcome> run(pdf::OpenDocument* doc, const RunPages& pages, uint16_t pages_read, uint16_t pages_total,
                       const llm::VlmConfig& cfg, RunOptions options, Observer& observer, const Readers& readers) {
  const native::lines::PageLinesMemo memo;
  const pdf::Readings read = doc ? doc->readings(kOrcidPages, pages_read) : pdf::Readings{};
  auto render = [doc](uint32_t page, float scale) -> Result<pdf::Bytes> {
    if (!doc) return fail("the document could not be opened");
    return doc->render_page(page, scale);
  };
  Context c{render,
            read,
            pages.read,
            pages,
            pages_read,
            pages_total,
            cfg,
            options,
            observer,
            readers,
            pages::texts_of(pages.read),
            pages::runs_of(pages.read),
            read.signals,
            unread_pages(pages.read, pages_read)};
  observer.stage("structure");
  observer.status("Reading the manuscript structure…");
  auto input = native::structure::read_with(c.texts, c.runs, &c.signals, std::nullopt);
  if (!input.text_layer) return vision_path(c);
  return TextPath(c, std::move(input)).run();
}

Result<RunOutcome> run(pdf::OpenDocument* doc, const std::vector<pdf::PageImage>& pages, uint16_t pages_read,
                       uint16_t pages_total, const llm::VlmConfig& cfg, RunOptions options, Observer& observer,
                       const Readers& readers) {
  const RunPages rendered{pages, [&]() -> const std::vector<pdf::PageImage>& { return pages; }, {}};
  return run(doc, rendered, pages_read, pages_total, cfg, options, observer, readers);
}

Result<RunOutcome> run(pdf::ByteView pdf, const std::vector<pdf::PageImage>& pages, uint16_t pages_read,
                       uint16_t pages_total, const llm::VlmConfig& cfg, RunOptions options, Observer& observer,
                       const Readers& readers) {
  auto doc = pdf::OpenDocument::open(pdf::Bytes(pdf.begin(), pdf.end()));
  return run(doc ? &*doc : nullptr, pages, pages_read, pages_total, cfg, options, observer, readers);
}

}  // namespace vantorel::analysis
