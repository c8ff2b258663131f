#pragma once

#include <span>

#include "world/play/blocks/special.hpp"
#include "world/base/error.hpp"
#include "world/art/sprite.hpp"
#include "world/art/spritesheet.hpp"
#include "world/level/tile.hpp"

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
    // How wide the view is in level pixels: the canvas, or more zoomed out.
    float Width = 1280;
    // Tile indices, ascending, drawn with their "_raised" picture where the
    // sheet has one: the flags reached.
    std::span<const std::int64_t> Raised = {};
};

// Draws the tiles the view shows, in list order, with their physics
// overlay when that is switched on.
Result<> RenderTiles(SDLRenderer& renderer, const TileMap& map, const Spritesheet& sheet,
                     MirrorCache& mirrors, const TileView& view);

}  // namespace cloudhop
