#include "world/play/physics.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include "world/base/commons.hpp"

namespace cloudhop {
namespace {

constexpr int StepUpPixels = 12;
constexpr int GroundSnapPixels = 12;
// How far a body falling onto something beside its sole is pushed aside.
constexpr int SlideOffPixels = 12;

}  // namespace

PhysicsBody NewPhysicsBody(float x, float y, float w, float h) {
    PhysicsBody body;
    body.X = x;
    body.Y = y;
    body.W = w;
    body.H = h;
    return body;
}

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool SameBits(const PhysicsBody& a, const PhysicsBody& b) {
    return SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.VX, b.VX) && SameBits(a.VY, b.VY) &&
           SameBits(a.W, b.W) && SameBits(a.H, b.H) && a.OnGround == b.OnGround && a.GravityEnabled == b.GravityEnabled;
}

PhysicsBody::Contact PhysicsBody::Update(const TileQueries& tiles, float dt, const Shape& shape,
                                         const Shape& sole) {
    Contact contact;
    if (GravityEnabled) VY += Gravity * dt;
    const bool wasOnGround = OnGround;
    OnGround = false;
    slide(tiles, true, VX * dt, shape, sole, contact);
    slide(tiles, false, VY * dt, shape, sole, contact);
    if (!wasOnGround || OnGround || !(VY >= 0)) return contact;
    // Walking down a small step keeps the body on the ground; a ledge met
    // by anything but the sole is no step, and the body falls.
    for (int i = 0; i < GroundSnapPixels; ++i) {
        Y += 1;
        if (overlapsAny(tiles, shape)) {
            if (!soleOverlaps(tiles, sole)) {
                Y -= static_cast<float>(i + 1);
                return contact;
            }
            Y -= 1;
            OnGround = true;
            VY = 0;
            return contact;
        }
    }
    Y -= GroundSnapPixels;
    return contact;
}

bool PhysicsBody::soleOverlaps(const TileQueries& tiles, const Shape& sole) const {
    return !sole || overlapsAny(tiles, sole);
}

bool PhysicsBody::slideOff(const TileQueries& tiles, const Shape& shape) {
    const float x = X;
    const float first = VX < 0 ? -1.0f : 1.0f;
    for (int d = 1; d <= SlideOffPixels; ++d) {
        for (const float side : {first, -first}) {
            X = x + side * static_cast<float>(d);
            if (!overlapsAny(tiles, shape)) return true;
        }
    }
    X = x;
    return false;
}

void PhysicsBody::slide(const TileQueries& tiles, bool horizontal, float delta, const Shape& shape,
                        const Shape& sole, Contact& contact) {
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
            // Step up onto anything at most 12 pixels high under the sole;
            // a corner met higher up, at the shoulder say, is a wall.
            int raised = 0;
            while (raised < StepUpPixels) {
                const bool underSole = soleOverlaps(tiles, sole);
                Y -= 1;
                ++raised;
                if (overlapsAny(tiles, shape)) continue;
                if (underSole) return;
                break;
            }
            Y += static_cast<float>(raised);
            X -= s * step;
            VX = 0;
            return;
        }
        // Falling onto a corner with the belly or a shoulder: slide off it.
        if (s > 0 && !soleOverlaps(tiles, sole) && slideOff(tiles, shape)) continue;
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
