#pragma once

#include <functional>

#include "engine/sprite.hpp"
#include "engine/tile_queries.hpp"

namespace cloudhop {

// The moving box of everything that moves. Moves through the tiles in steps
// of at most one pixel, colliding pixel-exactly with them. A plain value:
// copying it copies the whole state.
struct PhysicsBody {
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

    Contact Update(const TileQueries& tiles, float dt, const Shape& shape = {});
    void slide(const TileQueries& tiles, bool horizontal, float delta, const Shape& shape,
               Contact& contact);
    bool overlapsAny(const TileQueries& tiles, const Shape& shape = {}) const;

    bool operator==(const PhysicsBody&) const = default;
};

PhysicsBody NewPhysicsBody(float x, float y, float w, float h);

}  // namespace cloudhop
