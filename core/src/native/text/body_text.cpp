// Body-text extraction: the page lines and their measures, the abstract (scanned, given,
// or read from a side column), where the body starts and where it stops; the line pass
// then decides line by line what joins the body.
#include "native/text/body_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <set>

#include "native/abstract_scan.h"
#include "native/displays/displays.h"
#include "native/furniture.h"
#include "native/headings/headings.h"
#include "native/lines/columns.h"
#include "native/measures.h"
#include "native/text/body_abstract.h"
#include "native/text/line_pass.h"
#include "native/text/text.h"
#include "pdf/soft_hyphen.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::text {
namespace {

using lines::Line;
using Pages = std::vector<std::vector<Line>>;

bool body_intro(std::string_view t) {
  static const util::Regex re(R"((?i)^\s*(?:\d+\.?\s*|[IVX]{1,5}\.\s+)?(?:introduction|background)\b)");
  return re.test(t);
}

bool box_head(std::string_view t) {
  static const util::Regex re(
      R"((?i)^\s*(?:what (?:is|was) already known|what this (?:study|paper|article) adds|key (?:messages?|points)|summary box|highlights|research in context|strengths and limitations of this study|article summary|significance statement|evidence before this study|added value of this study|implications of all the available evidence|advancing practice|what does this (?:study|paper|article) add|clinical relevance|patient summary|citation:|(?:academic )?editor:|copyright:|©\s*\d{4}|[^\p{L}\p{N}\s]?\s*(?:19|20)\d{2}\s.{0,80}?\b(?:published by|all rights)|competing interests:|[∗*†‡]\s*\S+@\S+|(?:\S+\s+){0,8}corresponding author\b)(?:\b|\s))");
  return re.test(t);
}

bool back_head(std::string_view t) {
  static const util::Regex re(
      R"((?i)^\s*(?:\d+\.?\s+)?(?:acknowledge?ments?|abbreviations|affiliations|funding|financial\s+support|conflicts?\s+of\s+interest|competing\s+interests?|disclosures?|declarations?|data\s+availability|author\s+contributions?|ethics|figure\s+(?:legends?|captions?)|tables?|figures?|supplementary|appendix|references?|bibliography|research\s+in\s+context|evidence\s+before\s+this\s+study|text\s+box|panel\s*\d|box\s*\d)\b)");
  return re.test(t);
}

// (page, top) order, page first.
bool earlier(uint32_t pa, float ta, uint32_t pb, float tb) { return pa < pb || (pa == pb && ta < tb); }

Pages page_lines_of(const pages::Runs& runs) {
  Pages out;
  for (const auto& pr : runs) {
    auto lines = pr.runs ? lines::lines_of_page(pr.page, *pr.runs) : std::vector<Line>{};
    lines::assign_columns(lines);
    std::erase_if(lines, [](const Line& l) { return furniture::is_page_furniture(l.text); });
    out.push_back(std::move(lines));
  }
  return out;
}

const std::vector<Line>* list_of(const Pages& pages, uint32_t page) {
  for (const auto& l : pages)
    if (!l.empty() && l[0].page == page) return &l;
  return nullptr;
}

// A heading's line: the first line of its page whose trimmed text is its trimmed label.
std::optional<size_t> heading_index(const Pages& pages, const types::Section& s) {
  const auto* list = list_of(pages, s.page);
  if (!list) return std::nullopt;
  const std::string_view label = util::trim(s.label);
  for (size_t i = 0; i < list->size(); ++i)
    if (util::trim((*list)[i].text) == label) return i;
  return std::nullopt;
}

const Line* heading_line(const Pages& pages, const types::Section& s) {
  const auto i = heading_index(pages, s);
  return i ? &(*list_of(pages, s.page))[*i] : nullptr;
}

std::optional<pages::PageTop> first_body_heading(const Pages& pages, const std::vector<types::Section>& headings) {
  std::optional<pages::PageTop> best;
  for (const auto& s : headings) {
    if (!is_body_heading(s.label)) continue;
    const Line* l = heading_line(pages, s);
    if (l && (!best || earlier(l->page, l->y, best->page, best->top))) best = pages::PageTop{l->page, l->y};
  }
  return best;
}

LinePos last_body_heading(const Pages& pages, const std::vector<types::Section>& headings) {
  LinePos last{};
  for (const auto& s : headings)
    if (is_body_heading(s.label))
      if (const auto i = heading_index(pages, s)) last = std::max(last, LinePos{s.page, *i});
  return last;
}

struct Abstract {
  std::string text;
  uint32_t page = 0;
};

Abstract scanned_abstract(const Pages& pages, const pages::Texts& texts, const std::set<uint32_t>& boilerplate,
                          const std::vector<vantorel::structure::PageHeading>& body_heads,
                          std::span<const std::string> running_keys) {
  pages::Texts kept;
  for (const auto& t : texts)
    if (!boilerplate.contains(t.page)) kept.push_back(t);
  const auto found = vantorel::structure::abstract_scan(kept, body_heads, false);
  if (!found) {
    auto bare = unlabelled_abstract(pages);
    if (!bare) return {};
    return {util::collapse_ws(soft_hyphen::heal_joined(bare->text)), bare->page};
  }
  Abstract a{found->text, found->page};
  const auto block = side_column_block(pages, a.page, running_keys);
  if (block.empty()) return a;
  std::string joined;
  for (const auto* l : block) {
    if (!joined.empty()) joined += '\n';
    joined += l->text;
  }
  // One block of lines: the page window's floor of 40 words would hide a short abstract.
  const auto side = vantorel::structure::abstract_scan_block(pages::Text{a.page, joined}, body_heads, true);
  if (!side) return a;
  std::string healed = soft_hyphen::heal_joined(side->text);
  if (util::word_count(healed) >= 30) a.text = std::move(healed);
  return a;
}

// The first heading not reading "abstract" decides; without its line there is no anchor.
std::optional<pages::PageTop> fallback_anchor(const Pages& pages, const std::vector<types::Section>& headings) {
  for (const auto& s : headings) {
    std::string_view t = s.label;
    const std::string lower = util::to_lower(t);
    std::string_view rest = lower;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '.' || (rest.front() >= '0' && rest.front() <= '9')))
      rest.remove_prefix(1);
    if (rest.starts_with("abstract")) continue;
    const Line* l = heading_line(pages, s);
    return l ? std::optional(pages::PageTop{l->page, l->y}) : std::nullopt;
  }
  return std::nullopt;
}

// A boxed panel (key messages, highlights) between the anchor and a later introduction
// moves the anchor to the introduction.
pages::PageTop after_box(const Pages& pages, const std::vector<types::Section>& headings, pages::PageTop anchor) {
  const Line* intro = nullptr;
  for (const auto& s : headings) {
    if (!body_intro(s.label)) continue;
    const Line* l = heading_line(pages, s);
    if (l && ((l->page == anchor.page && l->y > anchor.top) || (l->page > anchor.page && l->page <= anchor.page + 3))) {
      intro = l;
      break;
    }
  }
  if (!intro) return anchor;
  for (const auto& list : pages)
    for (const auto& l : list)
      if (earlier(anchor.page, anchor.top, l.page, l.y) && earlier(l.page, l.y, intro->page, intro->y) &&
          box_head(l.text))
        return pages::PageTop{intro->page, intro->y};
  return anchor;
}

Boundary boundary_at(const Pages& pages, LinePos at) {
  const auto* list = list_of(pages, at.page);
  if (!list || at.index >= list->size()) return {at.page, 0, 0.0f};
  const Line& l = (*list)[at.index];
  return {at.page, l.column, l.y};
}

std::vector<LinePos> back_matter_heads(const Pages& pages, const std::vector<types::Section>& headings,
                                       pages::PageTop start, LinePos last_body) {
  std::vector<LinePos> out;
  for (const auto& s : headings) {
    if (!back_head(s.label) || s.page < start.page) continue;
    const auto i = heading_index(pages, s);
    if (!i) continue;
    const Line& l = (*list_of(pages, s.page))[*i];
    const LinePos pos{s.page, *i};
    if ((l.page > start.page || l.y > start.top) && pos > last_body) out.push_back(pos);
  }
  return out;
}

std::optional<LinePos> reference_pos(const Pages& pages, std::optional<headings::ReferenceStart> start) {
  if (!start) return std::nullopt;
  const auto* list = list_of(pages, start->page);
  const size_t i = list ? lines::index_at(*list, start->y, start->x).value_or(0) : 0;
  return LinePos{start->page, i};
}

std::vector<const Line*> flattened(const Pages& pages) {
  std::vector<const Line*> out;
  for (const auto& list : pages)
    for (const auto& l : list) out.push_back(&l);
  return out;
}

std::string key_of_words(const std::vector<std::string_view>& words, size_t from, size_t to) {
  std::string joined;
  for (size_t i = from; i < to && i < words.size(); ++i) {
    if (!joined.empty()) joined += ' ';
    joined += words[i];
  }
  return alnum_key(joined);
}

// A repeated abstract later in the document (a second copy after the manuscript).
std::optional<LinePos> repeated_abstract(const Pages& pages, std::string_view abstract, uint32_t abstract_page,
                                         pages::PageTop start) {
  const std::string opening = key_of_words(util::words(abstract), 0, 6);
  if (opening.size() < 12) return std::nullopt;
  const std::string_view prefix = std::string_view(opening).substr(0, 12);
  const auto flat = flattened(pages);
  for (size_t i = 0; i < flat.size(); ++i) {
    const Line& l = *flat[i];
    if (l.page <= abstract_page + 1 || alnum_key(l.text) != "abstract") continue;
    bool follows = false;
    for (size_t k = i + 1; k < flat.size() && k <= i + 3; ++k) {
      const std::string key = alnum_key(flat[k]->text);
      follows = follows || (key.size() >= 12 && key.starts_with(prefix));
    }
    if (!follows) continue;
    if (!earlier(start.page, start.top, l.page, l.y)) return std::nullopt;
    const auto* list = list_of(pages, l.page);
    return LinePos{l.page, list ? lines::index_at(*list, l.y, l.x0).value_or(0) : 0};
  }
  return std::nullopt;
}

std::string opt_place(std::optional<pages::PageTop> p) {
  return p ? fmt::format("Some(({}, {}))", p->page, p->top) : "None";
}

void debug_abstract(const Pages& pages, const Extraction& x, std::optional<pages::PageTop> after) {
  const auto words = util::words(x.abstract_text);
  diag::raw(fmt::format("  abstract on p{}, {} words; after_abstract={}", x.abstract_page, words.size(),
                        opt_place(after)));
  std::vector<std::string> tail;
  for (auto it = words.rbegin(); it != words.rend() && tail.size() < 3; ++it) tail.emplace_back(*it);
  diag::raw(fmt::format("  abstract tail words {}; candidate lines:", util::debug_list(tail)));
  for (const auto& list : pages)
    for (const auto& l : list) {
      if (l.page != x.abstract_page && l.page != x.abstract_page + 1) continue;
      const std::string key = alnum_key(l.text);
      if (std::ranges::any_of(tail, [&](const std::string& w) {
            const std::string k = alnum_key(w);
            return !k.empty() && key.find(k) != std::string::npos;
          }))
        diag::raw(fmt::format("    p{} t={:.3f} {}", l.page, l.y, util::first_chars(l.text, 90)));
    }
}

}  // namespace

Extraction extract_with(const pages::Runs& runs, const pages::Texts& texts, const std::vector<types::Section>& headings,
                        std::optional<headings::ReferenceStart> reference_start,
                        const std::vector<bibliography::LinePlace>& reference_lines,
                        const std::vector<uint32_t>& artwork_pages, std::optional<std::string_view> model_abstract) {
  const bool debug = diag::enabled("TEXT_DEBUG");
  const Pages pages = page_lines_of(runs);
  const headings::FigureLabels labels(runs, artwork_pages);
  const auto rotated = displays::rotated(runs);
  std::set<uint32_t> boilerplate;
  for (const auto& list : pages)
    if (!list.empty() && headings::em_boilerplate_page(list)) boilerplate.insert(list[0].page);
  std::vector<vantorel::structure::PageHeading> body_heads;
  for (const auto& s : headings)
    if (util::to_lower(s.label).find("abstract") == std::string::npos) body_heads.push_back({s.page, s.label});
  const auto first_body = first_body_heading(pages, headings);
  const auto running_keys = running_lines(pages);

  Extraction x;
  Abstract abs;
  if (model_abstract) {
    abs.text = std::string(*model_abstract);
    const auto at = opening_line(pages, *model_abstract, first_body);
    abs.page = at ? at->page : 0;
  } else {
    abs = scanned_abstract(pages, texts, boilerplate, body_heads, running_keys);
  }
  x.abstract_text = furniture::strip_page_stamps(abs.text);
  x.abstract_page = abs.page;
  const std::string abstract_key = alnum_key(x.abstract_text);

  const auto after = after_abstract(pages, abstract_key, x.abstract_page);
  x.abstract_at = pages.empty() ? std::nullopt : abstract_opening(pages, abstract_key, x.abstract_page);
  if (!x.abstract_at && model_abstract) x.abstract_at = opening_line(pages, *model_abstract, first_body);

  auto anchor = after ? after : fallback_anchor(pages, headings);
  if (anchor) anchor = after_box(pages, headings, *anchor);
  x.body_start = anchor;
  const pages::PageTop start = anchor.value_or(pages::PageTop{x.abstract_page + 1, 0.0f});

  const BodyMeasures measures(pages, labels.text_height());
  const LinePos last_body = last_body_heading(pages, headings);
  const auto back = back_matter_heads(pages, headings, start, last_body);
  const auto reference = reference_pos(pages, reference_start);
  std::vector<Boundary> stops;
  for (const auto& b : back) stops.push_back(boundary_at(pages, b));
  if (reference) stops.push_back(boundary_at(pages, *reference));

  if (debug) {
    debug_abstract(pages, x, after);
    std::optional<LinePos> expected = reference;
    if (const auto rep = repeated_abstract(pages, x.abstract_text, x.abstract_page, start))
      expected = expected ? std::min(*expected, *rep) : *rep;
    for (const auto& b : back) expected = expected ? std::min(*expected, b) : b;
    const LinePos e = expected.value_or(LinePos{std::numeric_limits<uint32_t>::max(), 0});
    diag::raw(fmt::format("  body from p{} t={:.3f} to p{} line {}", start.page, start.top, e.page, e.index));
  }

  const PassInput in{pages,    &boilerplate, &labels, rotated, headings, reference_lines, running_keys,
                     start,    last_body,    stops,   &measures};
  PassResult pass = line_pass(in);
  x.body = furniture::strip_page_stamps(soft_hyphen::heal_joined(util::trim(pass.body)));
  x.display_lines = std::move(pass.display_lines);
  x.number_heavy_lines = std::move(pass.number_heavy_lines);
  return x;
}

std::optional<pages::PageTop> opening_line(std::span<const std::vector<lines::Line>> pages, std::string_view text,
                                           std::optional<pages::PageTop> bound) {
  const auto words = util::words(text);
  const std::string opening = key_of_words(words, 0, 4);
  if (opening.size() < 12) return std::nullopt;
  const std::string long_key = key_of_words(words, 0, 16);
  const std::string closing = key_of_words(words, words.size() > 8 ? words.size() - 8 : 0, words.size());
  std::vector<const Line*> flat;
  for (const auto& list : pages)
    for (const auto& l : list) flat.push_back(&l);
  std::vector<std::string> keys;
  for (const auto* l : flat) keys.push_back(alnum_key(l->text));
  const auto matches = [&](size_t i) {
    return keys[i].find(opening) != std::string::npos || (keys[i].size() >= 12 && long_key.starts_with(keys[i]));
  };
  std::optional<size_t> first;
  for (size_t i = 0; i < flat.size() && !first; ++i)
    if (matches(i)) first = i;
  if (!first) return std::nullopt;
  const auto place = [&](size_t i) { return pages::PageTop{flat[i]->page, flat[i]->y}; };
  if (!bound || closing.size() < 12) return place(*first);
  const auto window = [&](size_t i, size_t n) {
    std::string k;
    for (size_t j = i; j < flat.size() && j < i + n; ++j) k += keys[j];
    return k;
  };
  for (size_t i = flat.size(); i-- > 0;) {
    if (!earlier(flat[i]->page, flat[i]->y, bound->page, bound->top) || !matches(i)) continue;
    if (window(i, 4).find(long_key) != std::string::npos && window(i, 120).find(closing) != std::string::npos)
      return place(i);
  }
  return place(*first);
}

Json to_json(const Place& p) {
  return {{"page", p.page}, {"top", util::f32(p.top)}, {"left", util::f32(p.left)}};
}

}  // namespace vantorel::native::text
