#include "article/article_citations.h"

#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::article_citations {

// Stand-in until the citation reader lands: no citation is located.
std::vector<ArticleCitation> locate(const article::Article&, const parsed::Parsed&, const std::set<uint32_t>&,
                                    const pages::Runs&) {
  return {};
}

Json to_json(const ArticleCitation& c) {
  Json o{{"block", c.block}, {"start", c.start}, {"end", c.end}, {"text", c.text}, {"form", c.form}, {"refs", c.refs}};
  util::put_nonempty(o, "lead", c.lead);
  return o;
}

std::optional<std::vector<uint32_t>> numbers_of(std::string_view list) {
  static const util::Regex kItem(R"(^\s*(\d{1,3})\s*(?:[–—-]\s*(\d{1,3}))?\s*$)");
  std::vector<uint32_t> out;
  for (std::string_view item : util::split_any(list, ",;")) {
    const auto m = kItem.search(item);
    // Digits of other scripts match \d but are no citation number.
    const auto a = m ? util::parse_u32(m->str(item, 1)) : std::nullopt;
    const auto b = m && m->has(2) ? util::parse_u32(m->str(item, 2)) : a;
    if (!a || !b) return std::nullopt;
    if (*b > *a && *b - *a > 60) return std::nullopt;
    if (*b >= *a) {
      for (uint32_t n = *a; n <= *b; ++n) out.push_back(n);
    } else {
      out.push_back(*a);
      out.push_back(*b);
    }
  }
  return out;
}

}  // namespace vantorel::article_citations
