#pragma once

#include <span>

#include "engine/blocks/special.hpp"
#include "engine/error.hpp"
#include "engine/sprite.hpp"
#include "engine/spritesheet.hpp"
#include "engine/tile.hpp"

namespace cloudhop {

class SDLRenderer;

// What a view of the tiles shows besides the tiles: where the view starts,
// the water phase, the blocks dipping from a bump and the tiles taken away
// in play (collected coins; tile indices, ascending).
struct TileView {
    float CameraX = 0;
    float WaterScrollX = 0;
    std::span<const blocks::BlockBump> Bumps;
    std::span<const std::int64_t> Hidden = {};
};

// Draws the tiles the view shows, in list order, with their physics
// overlay when that is switched on.
Result<> RenderTiles(SDLRenderer& renderer, const TileMap& map, const Spritesheet& sheet,
                     MirrorCache& mirrors, const TileView& view);

}  // namespace cloudhop
