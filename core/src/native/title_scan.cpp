#include "native/title_scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>

#include "native/text/text.h"
#include "native/trace.h"
#include "pdf/soft_hyphen.h"
#include "util/floats.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::structure {
namespace {

// A run under this share of its neighbour's height is set in other type.
constexpr float kOtherType = 0.5f;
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
// A line font's key this long or longer names the size of a line whose key holds it (or
// that it holds): a line may join runs the PDF sets as two lines, or the reverse.
constexpr size_t kMinSizeKey = 6;
// Type sizes this close (points) are the same size.
constexpr float kSameSize = 0.5f;
// A block with this share of its words in a dated head or foot line of every page 2 to 4
// names the journal, not the article.
constexpr float kJournalShare = 0.6f;
constexpr size_t kMinJournalPages = 2;

float bottom(const pdf::TextRun& r) { return r.t + r.h; }

// A run under half the height of the line's runs, an em or more beside the line, is other
// type set beside it (a sidebar by the title): it opens a line of its own. Superscripts,
// subscripts and stops stay.
bool set_beside(const std::vector<const pdf::TextRun*>& line, const pdf::TextRun& r) {
  float left = line.front()->l, right = left, high = r.h;
  for (const auto* x : line) {
    left = util::fmin_nan(left, x->l);
    right = util::fmax_nan(right, x->l + x->w);
    high = util::fmax_nan(high, x->h);
  }
  const float low = util::fmin_nan(r.h, line.back()->h);
  const float gap = util::fmax_nan(left - (r.l + r.w), r.l - right);
  return low > 0 && low < kOtherType * high && gap > high;
}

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
    if (line.top < kTitleBand && line.height > 0 && has_alphabetic(line.text) &&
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

// Each candidate's type size as the PDF gives it for its line, where one line font names
// it. The shorter key must hold half the longer one's letters.
std::vector<std::optional<float>> sizes_of(const std::vector<TextLine>& candidates, const LineSizes& sizes) {
  std::vector<std::pair<std::string, float>> fonts;
  for (const auto& [page, font] : sizes)
    if (page == 1 && font.size > 0) fonts.emplace_back(native::text::alnum_key(font.text), font.size);
  std::vector<std::optional<float>> out;
  for (const auto& c : candidates) {
    const std::string key = native::text::alnum_key(c.text);
    std::optional<float> size;
    for (const auto& [font_key, font_size] : fonts) {
      const auto& [shorter, longer] = font_key.size() < key.size() ? std::tie(font_key, key) : std::tie(key, font_key);
      if (shorter.size() >= kMinSizeKey && 2 * shorter.size() >= longer.size() &&
          longer.find(shorter) != std::string::npos)
        size = util::fmax_nan(size.value_or(0.0f), font_size);
    }
    out.push_back(size);
  }
  return out;
}

bool one_word(const TextLine& line) { return util::word_count(line.text) < 2; }

// The first block of title-sized lines: indices into `candidates`. The tallest line of two
// words or more sets the size; a line is title-sized when set in its type size where the PDF
// names both sizes (a line without ascenders or descenders is then not lost), else when it
// is nearly as tall. A one-word line only continues a block.
std::vector<size_t> first_block(const std::vector<TextLine>& candidates, const std::vector<std::optional<float>>& sizes) {
  std::optional<size_t> tallest;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (!one_word(candidates[i]) && (!tallest || candidates[i].height > candidates[*tallest].height)) tallest = i;
  std::vector<size_t> block;
  if (!tallest) return block;
  const float largest = candidates[*tallest].height;
  const std::optional<float> size = sizes[*tallest];
  for (size_t i = 0; i < candidates.size(); ++i) {
    const auto& c = candidates[i];
    const bool sized = size && sizes[i] ? std::fabs(*sizes[i] - *size) <= kSameSize : c.height >= kTitleSizeRatio * largest;
    if (!sized || (block.empty() && one_word(c))) continue;
    if (!block.empty()) {
      const auto& taken = candidates[block.back()];
      if (c.top - (taken.top + taken.height) > kTitleGapRatio * c.height) break;
    }
    block.push_back(i);
  }
  return block;
}

std::string joined_title(const std::vector<TextLine>& candidates, const std::vector<size_t>& block) {
  std::string out;
  for (const size_t i : block) {
    if (!out.empty()) out += ' ';
    out += util::trim(candidates[i].text);
  }
  static const util::Regex banner(R"((?i)\s*--\s*manuscript draft\s*--\s*)");
  std::string title = util::collapse_ws(soft_hyphen::heal_joined(banner.replace_all(out, " ")));
  const size_t words = util::word_count(title);
  return words >= kMinTitleWords && words <= kMaxTitleWords ? title : "";
}

using WordSet = std::set<std::string>;

WordSet word_set(std::string_view text) {
  WordSet out;
  for (const auto w : util::words(text))
    if (auto key = native::text::alnum_key(w); !key.empty()) out.insert(std::move(key));
  return out;
}

// Per page 2 to 4, the words of each head or foot line that carries a year: where a
// journal prints its name with the volume.
std::vector<std::vector<WordSet>> dated_margins(const pages::Runs& pages) {
  static const util::Regex year(R"(\b(?:19|20)\d\d\b)");
  std::vector<std::vector<WordSet>> out;
  for (const auto& p : pages) {
    if (p.page < 2 || p.page > kLastHeadPage || !p.runs) continue;
    auto& page = out.emplace_back();
    for (const auto& line : text_lines(*p.runs))
      if ((line.top < kHeadBand || line.top + line.height > 1 - kHeadBand) && year.search(line.text))
        page.push_back(word_set(line.text));
  }
  return out;
}

bool names_the_journal(const WordSet& block, const std::vector<std::vector<WordSet>>& margins) {
  if (block.empty() || margins.size() < kMinJournalPages) return false;
  return std::ranges::all_of(margins, [&](const std::vector<WordSet>& page) {
    return std::ranges::any_of(page, [&](const WordSet& line) {
      const auto held = std::ranges::count_if(block, [&](const std::string& w) { return line.contains(w); });
      return static_cast<float>(held) >= kJournalShare * static_cast<float>(block.size());
    });
  });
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
      if (std::fabs(bottom(*last) - bottom(*r)) <= 0.5f * util::fmax_nan(last->h, r->h) && !set_beside(groups.back(), *r)) {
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

bool is_article_type(std::string_view text) {
  static const util::Regex re(
      R"((?i)^\s*(?:(?:original|research|review|short|brief|mini|systematic|case|rapid|open|access)[\s-]*)*)"
      R"((?:article|paper|review|report|communication|letter|editorial)(?:[\s-]+(?:open|access))*\s*$)");
  return re.test(text);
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
  return is_article_type(text) || std::ranges::any_of(kStarts, [&](std::string_view s) { return lower.starts_with(s); }) ||
         std::ranges::any_of(kPhrases, [&](std::string_view p) { return lower.find(p) != std::string::npos; });
}

std::string running_head_key(std::string_view text) {
  static const util::Regex re(R"((?i)^\s*(?:running\s+head\s*:\s*)?(.*?)\s*\d{0,4}\s*$)");
  const auto m = re.search(text);
  if (!m) return "";
  return util::to_lower(util::collapse_ws(m->str(text, 1)));
}

std::string title_from_runs(const pages::Runs& pages, const LineSizes& sizes) {
  const auto first = std::ranges::find_if(pages, [](const native::lines::PageRuns& p) { return p.page == 1; });
  if (first == pages.end() || !first->runs) return "";

  auto candidates = candidates_of(*first->runs);
  drop_running_heads(candidates, running_head_keys(pages));
  const auto measured = sizes_of(candidates, sizes);
  const auto block = first_block(candidates, measured);
  std::string title = joined_title(candidates, block);

  // A journal name set larger than the title gives way to the next block, if that is credible.
  std::string block_text;
  for (const size_t i : block) block_text += candidates[i].text + ' ';
  if (!names_the_journal(word_set(block_text), dated_margins(pages))) return title;
  std::vector<TextLine> rest;
  std::vector<std::optional<float>> rest_sizes;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (std::ranges::find(block, i) == block.end()) {
      rest.push_back(candidates[i]);
      rest_sizes.push_back(measured[i]);
    }
  std::string next = joined_title(rest, first_block(rest, rest_sizes));
  if (next.empty()) return title;
  native::trace::fire("title.journal-name");
  return next;
}

}  // namespace vantorel::structure
