#include "native/headings/emphasis.h"

#include <cmath>
#include <optional>

#include "native/text/text.h"
#include "util/floats.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::headings {
namespace {

constexpr size_t kBodyWords = 8;
constexpr int kSizeSlack = 5;  // tenths: half a unit of size is still body type

// Font name and size in tenths.
using TypeKey = std::pair<std::string, int>;

// The product is taken in 32 bits, as the size is given.
int tenths(float size) { return util::sat_i32(util::round_half_away(size * 10.0f)); }

// The type that sets most of the prose (lines of 8 or more words), by bytes; on equal
// sums the key that sorts last.
template <class Fonts>
std::optional<TypeKey> body_type(const Fonts& fonts) {
  std::map<TypeKey, size_t> bytes;
  for (const pdf::LineFont* f : fonts)
    if (util::word_count(f->text) >= kBodyWords) bytes[{f->font, tenths(f->size)}] += f->text.size();
  std::optional<TypeKey> best;
  size_t most = 0;
  for (const auto& [key, sum] : bytes)
    if (!best || sum >= most) {
      best = key;
      most = sum;
    }
  return best;
}

bool body_sized(const pdf::LineFont& f, const TypeKey& page_body, const std::optional<TypeKey>& doc_body) {
  const int s = tenths(f.size);
  if (f.font == page_body.first && s <= page_body.second + kSizeSlack) return true;
  return doc_body && f.font == doc_body->first && std::abs(s - doc_body->second) <= kSizeSlack;
}

}  // namespace

std::string emphasis_key(std::string_view text) {
  static const util::Regex leading_number(R"(^\s*\d{1,3}\s+)");
  return text::alnum_key(leading_number.replace_first(text, ""));
}

std::vector<std::pair<uint32_t, std::string>> bold_keys(const BoldLines& bold_lines, const LineFonts& line_fonts) {
  std::vector<std::pair<uint32_t, std::string>> out;
  for (const auto& [page, text] : bold_lines) out.emplace_back(page, emphasis_key(text));
  std::map<uint32_t, std::vector<const pdf::LineFont*>> by_page;
  std::vector<const pdf::LineFont*> all;
  for (const auto& [page, font] : line_fonts) {
    by_page[page].push_back(&font);
    all.push_back(&font);
  }
  const std::optional<TypeKey> doc_body = body_type(all);
  for (const auto& [page, fonts] : by_page) {
    const std::optional<TypeKey> page_body = body_type(fonts);
    if (!page_body) continue;  // no prose on the page: nothing stands out from it
    for (const pdf::LineFont* f : fonts)
      if (!body_sized(*f, *page_body, doc_body)) out.emplace_back(page, emphasis_key(f->text));
  }
  return out;
}

EmphasisedKeys keys_by_page(const BoldLines& bold_lines, const LineFonts& line_fonts) {
  EmphasisedKeys out;
  for (auto& [page, key] : bold_keys(bold_lines, line_fonts)) out[page].push_back(std::move(key));
  return out;
}

}  // namespace vantorel::native::headings
