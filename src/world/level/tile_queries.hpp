#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "world/art/sprite.hpp"

namespace cloudhop {

// What moving things ask of the tiles around them. The game answers from
// the indexed tile map; the tests also answer from a plain reference, so
// the player and the frogs can be run against both.
class TileQueries {
public:
    virtual ~TileQueries() = default;

    // Whether a box whose collision shape is `body` (none: the whole box)
    // hits a solid pixel of any tile.
    virtual bool Collides(float x, float y, float w, float h, const SpritePtr& body) const = 0;
    virtual bool OverlapsLadder(float x, float y, float w, float h) const = 0;
    virtual bool OverlapsTileName(std::string_view name, float x, float y, float w, float h) const = 0;
    // The first water tile in list order that the box overlaps, and the x
    // that puts the box just left or right of it.
    virtual std::pair<bool, float> OverlapsWaterX(float x, float y, float w, float h) const = 0;
    virtual bool HasWaterInColumn(std::int64_t col, std::int64_t fromRow, std::int64_t toRow) const = 0;
    // Left edge of the leftmost column and right edge of the rightmost.
    virtual std::pair<float, float> WorldBounds() const = 0;
    virtual float BottomBound() const = 0;
    // The indices, in list order, of the special blocks that can still be
    // bumped and that the box overlaps.
    virtual std::vector<std::int64_t> SpecialBlocksHit(float x, float y, float w, float h) const = 0;
};

}  // namespace cloudhop
