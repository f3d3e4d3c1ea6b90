#include "native/byline/mod.h"

#include <set>

#include "util/unicode.h"

namespace vantorel::native::byline {
namespace {

// Lower-cased pieces of 2 or more bytes between characters that are neither letters nor digits.
std::string institution_key(std::string_view text) {
  std::string key, piece;
  auto flush = [&] {
    if (piece.size() >= 2) {
      if (!key.empty()) key += ' ';
      key += util::to_lower(piece);
    }
    piece.clear();
  };
  util::for_each_char(text, [&](char32_t c, size_t b, size_t e) {
    if (util::is_alphabetic(c) || util::is_numeric(c))
      piece.append(text.substr(b, e - b));
    else
      flush();
  });
  flush();
  return key;
}

}  // namespace

// Stand-in until the title-page search lands: no author block is read.
parsed::Byline read(const pages::Texts&, const pages::Runs&) { return {}; }

parsed::Byline assemble(std::vector<NamePair> pairs) {
  parsed::Byline b;
  std::set<std::string> seen;
  for (auto& [name, institutions] : pairs) {
    for (const std::string& inst : institutions)
      if (seen.insert(institution_key(inst)).second) b.affiliations.push_back(inst);
    auto words = util::words(name);
    if (words.empty()) continue;
    parsed::RawAuthor a;
    for (size_t i = 0; i + 1 < words.size(); ++i) a.given.emplace_back(words[i]);
    a.family = std::string(words.back());
    a.affiliations = std::move(institutions);
    b.authors.push_back(std::move(a));
  }
  b.found = !b.authors.empty();
  return b;
}

}  // namespace vantorel::native::byline
