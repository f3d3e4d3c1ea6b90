#include "tiles.h"

namespace vantorel::tiles {

TileState TileState::verified() { return TileState{"", "", "verified"}; }

TileState TileState::review(std::string reason, std::string note) {
  return TileState{std::move(reason), std::move(note), "needs_review"};
}

TileState TileState::unavailable(std::string reason, std::string note) {
  return TileState{std::move(reason), std::move(note), "unavailable"};
}

// Stand-in until the tile rules land: no tile is decided.
TileMap states(const structure::DocStructure&) { return {}; }

Json to_json(const TileState& t) {
  Json o{{"state", t.state}};
  util::put_nonempty(o, "reason", t.reason);
  util::put_nonempty(o, "note", t.note);
  return o;
}

Json to_json(const TileMap& tiles) {
  Json o = Json::object();
  for (const auto& [name, tile] : tiles) o[name] = to_json(tile);
  return o;
}

}  // namespace vantorel::tiles
