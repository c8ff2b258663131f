#pragma once

#include "world/level/tile_queries.hpp"
#include "world/play/physics.hpp"

namespace cloudhop::enemies {

// What every foe does once stomped: pops up and falls away upside down
// through everything, gone for good once below the world.
void FallAway(PhysicsBody& body, bool& dead, const TileQueries& tiles);

}  // namespace cloudhop::enemies
