#include "tables/table_html.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <unordered_set>

#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::table_read {
namespace {

constexpr uint32_t kMostSpan = 60;

const util::Regex& tag_pattern() {
  static const util::Regex re(R"((?is)<(/?)([a-z0-9]+)([^>]*)>)");
  return re;
}

const util::Regex& span_pattern() {
  static const util::Regex re(R"((?i)(rowspan|colspan)\s*=\s*["']?(\d+))");
  return re;
}

const util::Regex& char_ref_pattern() {
  static const util::Regex re(R"(&#(x[0-9a-fA-F]+|[0-9]+);)");
  return re;
}

const util::Regex& math_pattern() {
  static const util::Regex re(R"(\$(.*?)\$)");
  return re;
}

const util::Regex& circled_pattern() {
  static const util::Regex re(R"(\\textcircled\{(.*?)\})");
  return re;
}

const util::Regex& script_pattern() {
  static const util::Regex re(R"([\^_]\{?([^{}]*)\}?)");
  return re;
}

const util::Regex& text_style_pattern() {
  static const util::Regex re(R"(\\(?:mathrm|text|mathbf|mathit|operatorname)\{(.*?)\})");
  return re;
}

const util::Regex& command_pattern() {
  static const util::Regex re(R"(\\([A-Za-z]+))");
  return re;
}

// Every match of `re` in `text` replaced by f(group 1).
template <class F>
std::string replace_matches(const util::Regex& re, std::string_view text, F&& f) {
  std::string out;
  size_t at = 0;
  for (const auto& m : re.find_all(text)) {
    out.append(text.substr(at, m.start() - at));
    out += f(m.str(text, 1));
    at = m.end();
  }
  out.append(text.substr(at));
  return out;
}

std::string replace_every(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// "x" and hexadecimal digits, or decimal digits; nothing when too large or no scalar value.
std::string char_ref_text(std::string_view ref) {
  const bool hex = ref.starts_with('x');
  const std::string_view digits = hex ? ref.substr(1) : ref;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
  if (ec != std::errc() || end != digits.data() + digits.size()) return {};
  if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return {};
  return util::to_utf8(static_cast<char32_t>(v));
}

std::string clean(std::string_view raw) {
  std::string s = replace_matches(char_ref_pattern(), raw, char_ref_text);
  s = replace_every(std::move(s), "&nbsp;", " ");
  s = replace_every(std::move(s), "&lt;", "<");
  s = replace_every(std::move(s), "&gt;", ">");
  s = replace_every(std::move(s), "&quot;", "\"");
  s = replace_every(std::move(s), "&#39;", "'");
  s = replace_every(std::move(s), "&amp;", "&");  // last: "&amp;lt;" stays "&lt;"
  return untex(util::collapse_ws(s));
}

struct RawCell {
  std::string text;
  uint32_t rowspan = 1, colspan = 1;
  bool heading = false;
};

// The rows of raw cells up to the first closing table tag, and the rows opened in the head.
struct Rows {
  std::vector<std::vector<RawCell>> rows;
  uint32_t head_rows = 0;
};

// 0 or a number too large to read is 1.
uint32_t span_value(std::string_view digits) {
  const auto v = util::digits_u32(digits);
  return !v || *v == 0 ? 1 : std::min(*v, kMostSpan);
}

void read_spans(std::string_view attrs, RawCell& cell) {
  for (const auto& m : span_pattern().find_all(attrs)) {
    const uint32_t v = span_value(m.str(attrs, 2));
    (util::equal_ascii_ci(m.str(attrs, 1), "rowspan") ? cell.rowspan : cell.colspan) = v;
  }
}

Rows walk(std::string_view html) {
  Rows out;
  std::optional<RawCell> open;
  bool in_head = false;
  size_t previous = 0;
  for (auto m = tag_pattern().search(html); m; m = tag_pattern().search(html, m->end())) {
    if (open) open->text.append(html.substr(previous, m->start() - previous));
    previous = m->end();
    const bool closing = !m->str(html, 1).empty();
    const std::string_view name = m->str(html, 2);
    const auto is = [&](std::string_view n) { return util::equal_ascii_ci(name, n); };
    if (is("p") || is("br") || is("div")) {
      if (open) open->text += ' ';
    } else if (is("tr")) {
      if (closing) continue;
      out.rows.emplace_back();
      if (in_head) ++out.head_rows;
    } else if (is("td") || is("th")) {
      if (!closing) {
        open = RawCell{.heading = is("th")};  // a cell still open is lost
        read_spans(m->str(html, 3), *open);
      } else if (open) {
        if (out.rows.empty()) out.rows.emplace_back();
        out.rows.back().push_back(std::move(*open));
        open.reset();
      }
    } else if (is("thead")) {
      in_head = !closing;
    } else if (is("table") && closing) {
      break;
    }
  }
  return out;
}

// Each cell at the first free column of its row; spans may still overlap.
std::vector<GCell> place(const std::vector<std::vector<RawCell>>& rows) {
  std::unordered_set<uint64_t> taken;
  const auto key = [](uint64_t r, uint64_t c) { return r << 32 | c; };
  std::vector<GCell> cells;
  for (uint32_t r = 0; r < rows.size(); ++r) {
    uint32_t c = 0;
    for (const auto& raw : rows[r]) {
      while (taken.contains(key(r, c))) ++c;
      for (uint64_t i = 0; i < raw.rowspan; ++i)
        for (uint64_t j = 0; j < raw.colspan; ++j) taken.insert(key(r + i, c + j));
      cells.push_back({clean(raw.text), r, c, raw.rowspan, raw.colspan});
      c += raw.colspan;
    }
  }
  return cells;
}

// The rows of the head section, else the leading rows of heading cells only; at least 1.
uint32_t heading_rows(const Rows& r) {
  if (r.head_rows != 0) return r.head_rows;
  uint32_t n = 0;
  for (const auto& row : r.rows) {
    if (row.empty() || !std::ranges::all_of(row, &RawCell::heading)) break;
    ++n;
  }
  return std::max(n, 1u);
}

std::optional<char32_t> greek(std::string_view name) {
  static constexpr std::array<std::string_view, 24> kNames{
      "alpha", "beta", "gamma",   "delta", "epsilon", "zeta",  "eta", "theta",   "iota", "kappa", "lambda", "mu",
      "nu",    "xi",   "omicron", "pi",    "rho",     "sigma", "tau", "upsilon", "phi",  "chi",   "psi",    "omega"};
  if (name.empty()) return std::nullopt;
  std::string lower(name);
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  const auto it = std::ranges::find(kNames, lower);
  if (it == kNames.end()) return std::nullopt;
  auto i = static_cast<char32_t>(it - kNames.begin());
  if (i >= 17) ++i;  // no letter at the place of the final sigma
  const bool capital = name.front() >= 'A' && name.front() <= 'Z';
  return (capital ? U'\u0391' : U'\u03B1') + i;
}

std::string command_text(std::string_view name) {
  static const std::map<std::string_view, std::string_view> kSymbols{
      {"P", "\u00B6"},      {"S", "\u00A7"},      {"pm", "\u00B1"},        {"ge", "\u2265"},     {"geq", "\u2265"},
      {"le", "\u2264"},     {"leq", "\u2264"},    {"times", "\u00D7"},     {"cdot", "\u00B7"},   {"circ", "\u2218"},
      {"bullet", "\u2022"}, {"square", "\u25A1"}, {"checkmark", "\u2713"}, {"dagger", "\u2020"}, {"ddagger", "\u2021"}};
  if (const auto it = kSymbols.find(name); it != kSymbols.end()) return std::string(it->second);
  const std::string_view letter = name.size() >= 3 && name.starts_with("var") ? name.substr(3) : name;
  if (const auto g = greek(letter)) return util::to_utf8(*g);
  return std::string(name);
}

std::string math_text(std::string_view inner) {
  std::string s = circled_pattern().replace_all(inner, "$1");
  s = script_pattern().replace_all(s, "$1");
  s = text_style_pattern().replace_all(s, "$1");
  s = replace_matches(command_pattern(), s, command_text);
  s = replace_every(std::move(s), "\\%", "%");
  std::erase(s, '{');
  std::erase(s, '}');
  return std::string(util::trim(s));
}

}  // namespace

std::optional<Grid> parse_html(std::string_view reply) {
  const std::string valid = util::make_valid_utf8(reply);
  std::string_view html = valid;
  if (const size_t at = html.find("<table"); at != std::string_view::npos) html.remove_prefix(at);
  const Rows rows = walk(html);
  auto cells = place(rows.rows);
  if (cells.empty()) return std::nullopt;
  return Grid{std::move(cells), heading_rows(rows)};
}

std::string untex(std::string_view text) {
  if (text.find('$') == std::string_view::npos) return std::string(text);
  return replace_matches(math_pattern(), text, math_text);
}

}  // namespace vantorel::table_read
