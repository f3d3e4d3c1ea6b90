/*
 * Returns the page of the first text, in list order, holding a line that is only an optionally
 * numbered references heading, else nothing.
 */
#include "article/refs_page.h"

#include "util/regex.h"

namespace vantorel::article {

std::optional<uint32_t> refs_page_from_text(const pages::Texts& texts) {
  static const util::Regex heading(R"((?im)^\s*(?:\d+\.?\s*)?(references?|bibliography|literature cited)\s*:?\s*$)");
  for (const pages::Text& t : texts)
    if (heading.test(t.text)) return t.page;
  return std::nullopt;
}

}  // namespace vantorel::article
