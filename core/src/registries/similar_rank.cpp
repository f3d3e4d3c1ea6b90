#include "registries/similar_rank.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "registries/names.h"
#include "util/unicode.h"

namespace vantorel::similar {
namespace {

constexpr size_t kShortestTerm = 3;  // bytes
constexpr size_t kListedAuthors = 3;
constexpr float kSelf = 0.9f;

bool stop_word(std::string_view word) {
  static const std::unordered_set<std::string_view> words = {
      "the",     "and",     "for",     "with",       "from",       "that",        "this",      "were",       "was",
      "are",     "between", "among",   "into",       "their",      "these",       "those",     "than",       "which",
      "using",   "used",    "use",     "after",      "before",     "during",      "within",    "without",    "study",
      "studies", "results", "methods", "background", "conclusion", "conclusions", "objective", "objectives", "our",
      "has",     "have",    "had",     "not",        "but",        "also",        "may",       "can",        "both",
      "each",    "all",     "more",    "most",       "less",       "over",        "under",     "per",        "its",
      "they",    "there",   "such",    "however",    "here"};
  return words.contains(word);
}

bool all_digits(std::string_view word) {
  return std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; });
}

float norm(const Terms& t) {
  float squares = 0;
  for (const auto& [word, count] : t) squares += count * count;
  return std::sqrt(squares);
}

float cosine(const Terms& a, const Terms& b) {
  float n = norm(a) * norm(b);
  if (n == 0) return 0;
  float dot = 0;
  for (const auto& [word, count] : a)
    if (auto it = b.find(word); it != b.end()) dot += count * it->second;
  return dot / n;
}

// A kept work with what it is compared by.
struct Entry {
  Publication work;
  std::string key;    // the lower-cased DOI, else the normalised title
  std::string title;  // normalised
};

std::string key_of(const Publication& p, const std::string& normalised_title) {
  return p.doi ? util::to_lower(*p.doi) : normalised_title;
}

void join_into(Entry& kept, Publication&& p) {
  auto& f = kept.work;
  for (auto s : p.sources)
    if (std::ranges::find(f.sources, s) == f.sources.end()) f.sources.push_back(s);
  if (p.abstract_text.size() > f.abstract_text.size()) f.abstract_text = std::move(p.abstract_text);
  if (!f.doi && p.doi) {
    f.doi = std::move(p.doi);
    kept.key = key_of(f, kept.title);
  }
}

}  // namespace

std::string clip(std::string_view text) {
  auto collapsed = util::collapse_ws(text);
  if (util::char_count(collapsed) <= kClipChars) return collapsed;
  return std::string(util::first_chars(collapsed, kClipChars)) + "\u2026";
}

Terms terms(std::string_view text) {
  Terms out;
  const auto normalised = openalex::normalize_name(text);
  for (auto word : util::split_any(normalised, " ")) {
    if (word.size() < kShortestTerm || stop_word(word) || all_digits(word)) continue;
    out[std::string(word)] += 1;
  }
  return out;
}

float similarity(std::string_view a, std::string_view b) { return cosine(terms(a), terms(b)); }

Publication publication(Source source, std::string title, std::vector<std::string> authors,
                        std::string_view abstract_text) {
  Publication p;
  p.title = std::move(title);
  p.et_al = authors.size() > kListedAuthors;
  if (p.et_al) authors.resize(kListedAuthors);
  p.authors = std::move(authors);
  p.abstract_text = clip(abstract_text);
  p.sources = {source};
  return p;
}

std::vector<Publication> merge(std::string_view title, std::string_view abstract_text,
                               std::vector<std::vector<Publication>> lists) {
  const Terms own = terms(title);
  std::vector<Entry> kept;
  for (auto& list : lists)
    for (auto& p : list) {
      if (util::trim(p.title).empty() || cosine(own, terms(p.title)) > kSelf) continue;
      auto normalised = openalex::normalize_name(p.title);
      auto key = key_of(p, normalised);
      auto same = std::ranges::find_if(kept, [&](const Entry& e) { return e.key == key || e.title == normalised; });
      if (same != kept.end())
        join_into(*same, std::move(p));
      else
        kept.push_back(Entry{std::move(p), std::move(key), std::move(normalised)});
    }
  const Terms manuscript = terms(std::string(title) + " " + std::string(abstract_text));
  std::vector<Publication> out;
  for (auto& e : kept) {
    e.work.similarity = cosine(manuscript, terms(e.work.title + " " + e.work.abstract_text));
    if (e.work.similarity > 0) out.push_back(std::move(e.work));
  }
  std::ranges::stable_sort(out, std::greater<>{}, &Publication::similarity);
  if (out.size() > kMostPublications) out.resize(kMostPublications);
  return out;
}

}  // namespace vantorel::similar
