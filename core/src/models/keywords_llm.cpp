/*
 * Finds a manuscript's keyword list on its first pages, asks the text model to copy it out, keeps
 * only what is really printed, and boxes each keyword on the page. find takes up to 700 characters
 * from the first keyword-label line. sidebar_window swaps in a narrow side-column block when the
 * page runs show one, adding lines from the next page's top. accept checks the model's items
 * against the window's tokens, drops duplicates and rejoins wrapped items. place then lays the
 * label block's runs out as glyphs and matches the keywords in order, each search starting after
 * the previous match.
 */
#include "models/keywords_llm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "native/furniture.h"
#include "native/lines/columns.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::keywords_llm {
namespace {

using native::lines::Line;

// The label is looked for on at most the first four text pages.
constexpr size_t kFrontPages = 4;
constexpr size_t kWindowChars = 700;
// An item of more than 10 letter-or-digit tokens is not taken as a keyword.
constexpr size_t kMostTokens = 10;
constexpr size_t kMostKept = 20;
// Smallest box width, so a matched keyword never gets a zero-width box.
constexpr float kLeastWidth = 0.005f;

// The window text is appended after the blank line that ends this prompt.
constexpr std::string_view kPrompt =
    R"(This is the part of a scientific manuscript's first pages where its KEYWORD LIST is printed, as plain text.
Copy each keyword exactly as printed, in order, one item per keyword. A keyword that runs over two lines is one keyword. Leave out the "Keywords" label, line numbers, and everything after the list (abbreviations, a heading, the next section's text).
Return ONLY JSON: {"keywords": ["...", "..."]} — or {"keywords": []} if no list is printed.

)";

const util::Regex& keyword_label() {
  // Allows a leading line number, then "keyword(s)", "key words", "key-words" or "index terms" as
  // a whole word, then an optional colon, full stop or dash; "12 Key words:" matches.
  static const util::Regex re(R"((?i)^\s*\d*\s*(?:key[ \t-]*words?|index[ \t]+terms)\b\s*[:.\-–—]?)");
  return re;
}

// Lower-cased runs of letters and digits: "COVID-19, Lung" gives "covid", "19", "lung".
std::vector<std::string> tokens(std::string_view text) {
  const std::string lowered = util::to_lower(text);
  std::vector<std::string> out;
  for (auto run : util::alnum_runs(lowered)) out.emplace_back(run);
  return out;
}

const native::lines::PageRuns* entry_of(const pages::Runs& runs, uint32_t page) {
  for (const auto& r : runs)
    if (r.page == page && r.runs) return &r;
  return nullptr;
}

std::vector<Line> column_lines(const native::lines::PageRuns& entry) {
  // assign_columns sets each line's column, which sidebar_window compares with the label's.
  auto lines = native::lines::lines_of_page(entry.page, *entry.runs);
  native::lines::assign_columns(lines);
  return lines;
}

const Line* label_line(const std::vector<Line>& lines) {
  for (const auto& l : lines)
    if (keyword_label().test(l.text)) return &l;
  return nullptr;
}

bool near(float a, float b, float tolerance) { return std::abs(a - b) <= tolerance; }

// Up to six lines at the top of the next page that go on with the side column.
std::vector<std::string> continuation(const pages::Runs& runs, uint32_t page, const Line& label, float gutter) {
  const auto* next = entry_of(runs, page + 1);
  if (!next) return {};
  const auto lines = column_lines(*next);
  std::vector<const Line*> got;
  for (const auto& l : lines) {
    // Only lines in the top quarter of the page whose left edge is within 0.02 of the label's are
    // taken.
    if (!(l.y < 0.25f) || !near(l.x0, label.x0, 0.02f)) continue;
    const auto text = util::trim(l.text);
    // Lines of bare digits, such as page or line numbers, and page furniture are passed over.
    if (text.empty() || std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }) ||
        furniture::is_page_furniture(l.text))
      continue;
    // A line that reaches within 0.01 of the gutter is body text, so the side column has ended.
    if (l.x1 > gutter - 0.01f) break;
    // A vertical gap of more than 2.5 line heights also ends the side column.
    if (!got.empty() && l.y > got.back()->y + 2.5f * std::max(l.h, got.back()->h)) break;
    got.push_back(&l);
  }
  // More than six lines is taken as something other than the rest of a keyword list.
  if (got.empty() || got.size() > 6) return {};
  // Body text must start at or right of the gutter at the first line's height, so the top of a
  // page without a side column adds nothing.
  const bool beside_body = std::ranges::any_of(
      lines, [&](const Line& l) { return l.x0 >= gutter - 0.03f && near(l.y, got.front()->y, 0.006f); });
  if (!beside_body) return {};
  std::vector<std::string> out;
  for (const auto* l : got) out.push_back(l->text);
  return out;
}

// The item's words, each escaped, joined by "\s+".
std::string item_pattern(std::string_view item) {
  // "Lung cancer" becomes Lung\s+cancer, with each word escaped for the regex.
  std::string out;
  for (auto w : util::words(item)) {
    if (!out.empty()) out += R"(\s+)";
    out += util::regex_escape(w);
  }
  return out;
}

bool starts_upper(std::string_view s) { return !s.empty() && util::is_uppercase(util::first_char(s)); }
bool starts_lower(std::string_view s) { return !s.empty() && util::is_lowercase(util::first_char(s)); }

// Cleaned of white space runs and of list punctuation at both ends.
std::string clean_item(std::string_view item) {
  constexpr std::array<std::string_view, 8> kEdges = {"\"", ",", ".", ";", "\u201C", "\u201D", "\u2022", "\u00B7"};
  const std::string collapsed = util::collapse_ws(item);
  // "• Asthma;" comes out as "Asthma": edge pieces are trimmed first, then white space.
  return std::string(util::trim(util::trim_pieces(collapsed, kEdges)));
}

// All of t in order, each equal to a window token, inside w[k … k + 2n + 4) for some k.
bool printed(const std::vector<std::string>& t, const std::vector<std::string>& w) {
  for (size_t k = 0; k < w.size(); ++k) {
    if (w[k] != t[0]) continue;
    const size_t end = std::min(w.size(), k + 2 * t.size() + 4);
    size_t cursor = 0;
    for (size_t i = k; i < end && cursor < t.size(); ++i)
      if (w[i] == t[cursor]) ++cursor;
    if (cursor == t.size()) return true;
  }
  return false;
}

// One lower-cased letter or digit of the block, placed by spreading its run's width evenly; starts
// and ends mark the first and last letter of a word.
struct Glyph {
  char32_t c = 0;
  float x = 0, top = 0, advance = 0, h = 0;
  bool starts = false, ends = false;
};

float centre(const pdf::TextRun& r) { return r.t + r.h / 2; }

// The run that carries the label: the first whose text opens with it, else the run at
// the label line's left edge.
const pdf::TextRun* label_run(const std::vector<pdf::TextRun>& runs, const Line* label) {
  for (const auto& r : runs)
    if (keyword_label().test(r.text)) return &r;
  if (!label) return nullptr;
  const pdf::TextRun* best = nullptr;
  for (const auto& r : runs) {
    const float dt = std::abs(r.t - label->y);
    // A run counts only if its left edge is within 0.003 of the label line's and its top is closer
    // than the taller height; the closest top wins.
    if (!near(r.l, label->x0, 0.003f) || !(dt < std::max(label->h, r.h))) continue;
    if (!best || dt < std::abs(best->t - label->y)) best = &r;
  }
  return best;
}

// Where the keyword block ends on the right: before the first gap wider than 0.012.
float right_limit(const std::vector<pdf::TextRun>& runs, const pdf::TextRun& r) {
  std::vector<std::pair<float, float>> spans;
  for (const auto& x : runs)
    if (x.t >= r.t - 0.5f * r.h && x.t <= r.t + 4 * r.h && x.l + x.w > r.l)
      spans.emplace_back(std::max(x.l, r.l), x.l + x.w);
  util::stable_sort_by_float(spans, [](const auto& s) { return s.first; });
  float cur = r.l + r.w;
  for (const auto& [left, right] : spans) {
    if (left > cur + 0.012f) return left - 0.002f;
    cur = std::max(cur, right);
  }
  return 1.0f;
}

// The keyword block's runs as printed lines, each sorted left to right.
std::vector<std::vector<const pdf::TextRun*>> block_lines(const std::vector<pdf::TextRun>& runs,
                                                          const pdf::TextRun& r) {
  const float limit = right_limit(runs, r);
  std::vector<const pdf::TextRun*> block;
  for (const auto& x : runs) {
    // The block reaches ten label heights down, must not start more than 0.01 left of the label,
    // and must start before the right limit.
    if (x.t < r.t - 0.5f * r.h || x.t > r.t + 10 * r.h || x.l < r.l - 0.01f || !(x.l < limit)) continue;
    // Runs on the label's own line that start left of it, such as line numbers, are left out.
    if (std::abs(centre(x) - centre(r)) < r.h / 2 && x.l < r.l - 0.001f) continue;
    block.push_back(&x);
  }
  util::stable_sort_by_float(block, [](const pdf::TextRun* x) { return centre(*x); });
  std::vector<std::vector<const pdf::TextRun*>> lines;
  for (const auto* x : block) {
    if (!lines.empty()) {
      const auto* first = lines.back().front();
      // A run joins the current line when its centre is within half the taller height of that
      // line's first run.
      if (std::abs(centre(*x) - centre(*first)) <= std::max(x->h, first->h) / 2) {
        lines.back().push_back(x);
        continue;
      }
    }
    lines.push_back({x});
  }
  for (auto& line : lines)
    util::stable_sort_by_float(line, [](const pdf::TextRun* x) { return x->l; });
  return lines;
}

// The block's letters and digits, lower-cased, characters spread evenly over each run.
std::vector<Glyph> glyphs_of(const std::vector<std::vector<const pdf::TextRun*>>& lines) {
  std::vector<Glyph> out;
  for (const auto& line : lines) {
    bool pending = true;
    for (size_t k = 0; k < line.size(); ++k) {
      const pdf::TextRun& run = *line[k];
      // A gap wider than a quarter of the run's height starts a new word even when no space is
      // printed.
      if (k > 0 && run.l > line[k - 1]->l + line[k - 1]->w + 0.25f * run.h) pending = true;
      const std::u32string chars = util::to_u32(run.text);
      // n is never 0, so the division that spreads the characters is always defined.
      const float n = static_cast<float>(std::max<size_t>(chars.size(), 1));
      for (size_t i = 0; i < chars.size(); ++i) {
        if (!util::is_alphanumeric(chars[i])) {
          pending = true;
          continue;
        }
        // A pending break marks the glyph before this one as the end of a word.
        if (pending && !out.empty()) out.back().ends = true;
        const float x = run.l + run.w * static_cast<float>(i) / n;
        bool first = true;
        // Lower-casing may give more than one character; all share the same place, and only the
        // first can start a word.
        for (char32_t c : util::to_u32(util::lower_char(chars[i]))) {
          out.push_back({c, x, run.t, run.w / n, run.h, first && pending, false});
          first = false;
        }
        pending = false;
      }
    }
  }
  // The block's last glyph always ends a word.
  if (!out.empty()) out.back().ends = true;
  return out;
}

// The box of the matched glyphs on the first one's line.
types::Anchor box_of(std::span<const Glyph> matched) {
  const Glyph& first = matched.front();
  float l = first.x, t = first.top, r = first.x + first.advance, h = first.h;
  for (const auto& g : matched) {
    // Only glyphs on the first glyph's line widen the box, so a keyword wrapped over two lines is
    // boxed on its first line only.
    if (!(std::abs(g.top - first.top) < std::max(g.h, first.h) / 2)) continue;
    l = std::min(l, g.x);
    t = std::min(t, g.top);
    r = std::max(r, g.x + g.advance);
    h = std::max(h, g.h);
  }
  return {l, t, std::max(r - l, kLeastWidth), h};
}

// The first word-aligned place of kw at or after the cursor.
std::optional<size_t> find_glyphs(const std::vector<Glyph>& glyphs, const std::u32string& kw, size_t cursor) {
  // The match must start at a word start and end at a word end, so "lung" does not match inside
  // "lungs"; inner word breaks are not checked, so "lungcancer" matches "lung cancer".
  for (size_t p = cursor; p + kw.size() <= glyphs.size(); ++p) {
    if (!glyphs[p].starts || !glyphs[p + kw.size() - 1].ends) continue;
    bool same = true;
    for (size_t i = 0; i < kw.size() && same; ++i) same = glyphs[p + i].c == kw[i];
    if (same) return p;
  }
  return std::nullopt;
}

// Spaces and punctuation are dropped so the keyword compares with the glyph sequence, which holds
// only letters and digits.
std::u32string letters_of(std::string_view text) {
  std::u32string out;
  for (char32_t c : util::to_u32(util::to_lower(text)))
    if (util::is_alphanumeric(c)) out += c;
  return out;
}

}  // namespace

std::optional<LabelWindow> find(const pages::Texts& texts) {
  const auto& label = keyword_label();
  for (size_t i = 0; i < std::min(texts.size(), kFrontPages); ++i) {
    const std::string_view text = texts[i].text;
    for (size_t start = 0; start < text.size();) {
      const size_t nl = text.find('\n', start);
      const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
      if (label.test(text.substr(start, end - start)))
        return LabelWindow{texts[i].page, std::string(util::first_chars(text.substr(start), kWindowChars))};
      start = end;
    }
  }
  return std::nullopt;
}

std::optional<std::string> sidebar_window(uint32_t page, const pages::Runs& runs) {
  const auto* entry = entry_of(runs, page);
  if (!entry) return std::nullopt;
  const auto lines = column_lines(*entry);
  const Line* label = label_line(lines);
  if (!label) return std::nullopt;

  std::vector<const Line*> block{label};
  // Lines below the label in its column, aligned within 0.02, join the block while each lies
  // within four label heights of the previous line.
  for (const auto& l : lines) {
    if (l.column != label->column || !(l.y > label->y) || !near(l.x0, label->x0, 0.02f)) continue;
    if (l.y > block.back()->y + 4 * label->h) break;
    block.push_back(&l);
  }
  float right = 0;
  for (const auto* l : block) right = std::max(right, l->x1);
  const float width = right - label->x0;

  std::optional<float> gutter;
  for (const auto& l : lines)
    if (l.x0 > right + 0.02f && std::abs(l.y - label->y) < 0.05f) gutter = std::min(gutter.value_or(l.x0), l.x0);
  // No side column when nothing stands beside the label, the block is wider than 0.3, or the label
  // line stands alone.
  if (!gutter || width > 0.3f || block.size() == 1) return std::nullopt;

  std::vector<std::string> window;
  for (const auto* l : block) window.push_back(l->text);
  const float last = block.back()->y;
  float below = 1.0f;
  // below is the top of the first line under the block that starts left of its right edge, and 1.0
  // when there is none.
  for (const auto& l : lines)
    if (l.y > last + 0.004f && l.x0 < right) below = std::min(below, l.y);
  // Only when more than 0.08 is empty under the block is the next page's top searched for the rest
  // of the list.
  if (below - last > 0.08f)
    for (auto& text : continuation(runs, page, *label, *gutter)) window.push_back(std::move(text));

  std::string out;
  for (size_t i = 0; i < window.size(); ++i) out += (i ? "\n" : "") + window[i];
  return out;
}

std::vector<std::string> accept(const std::vector<std::string>& items, std::string_view window) {
  const auto w = tokens(window);
  std::set<std::string> seen;
  std::vector<std::string> kept;
  for (const auto& item : items) {
    if (kept.size() == kMostKept) break;
    std::string clean = clean_item(item);
    const auto t = tokens(clean);
    if (t.empty() || t.size() > kMostTokens) continue;
    // A one- or two-token item that reads as the label itself, such as "Keywords", is dropped.
    if (t.size() <= 2 && keyword_label().test(clean)) continue;
    if (!printed(t, w)) continue;
    std::string key;
    // The key is the tokens joined by spaces, so "Lung cancer" and "lung-cancer" count as one
    // keyword.
    for (const auto& tok : t) key += (key.empty() ? "" : " ") + tok;
    if (!seen.insert(std::move(key)).second) continue;
    kept.push_back(std::move(clean));
  }
  join_wraps(kept, window);
  return kept;
}

void join_wraps(std::vector<std::string>& items, std::string_view window) {
  const auto capitalised = std::ranges::count_if(items, [](const std::string& s) { return starts_upper(s); });
  // Joining runs only for lists of at least 3 items, three quarters of them capitalised: 4 items
  // with 3 capitalised gives 12 ≥ 12 and passes.
  if (items.size() < 3 || 4 * static_cast<size_t>(capitalised) < 3 * items.size()) return;
  for (size_t j = 1; j < items.size();) {
    if (starts_lower(items[j])) {
      // A lower-case item is joined to the one before it when the window prints that item, a line
      // break with optional spaces or line numbers, then this one.
      const util::Regex wrap(item_pattern(items[j - 1]) + R"([ \t]*\n[ \t\d]*)" + item_pattern(items[j]));
      if (wrap.ok() && wrap.test(window)) {
        items[j - 1] += " " + items[j];
        // j is not advanced, so the joined item is tried against the next item too.
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(j));
        continue;
      }
    }
    ++j;
  }
}

std::optional<std::vector<Keyword>> apply(const llm::VlmConfig& cfg, const pages::Texts& texts,
                                          const pages::Runs& runs) {
  const auto label = find(texts);
  if (!label) return std::nullopt;
  const std::string window = sidebar_window(label->page, runs).value_or(label->text);
  std::vector<std::string> items;
  // A failed call leaves no items, so once a label is found the result is an empty list rather
  // than nothing.
  if (auto reply = llm::text_json(cfg, std::string(kPrompt) + window)) {
    auto it = reply->find("keywords");
    if (it != reply->end() && it->is_array())
      for (const auto& item : *it)
        if (item.is_string()) items.push_back(item.get<std::string>());
  }
  const auto kept = accept(items, window);
  if (diag::enabled("KEYWORDS_LLM_DEBUG"))
    diag::raw("[keywords_llm] p" + std::to_string(label->page) + " model: " + util::debug_list(items) + " → kept " +
              util::debug_list(kept) + "\n");
  std::vector<Keyword> out;
  // Each keyword starts with no line and no box; place fills them in.
  for (const auto& text : kept) out.push_back({text, "", std::nullopt, label->page});
  return out;
}

void place(std::vector<Keyword>& keywords, const std::vector<pdf::TextRun>& runs) {
  if (keywords.empty()) return;
  const auto lines = native::lines::lines_of_page(keywords.front().page, runs);
  const Line* label = label_line(lines);
  const pdf::TextRun* r = label_run(runs, label);
  if (!r) return;
  // The line text is the label line collapsed, or the label run's trimmed text when no label line
  // was found.
  const std::string line_text = label ? util::collapse_ws(label->text) : std::string(util::trim(r->text));
  const auto glyphs = glyphs_of(block_lines(runs, *r));
  size_t cursor = 0;
  for (auto& k : keywords) {
    k.line = line_text;
    const std::u32string kw = letters_of(k.text);
    // A keyword with no letters or digits keeps its line text but gets no box.
    if (kw.empty()) continue;
    // A keyword that is not found gets no box and leaves the cursor where it was.
    if (auto p = find_glyphs(glyphs, kw, cursor)) {
      k.at = box_of(std::span<const Glyph>(glyphs).subspan(*p, kw.size()));
      cursor = *p + kw.size();
    }
  }
}

Json to_json(const Keyword& k) {
  Json o{{"text", k.text}, {"page", k.page}};
  if (k.at) o["at"] = types::to_json(*k.at);
  // The line is written only when it is non-empty.
  util::put_nonempty(o, "line", k.line);
  return o;
}

Json to_json(const std::vector<Keyword>& keywords) { return util::json_array(keywords); }

}  // namespace vantorel::keywords_llm
