#include "engine/physics.hpp"

#include <cmath>

#include "engine/commons.hpp"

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

PhysicsBody::Contact PhysicsBody::Update(const TileQueries& tiles, float dt, const Shape& shape) {
    Contact contact;
    if (GravityEnabled) VY += Gravity * dt;
    const bool wasOnGround = OnGround;
    OnGround = false;
    slide(tiles, true, VX * dt, shape, contact);
    slide(tiles, false, VY * dt, shape, contact);
    if (!wasOnGround || OnGround || !(VY >= 0)) return contact;
    // Walking down a small step keeps the body on the ground.
    for (int i = 0; i < GroundSnapPixels; ++i) {
        Y += 1;
        if (overlapsAny(tiles, shape)) {
            Y -= 1;
            OnGround = true;
            VY = 0;
            return contact;
        }
    }
    Y -= GroundSnapPixels;
    return contact;
}

void PhysicsBody::slide(const TileQueries& tiles, bool horizontal, float delta, const Shape& shape,
                        Contact& contact) {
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
        if (!overlapsAny(tiles, shape)) continue;

        if (horizontal) {
            // Step up onto anything at most 12 pixels high.
            for (int i = 0; i < StepUpPixels; ++i) {
                Y -= 1;
                if (!overlapsAny(tiles, shape)) return;
            }
            Y += StepUpPixels;
            X -= s * step;
            VX = 0;
            return;
        }
        if (s < 0) contact = Contact{true, X, Y};
        Y -= s * step;
        if (s > 0) OnGround = true;
        VY = 0;
        return;
    }
}

bool PhysicsBody::overlapsAny(const TileQueries& tiles, const Shape& shape) const {
    SpritePtr sprite;
    if (shape) sprite = shape();
    return tiles.Collides(X, Y, W, H, sprite);
}

}  // namespace cloudhop
