#include "run/payload.h"

namespace vantorel::payload {
namespace {

tiles::TileState keywords_tile(const std::optional<std::vector<keywords_llm::Keyword>>& keywords, bool label_found) {
  if (!keywords)
    return tiles::TileState::unavailable("keywords.not-read",
                                         "The keywords were not read, so whether a keyword list is printed is not "
                                         "known.");
  if (!keywords->empty()) return tiles::TileState::verified();
  if (label_found)
    return tiles::TileState::unavailable("keywords.not-read",
                                         "A keyword list is printed, but its keywords could not be read.");
  return tiles::TileState::unavailable("keywords.none-printed", "No keyword list was found on the first pages.");
}

}  // namespace

CountsPayload CountsPayload::build(std::string title, const structure::Counts& counts, bool authors_pending,
                                   uint16_t pages_read, uint16_t pages_total, std::string abstract_text,
                                   std::string body_text, tiles::TileMap tiles) {
  CountsPayload p;
  p.title = std::move(title);
  p.counts = counts;
  p.authors_pending = authors_pending;
  p.pages_read = pages_read;
  p.pages_total = pages_total;
  p.abstract_text = std::move(abstract_text);
  p.body_text = std::move(body_text);
  p.tiles = std::move(tiles);
  return p;
}

CountsPayload CountsPayload::with_keywords(CountsPayload payload,
                                           std::optional<std::vector<keywords_llm::Keyword>> keywords,
                                           bool label_found) {
  payload.tiles["keywords"] = keywords_tile(keywords, label_found);
  payload.keywords = keywords ? std::move(*keywords) : std::vector<keywords_llm::Keyword>{};
  return payload;
}

Json to_json(const CountsPayload& p) {
  const auto& c = p.counts;
  Json out{{"title", p.title},
           {"abstractWords", c.abstract_words},
           {"bodyWords", c.body_words},
           {"references", c.references},
           {"displayItems", c.display_items},
           {"tables", c.tables},
           {"figures", c.figures},
           {"authors", c.authors},
           {"keywords", p.keywords ? keywords_llm::to_json(*p.keywords) : Json(nullptr)},
           {"authorsPending", p.authors_pending},
           {"pagesRead", p.pages_read},
           {"pagesTotal", p.pages_total},
           {"abstractText", p.abstract_text},
           {"bodyText", p.body_text},
           {"tiles", tiles::to_json(p.tiles)}};
  util::put_nonempty(out, "pagesUnread", p.pages_unread);
  return out;
}

}  // namespace vantorel::payload
