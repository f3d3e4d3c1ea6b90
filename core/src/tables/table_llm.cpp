#include "tables/table_llm.h"

#include <fmt/format.h>

#include "article/article.h"
#include "util/debug_form.h"
#include "util/floats.h"
#include "util/numbers.h"

namespace vantorel::table_llm {
namespace {

constexpr size_t kFewestPhrases = 4;
constexpr size_t kMostPhrases = 420;

constexpr std::string_view kPromptHead =
    "Below are the lines of ONE table from a scientific manuscript, read from the PDF top to bottom. Each line lists "
    "its text pieces left to right; after each piece is where it starts and ends across the page (0 = left edge, "
    "1000 = right edge). Pieces standing one above another are in the same column.\n\n";

constexpr std::string_view kPromptTail =
    "\n\nDescribe the table's layout. Answer with JSON:\n"
    "{\"column_starts\": [...], \"header_lines\": H, \"continued\": [...], \"notes_from\": N}\n"
    "- column_starts: for each column, left to right, the position where its pieces start (the smallest start of the "
    "pieces in that column below the headings). The row labels on the left are the first column.\n"
    "- header_lines: how many lines at the top are column headings (0 if none).\n"
    "- continued: the numbers of the lines that continue the row above them instead of starting a new row \u2014 the "
    "rest of a label, heading or value that wraps onto the next line (a label \"Chronic pyelonephritis, "
    "interstitial\" whose next line is \"nephritis, and reflux nephropathy\"; values \"692 (498\u2013\" whose next "
    "line is \"841)\"; a heading \"Open arm,\" over \"n = 53\"). A line with a label of its own and its own values is "
    "a new row, even a short sub-row such as \"3a\". A footnote mark alone on a line (\"b\", \"*\") continues the row "
    "above. [] if none.\n"
    "- notes_from: the number of the first line that is a note under the table (abbreviations, footnotes, \"Data "
    "are n (%)\"); null if there are no notes.";

constexpr std::string_view kRejected = "{}\n\nYour previous answer was rejected: {}. Answer again.";
constexpr std::string_view kNotJson = "it was not in the JSON shape asked for";

Json to_json(const std::vector<Seg>& segs) {
  Json a = Json::array();
  for (const auto& s : segs) {
    Json o{{"text", s.text}};
    if (s.sup) o["sup"] = true;
    a.push_back(std::move(o));
  }
  return a;
}

Json to_json(const Cell& c) {
  Json o = Json::object();
  if (!c.segs.empty()) o["segs"] = to_json(c.segs);
  if (c.span != 1) o["span"] = c.span;
  if (c.indent != 0) o["indent"] = c.indent;
  return o;
}

bool considered(const article::ArticleDisplayItem& item) {
  return item.kind == "table" && item.number != 0 && !item.typeset && !item.absent && item.continued.empty();
}

int64_t per_mille(float x) { return util::saturating_cast<int64_t>(util::round_half_away(x * 1000.0f)); }

std::string piece(const Phrase& p) {
  std::string text = p.text();
  for (size_t at = 0; (at = text.find('\x02', at)) != std::string::npos;) text[at] = '-';
  return fmt::format("{} @{}-{}", util::debug_quoted(text), per_mille(p.x0), per_mille(p.x1));
}

// One attempt: the typeset table, or why the answer was rejected.
Result<TypesetTable> attempt(const llm::VlmConfig& cfg, const std::vector<Phrase>& phrases, const std::string& text) {
  const auto answer = llm::text_json(cfg, text);
  if (!answer) return fail(std::string(kNotJson));
  auto grid = parse(phrases, *answer);
  if (!grid) return fail(grid.error());
  if (auto problem = check(phrases, *grid)) return fail(*problem);
  return typeset(phrases, *grid);
}

std::optional<TypesetTable> ask(const llm::VlmConfig& cfg, const std::vector<Phrase>& phrases) {
  const std::string first = prompt(phrases);
  auto read = attempt(cfg, phrases, first);
  if (read) return std::move(*read);
  // One more try, told why; a second failure leaves the table unread.
  read = attempt(cfg, phrases, fmt::format(fmt::runtime(kRejected), first, read.error()));
  if (read) return std::move(*read);
  return std::nullopt;
}

std::span<const pdf::Box> shapes_on(const ArtworkBoxes& boxes, uint32_t page) {
  for (const auto& [p, shapes] : boxes)
    if (p == page) return shapes;
  return {};
}

}  // namespace

float page_aspect(const article::ArticleDisplayItem& item) {
  return item.w > 0 && item.h > 0 ? item.h * item.aspect / item.w : kLetterAspect;
}

Result<std::vector<Phrase>> sendable(const article::ArticleDisplayItem& item,
                                     const std::optional<std::vector<pdf::TextRun>>& runs,
                                     std::span<const pdf::Box> shapes) {
  if (!runs) return fail("no page words");
  if (item.rotate != 0) return fail("rotated");
  auto found = phrases(item, *runs, page_aspect(item));
  if (drawn_glyph(found, shapes)) return fail("a drawn glyph");
  if (std::ranges::any_of(found, [](const Phrase& p) { return p.text().find("\uFFFD") != std::string::npos; }))
    return fail("undecodable text");
  if (found.size() < kFewestPhrases || found.size() > kMostPhrases)
    return fail(fmt::format("{} phrases", found.size()));
  return found;
}

std::string prompt(const std::vector<Phrase>& phrases) {
  std::string lines;
  const auto groups = lines_of(phrases);
  for (size_t n = 0; n < groups.size(); ++n) {
    if (n > 0) lines += '\n';
    lines += fmt::format("L{}:", n + 1);
    for (size_t k = 0; k < groups[n].size(); ++k) lines += (k == 0 ? " " : "  ") + piece(phrases[groups[n][k]]);
  }
  std::string out(kPromptHead);
  out += lines;
  out += kPromptTail;
  return out;
}

void apply(const llm::VlmConfig& cfg, std::vector<article::ArticleDisplayItem>& items, const PageWordRuns& words,
           const pages::Runs& runs, const ArtworkBoxes& boxes, analysis::Observer& observer) {
  for (auto& item : items) {
    if (!considered(item)) continue;
    const auto found = sendable(item, words(runs, item.page), shapes_on(boxes, item.page));
    auto reading = found ? ask(cfg, *found) : std::nullopt;
    observer.table(item.number, reading ? &*reading : nullptr);
    item.typeset = std::move(reading);
  }
}

Json to_json(const TypesetTable& table) {
  Json rows = Json::array();
  for (const auto& row : table.rows) {
    Json r = Json::array();
    for (const auto& c : row) r.push_back(to_json(c));
    rows.push_back(std::move(r));
  }
  Json o{{"columns", table.columns}, {"headerRows", table.header_rows}, {"rows", std::move(rows)}};
  if (!table.notes.empty()) {
    Json notes = Json::array();
    for (const auto& n : table.notes) notes.push_back(to_json(n));
    o["notes"] = std::move(notes);
  }
  return o;
}

}  // namespace vantorel::table_llm
