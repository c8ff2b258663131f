#pragma once

#include <functional>

#include "engine/sprite.hpp"

namespace cloudhop {

class TileMap;

// The moving box of everything that moves. Moves through the tile map in
// steps of at most one pixel, colliding pixel-exactly with the tiles.
struct PhysicsBody {
    float X = 0;
    float Y = 0;
    float VX = 0;
    float VY = 0;
    float W = 0;
    float H = 0;
    bool OnGround = false;
    bool GravityEnabled = true;
    // The sprite whose solid pixels are the body's shape right now; when
    // empty or returning none, the whole box is the shape.
    std::function<SpritePtr()> SpriteFunc;

    void Update(TileMap& tilemap, float dt);
    void slide(TileMap& tilemap, bool horizontal, float delta);
    bool overlapsAny(const TileMap& tilemap) const;
};

PhysicsBody NewPhysicsBody(float x, float y, float w, float h);

}  // namespace cloudhop
