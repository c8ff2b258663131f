#pragma once

#include <string>
#include <vector>

#include "world/art/spritesheet.hpp"
#include "world/level/entity.hpp"
#include "world/level/tile.hpp"

namespace cloudhop {

// What a level needs beyond readable files, checked before it can be
// chosen so that nothing in it can end the game later.

// The first placed enemy whose kind has no picture in the enemy sheet, as
// "<file>: enemy "frog_x" at cell (3, 4) has no picture ...", or "" when
// every enemy can be made. Placements that are no enemy are not looked at.
std::string MissingEnemyPicture(const std::vector<PlacedEntity>& placements, const Spritesheet& enemies,
                                const std::string& file);

// One line for each tile name the tile sheet does not know, at the first
// cell that has it: such a tile stays in the level (a save keeps it) and
// acts as a solid wall that shows nothing.
std::vector<std::string> UnknownTileNames(const TileMap& tiles, const Spritesheet& sheet, const std::string& file);

}  // namespace cloudhop
