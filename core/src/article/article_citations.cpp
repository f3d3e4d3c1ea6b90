#include "article/article_citations.h"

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

}  // namespace vantorel::article_citations
