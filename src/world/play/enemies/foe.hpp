#pragma once

#include "world/level/tile_queries.hpp"
#include "world/play/physics.hpp"

namespace cloudhop::enemies {

// What every foe does once stomped: pops up and falls away upside down
// through everything, gone for good once below the world.
void FallAway(PhysicsBody& body, bool& dead, const TileQueries& tiles);

// Puts a foe that walked out past a side of the world back inside, facing
// inward.
void KeepInsideWorld(PhysicsBody& body, bool& facingRight, const TileQueries& tiles);

}  // namespace cloudhop::enemies
