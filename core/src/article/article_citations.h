#pragma once
// In-text citations located in the paragraphs of the reading view and tied to the
// numbers of the reference entries they cite.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "native/pages.h"
#include "util/json.h"

namespace vantorel::article {
struct Article;
}
namespace vantorel::bib {
struct Bibliography;
}
namespace vantorel::parsed {
struct Parsed;
}

namespace vantorel::article_citations {

struct ArticleCitation {
  std::string block;   // "abstract:{}", "front:{}:{}" or "body:{}:{}"
  uint32_t start = 0;  // UTF-16 code units into the block's text
  uint32_t end = 0;
  std::string text;
  std::string form;  // "number", "bracket", "superscript", "author-year" or "narrative"
  std::vector<uint32_t> refs;
  std::string lead;
};

// A candidate citation while the paragraphs are read: byte offsets into its block's text.
struct Span {
  std::vector<uint32_t> refs;
  std::string lead;
  std::string form;
  size_t start = 0;
  size_t end = 0;
};

// The linking keys of the reference entries whose numbers are known, in list order.
struct Keys {
  struct Key {
    uint32_t number = 0;  // from 1
    std::string first;    // the folded first-author surname, empty when there is none
    std::optional<uint32_t> year;
    std::vector<std::string> names;  // the folded names of an author part kept whole
    std::string text;                // the entry's text as stored
  };
  std::vector<Key> keys;

  static Keys of(const bib::Bibliography& bibliography, const std::set<uint32_t>& known);
  // The one entry an author-year citation with these names ("Smith and Jones", "Lee et al.")
  // and this year ("2019", "2019a") points to.
  std::optional<uint32_t> link(std::string_view names, std::string_view year) const;
};

// The citations of the reading view's blocks, by block and then by start. Only numbers in
// `reference_numbers` (the entries of the reference list) count as known.
std::vector<ArticleCitation> locate(const article::Article& article, const parsed::Parsed& parsed,
                                    const std::set<uint32_t>& reference_numbers, const pages::Runs& runs);

// The spans of one block's chosen family (numbered or author-year) as its citations: by start,
// the longer first at equal starts, a span overlapping a kept one dropped; offsets in UTF-16.
std::vector<ArticleCitation> kept_citations(std::string_view block, std::string_view text, std::vector<Span> spans,
                                            bool numbered);

Json to_json(const ArticleCitation& c);

// The numbers of a citation list such as "1, 3–5" (ranges of up to 61 numbers expanded, a
// descending pair kept as its two numbers); nothing when an item is not a number or range.
std::optional<std::vector<uint32_t>> numbers_of(std::string_view list);

}  // namespace vantorel::article_citations
