#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/tile.hpp"

// The tile queries as plain walks over the whole list with pixel-by-pixel
// sampling: the definition the indexed queries of TileMap must agree with.
// Kept for the differential tests and the benchmarks.
namespace cloudhop::reference {

bool Collides(const TileMap& map, float x, float y, float w, float h, const Sprite* body);
bool OverlapsLadder(const TileMap& map, float x, float y, float w, float h);
bool OverlapsTileName(const TileMap& map, std::string_view name, float x, float y, float w, float h);
std::pair<bool, float> OverlapsWaterX(const TileMap& map, float x, float y, float w, float h);
bool HasWaterInColumn(const TileMap& map, std::int64_t col, std::int64_t fromRow, std::int64_t toRow);
std::pair<float, float> WorldBounds(const TileMap& map);
float BottomBound(const TileMap& map);
// The indices of the tiles a box would bump, in list order.
std::vector<std::int64_t> SpecialBlocksHit(const TileMap& map, float x, float y, float w, float h);

}  // namespace cloudhop::reference
