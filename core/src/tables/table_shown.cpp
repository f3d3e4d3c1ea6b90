// The text a grounded cell shows: the PDF's own characters, with only symbols, Greek letters
// and the letters of a lost ligature put back from the OCR text.
#include <map>

#include "pdf/soft_hyphen.h"
#include "tables/table_crop_words.h"
#include "tables/table_ground.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::table_read {
namespace {

constexpr std::u32string_view kSymbols = U"−-–+±≥≤<>×°*†‡§¶·∘✓=%";

bool in(std::u32string_view set, char32_t c) { return set.find(c) != set.npos; }
bool lost(char32_t c) { return c == 0 || c == util::kReplacement; }

std::string fold_all(std::string_view text) {
  std::string out;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) { out += fold(c); });
  return out;
}

// A character taken from the OCR text; its hyphen-minus is a minus sign.
void write_ocr(std::string& out, char32_t c) { util::append_utf8(out, c == U'-' ? U'\u2212' : c); }

// One run of the alignment: equal, or any mix of inserts (O only) and deletes (P only).
struct Op {
  bool equal = false;
  size_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
};

std::vector<Op> align(std::u32string_view P, std::u32string_view O) {
  const size_t n = P.size(), m = O.size();
  std::vector<uint16_t> L((n + 1) * (m + 1), 0);
  const auto at = [&](size_t i, size_t j) -> uint16_t& { return L[i * (m + 1) + j]; };
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      at(i, j) = P[i] == O[j] ? static_cast<uint16_t>(at(i + 1, j + 1) + 1) : std::max(at(i + 1, j), at(i, j + 1));
  std::vector<Op> ops;
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    const bool equal = i < n && j < m && P[i] == O[j];
    if (ops.empty() || ops.back().equal != equal) ops.push_back({equal, i, i, j, j});
    if (equal) {
      ++i, ++j;
    } else if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
      ++j;
    } else {
      ++i;
    }
    ops.back().i1 = i;
    ops.back().j1 = j;
  }
  return ops;
}

// Rule b: the two ranges spell the same letters and digits, and only the OCR text has a symbol.
bool symbols_only_added(std::u32string_view p, std::u32string_view o) {
  std::u32string pa, oa;
  for (char32_t c : p)
    if (util::is_alphanumeric(c)) pa += c;
  for (char32_t c : o)
    if (util::is_alphanumeric(c)) oa += c;
  if (pa.size() != oa.size()) return false;
  for (size_t k = 0; k < pa.size(); ++k)
    if (pa[k] != oa[k] && !in(kGreek, oa[k])) return false;
  const auto symbol = [](char32_t c) { return in(kSymbols, c); };
  return std::ranges::any_of(o, symbol) && std::ranges::none_of(p, symbol);
}

}  // namespace

std::string rejoin_ligatures(std::string_view pdf, std::string_view ocr) {
  static const util::Regex kLig(R"((\S*) (ffi|ffl|fi|fl|ff|ﬁ|ﬂ|ﬀ|ﬃ|ﬄ) (\S*))");
  const std::string lower = util::to_lower(fold_all(ocr));
  std::string haystack = " ";
  for (const auto w : util::words(lower)) haystack.append(w).append(" ");
  if (haystack.size() == 1) haystack += ' ';
  std::string out;
  size_t copied = 0;
  for (const auto& m : kLig.find_all(pdf)) {
    out.append(pdf.substr(copied, m.start() - copied));
    copied = m.end();
    const std::string a(m.str(pdf, 1)), g = fold_all(m.str(pdf, 2)), b(m.str(pdf, 3));
    std::string_view chosen = m.str(pdf);
    std::string candidates[] = {a + " " + g + b, a + g + " " + b, a + g + b};
    for (const auto& c : candidates) {
      std::string lower = util::to_lower(c);
      while (!lower.empty() && !util::is_alphanumeric(util::last_char(lower)))
        lower.resize(util::floor_char_boundary(lower, lower.size() - 1));
      const util::Regex re("\\s" + util::regex_escape(lower) + R"(([^\p{L}\p{N}]|$))");
      if (re.ok() && re.test(haystack)) {
        chosen = c;
        break;
      }
    }
    out.append(chosen);
  }
  out.append(pdf.substr(copied));
  return out;
}

std::string shown(const Grounded& cell, std::span<const table_locate::Word> words) {
  const std::string pdf = rejoin_ligatures(soft_hyphen::heal_joined(seg_text(words, cell.words)), cell.text);
  if (pdf.empty()) return fold_all(cell.text);
  const auto P = util::to_u32(pdf), O = util::to_u32(fold_all(cell.text));
  std::map<char32_t, int> surplus;
  for (char32_t c : O) ++surplus[dash_key(c)];
  for (char32_t c : P) --surplus[dash_key(c)];
  const auto take = [&](char32_t c) {
    int& s = surplus[dash_key(c)];
    if (s <= 0) return false;
    --s;
    return true;
  };

  std::string out;
  for (const auto& op : align(P, O)) {
    const auto p = std::u32string_view(P).substr(op.i0, op.i1 - op.i0);
    const auto o = std::u32string_view(O).substr(op.j0, op.j1 - op.j0);
    if (op.equal) {
      out += util::to_utf8(p);
    } else if (o.empty()) {
      for (char32_t c : p)
        if (!lost(c)) util::append_utf8(out, c);
    } else if (p.empty()) {
      for (char32_t c : o)
        if ((in(kSymbols, c) || in(kGreek, c)) && take(c)) write_ocr(out, c);
    } else if (std::ranges::all_of(p, lost) && (o == U"f" || o == U"fi" || o == U"fl" || o == U"ff" || o == U"ffi" || o == U"ffl")) {
      out += util::to_utf8(o);
    } else if (symbols_only_added(p, o)) {
      const bool spaced = std::ranges::any_of(p, util::is_white_space);
      for (char32_t c : o)
        if (spaced || !util::is_white_space(c)) write_ocr(out, c);
    } else {
      for (char32_t c : p)
        if (!lost(c)) util::append_utf8(out, c);
      for (char32_t c : o)
        if (in(kSymbols, c) && take(c)) write_ocr(out, c);
    }
  }
  return util::collapse_ws(out);
}

}  // namespace vantorel::table_read
