#include "payload.h"

namespace vantorel::payload {

Json to_json(const CountsPayload& p) {
  return Json{{"title", p.title},
              {"abstractWords", p.abstract_words},
              {"bodyWords", p.body_words},
              {"references", p.references},
              {"displayItems", p.display_items},
              {"tables", p.tables},
              {"figures", p.figures},
              {"authors", p.authors},
              {"keywords", util::or_null(p.keywords)},
              {"authorsPending", p.authors_pending},
              {"pagesRead", p.pages_read},
              {"pagesTotal", p.pages_total},
              {"abstractText", p.abstract_text},
              {"bodyText", p.body_text},
              {"tiles", p.tiles}};
}

}  // namespace vantorel::payload
