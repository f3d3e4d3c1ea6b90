#include "native/title_scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "pdf/soft_hyphen.h"
#include "util/floats.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::structure {
namespace {

// Only lines this high up page 1 can hold the title.
constexpr float kTitleBand = 0.55f;
// Running heads are read from the top of pages 2 to 4.
constexpr float kHeadBand = 0.09f;
constexpr uint32_t kLastHeadPage = 4;
// A running-head line survives on page 1 below the band in type this much above the median.
constexpr float kHeadSurvivorRatio = 1.1f;
// Title-sized type lies within this fraction of the largest line height.
constexpr float kTitleSizeRatio = 0.9f;
// A title line further below the previous one than this many of its own heights ends the title.
constexpr float kTitleGapRatio = 1.6f;
constexpr size_t kMinTitleWords = 4;
constexpr size_t kMaxTitleWords = 40;
// Without a positive run width, runs further apart than this are separate words.
constexpr float kFallbackSpace = 0.002f;

float bottom(const pdf::TextRun& r) { return r.t + r.h; }

TextLine line_of(std::vector<const pdf::TextRun*> runs) {
  util::stable_sort_by_float(runs, [](const pdf::TextRun* r) { return r->l; });
  std::vector<float> widths;
  for (const auto* r : runs)
    if (r->w > 0) widths.push_back(r->w);
  const float space = widths.empty() ? kFallbackSpace : 0.5f * *util::upper_median(widths);

  std::string text;
  const pdf::TextRun* prev = nullptr;
  TextLine line;
  line.top = runs.front()->t;
  for (const auto* r : runs) {
    if (prev && r->l - (prev->l + prev->w) > space && !text.ends_with(' ')) text += ' ';
    text += r->text;
    line.top = util::fmin_nan(line.top, r->t);
    line.height = util::fmax_nan(line.height, r->h);
    prev = r;
  }
  line.text = util::collapse_ws(text);
  return line;
}

bool has_alphabetic(std::string_view text) {
  bool found = false;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) { found = found || util::is_alphabetic(c); });
  return found;
}

// Keys of two words or more from the tops of pages 2 to 4, in page-list order.
std::vector<std::string> running_head_keys(const pages::Runs& pages) {
  std::vector<std::string> keys;
  for (const auto& p : pages) {
    if (p.page < 2 || p.page > kLastHeadPage || !p.runs) continue;
    for (const auto& line : text_lines(*p.runs)) {
      if (!(line.top < kHeadBand)) continue;
      auto key = running_head_key(line.text);
      if (util::word_count(key) >= 2) keys.push_back(std::move(key));
    }
  }
  return keys;
}

std::vector<TextLine> candidates_of(const std::vector<pdf::TextRun>& runs) {
  std::vector<TextLine> out;
  for (auto& line : text_lines(runs))
    if (line.top < kTitleBand && line.height > 0 && util::word_count(line.text) >= 2 && has_alphabetic(line.text) &&
        !is_title_furniture(line.text))
      out.push_back(std::move(line));
  return out;
}

void drop_running_heads(std::vector<TextLine>& candidates, const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  std::vector<float> heights;
  for (const auto& c : candidates) heights.push_back(c.height);
  const float median = util::upper_median(heights).value_or(0.0f);
  std::erase_if(candidates, [&](const TextLine& c) {
    const bool survives = c.top >= kHeadBand && c.height > kHeadSurvivorRatio * median;
    return !survives && std::ranges::find(keys, running_head_key(c.text)) != keys.end();
  });
}

// The first block of title-sized lines, joined.
std::string first_block(const std::vector<TextLine>& candidates, float largest) {
  std::string out;
  const TextLine* taken = nullptr;
  for (const auto& c : candidates) {
    if (c.height < kTitleSizeRatio * largest) continue;
    if (taken && c.top - (taken->top + taken->height) > kTitleGapRatio * c.height) break;
    if (taken) out += ' ';
    out += util::trim(c.text);
    taken = &c;
  }
  return out;
}

}  // namespace

std::vector<TextLine> text_lines(const std::vector<pdf::TextRun>& runs) {
  std::vector<const pdf::TextRun*> kept;
  for (const auto& r : runs)
    if (!util::trim(r.text).empty()) kept.push_back(&r);
  util::stable_sort_by_float(kept, [](const pdf::TextRun* r) { return bottom(*r); });

  // Each run is compared only with the last run of the line opened last, so a line may drift.
  std::vector<std::vector<const pdf::TextRun*>> groups;
  for (const auto* r : kept) {
    if (!groups.empty()) {
      const auto* last = groups.back().back();
      if (std::fabs(bottom(*last) - bottom(*r)) <= 0.5f * util::fmax_nan(last->h, r->h)) {
        groups.back().push_back(r);
        continue;
      }
    }
    groups.push_back({r});
  }

  std::vector<TextLine> lines;
  lines.reserve(groups.size());
  for (auto& g : groups) lines.push_back(line_of(std::move(g)));
  util::stable_sort_by_float(lines, [](const TextLine& l) { return l.top; });
  return lines;
}

bool is_title_furniture(std::string_view text) {
  static constexpr std::array<std::string_view, 4> kStarts = {"page ", "http", "doi", "\u00a9"};
  static constexpr std::array<std::string_view, 24> kPhrases = {
      "doi.org",        "arxiv",         "biorxiv",          "medrxiv",
      "chemrxiv",       "researchsquare", "research square", "preprint",
      "not peer",       "peer-reviewed", "peer reviewed",    "license",
      "licence",        "copyright",     "all rights reserved", "creative commons",
      "cc-by",          "ssrn",          "electronic copy available", "@",
      "www.",           "supplementary", "running head",     "running title"};
  const std::string lower = util::to_lower(util::trim(text));
  return std::ranges::any_of(kStarts, [&](std::string_view s) { return lower.starts_with(s); }) ||
         std::ranges::any_of(kPhrases, [&](std::string_view p) { return lower.find(p) != std::string::npos; });
}

std::string running_head_key(std::string_view text) {
  static const util::Regex re(R"((?i)^\s*(?:running\s+head\s*:\s*)?(.*?)\s*\d{0,4}\s*$)");
  const auto m = re.search(text);
  if (!m) return "";
  return util::to_lower(util::collapse_ws(m->str(text, 1)));
}

std::string title_from_runs(const pages::Runs& pages) {
  const auto first = std::ranges::find_if(pages, [](const native::lines::PageRuns& p) { return p.page == 1; });
  if (first == pages.end() || !first->runs) return "";

  auto candidates = candidates_of(*first->runs);
  drop_running_heads(candidates, running_head_keys(pages));
  float largest = 0;
  for (const auto& c : candidates) largest = util::fmax_nan(largest, c.height);
  if (!(largest > 0)) return "";

  static const util::Regex banner(R"((?i)\s*--\s*manuscript draft\s*--\s*)");
  const std::string joined = banner.replace_all(first_block(candidates, largest), " ");
  std::string title = util::collapse_ws(soft_hyphen::heal_joined(joined));
  const size_t words = util::word_count(title);
  return words >= kMinTitleWords && words <= kMaxTitleWords ? title : "";
}

}  // namespace vantorel::structure
