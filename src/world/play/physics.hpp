#pragma once

#include <functional>

#include "world/art/sprite.hpp"
#include "world/level/tile_queries.hpp"

namespace cloudhop {

// The moving box of everything that moves. Moves through the tiles in steps
// of at most one pixel, colliding pixel-exactly with them. A plain value:
// copying it copies the whole state.
struct PhysicsBody {
    // Pixels per second gained each second falling.
    static constexpr float Gravity = 1200.0f;

    float X = 0;
    float Y = 0;
    float VX = 0;
    float VY = 0;
    float W = 0;
    float H = 0;
    bool OnGround = false;
    bool GravityEnabled = true;

    // The sprite whose solid pixels are the body's shape at the moment of
    // asking; when empty or returning none, the whole box is the shape.
    using Shape = std::function<SpritePtr()>;

    // What a move ran into that others may care about: the box at the
    // moment the body's top hit something on its way up.
    struct Contact {
        bool HeadHit = false;
        float X = 0;
        float Y = 0;
    };

    // `sole` is the part of the shape the body stands on, its lowest rows;
    // when empty the whole shape is. Only what is under the sole is ground:
    // it stops a fall, holds the body up when walking down a step, and can
    // be stepped up onto. Anything else met on the way down is slid off.
    Contact Update(const TileQueries& tiles, float dt, const Shape& shape = {}, const Shape& sole = {});
    void slide(const TileQueries& tiles, bool horizontal, float delta, const Shape& shape, const Shape& sole,
               Contact& contact);
    bool overlapsAny(const TileQueries& tiles, const Shape& shape = {}) const;
    // Where the body overlaps a tile: whether the overlap is under its sole.
    bool soleOverlaps(const TileQueries& tiles, const Shape& sole) const;
    // Moves the body sideways by the fewest pixels that free it, or not at all.
    bool slideOff(const TileQueries& tiles, const Shape& shape);

    bool operator==(const PhysicsBody&) const = default;
};

PhysicsBody NewPhysicsBody(float x, float y, float w, float h);

// Whether two values hold the same bits, so that whatever steps one steps
// the other alike: 0 and -0 differ here, and a NaN is the same as itself.
bool SameBits(float a, float b);
bool SameBits(const PhysicsBody& a, const PhysicsBody& b);

}  // namespace cloudhop
