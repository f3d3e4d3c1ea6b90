#pragma once
// Finding tiles: how far each result card's number or list can be trusted.
#include <map>
#include <string>

#include "util/json.h"

namespace vantorel::structure {
struct DocStructure;
}

namespace vantorel::tiles {

struct TileState {
  std::string reason;  // a dotted finding id; empty for a verified tile
  std::string note;
  std::string state;   // "verified", "needs_review" or "unavailable"

  static TileState verified();
  static TileState review(std::string reason, std::string note);
  static TileState unavailable(std::string reason, std::string note);
};

// Tile name -> state, ordered by name.
using TileMap = std::map<std::string, TileState>;

// The eight tiles the structure decides (every tile but "keywords").
TileMap states(const structure::DocStructure& doc);

Json to_json(const TileState& t);
Json to_json(const TileMap& tiles);

}  // namespace vantorel::tiles
