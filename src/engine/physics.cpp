#include "engine/physics.hpp"

#include <cmath>

#include "engine/tile.hpp"

namespace cloudhop {
namespace {

constexpr float Gravity = 1200.0f;
constexpr int StepUpPixels = 12;
constexpr int GroundSnapPixels = 12;

}  // namespace

PhysicsBody NewPhysicsBody(float x, float y, float w, float h) {
    PhysicsBody body;
    body.X = x;
    body.Y = y;
    body.W = w;
    body.H = h;
    return body;
}

void PhysicsBody::Update(TileMap& tilemap, float dt) {
    if (GravityEnabled) VY += Gravity * dt;
    const bool wasOnGround = OnGround;
    OnGround = false;
    slide(tilemap, true, VX * dt);
    slide(tilemap, false, VY * dt);
    if (!wasOnGround || OnGround || !(VY >= 0)) return;
    // Walking down a small step keeps the body on the ground.
    for (int i = 0; i < GroundSnapPixels; ++i) {
        Y += 1;
        if (overlapsAny(tilemap)) {
            Y -= 1;
            OnGround = true;
            VY = 0;
            return;
        }
    }
    Y -= GroundSnapPixels;
}

void PhysicsBody::slide(TileMap& tilemap, bool horizontal, float delta) {
    if (delta == 0) return;
    const float s = delta < 0 ? -1.0f : 1.0f;
    float left = std::fabs(delta);
    while (left > 0) {
        const float step = left < 1 ? left : 1;
        // A move so long that unit steps no longer shorten it (or an
        // infinite one) would never end; it is dropped.
        if (left - step == left) return;
        left -= step;
        (horizontal ? X : Y) += s * step;
        if (!overlapsAny(tilemap)) continue;

        if (horizontal) {
            // Step up onto anything at most 12 pixels high.
            for (int i = 0; i < StepUpPixels; ++i) {
                Y -= 1;
                if (!overlapsAny(tilemap)) return;
            }
            Y += StepUpPixels;
            X -= s * step;
            VX = 0;
            return;
        }
        if (s < 0) tilemap.tryBumpSpecialBlock(*this);
        Y -= s * step;
        if (s > 0) OnGround = true;
        VY = 0;
        return;
    }
}

bool PhysicsBody::overlapsAny(const TileMap& tilemap) const {
    SpritePtr shape;
    if (SpriteFunc) shape = SpriteFunc();
    return tilemap.Collides(X, Y, W, H, shape);
}

}  // namespace cloudhop
