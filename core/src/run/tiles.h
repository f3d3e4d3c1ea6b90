#pragma once
// Finding tiles: how far each result card's number or list can be trusted.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

  bool operator==(const TileState&) const = default;
};

// Tile name -> state, ordered by name.
using TileMap = std::map<std::string, TileState>;

// The eight tiles the structure decides (every tile but "keywords").
TileMap states(const structure::DocStructure& doc);

// (reason, note) for the first affiliation text that reads as running text, as names,
// or as two entries run together; nothing when every text looks like an affiliation.
std::optional<std::pair<std::string, std::string>> affiliation_doubt(const std::vector<std::string>& texts);

// The first six words of a text joined by single spaces (fewer when it has fewer).
std::string short_words(std::string_view text);

Json to_json(const TileState& t);
Json to_json(const TileMap& tiles);

}  // namespace vantorel::tiles
