/*
 * Holds shared foe moves: the fall after a stomp, and the clamp that keeps a walking foe between
 * the world's sides.
 */
#include "world/play/enemies/foe.hpp"

#include "world/base/commons.hpp"

namespace cloudhop::enemies {

void FallAway(PhysicsBody& body, bool& dead, const TileQueries& tiles) {
    constexpr float FallGravity = 1200;
    body.VY += FallGravity * StepSeconds;
    body.Y += body.VY * StepSeconds;
    // A foe is dead only once its top edge is more than a body height below BottomBound.
    if (body.Y > tiles.BottomBound() + body.H) dead = true;
}

void KeepInsideWorld(PhysicsBody& body, bool& facingRight, const TileQueries& tiles) {
    const auto [left, right] = tiles.WorldBounds();
    // Empty or inverted bounds leave the foe where it is.
    if (!(left < right)) return;
    if (body.X < left) {
        body.X = left;
        facingRight = true;
    }
    if (body.X + body.W > right) {
        body.X = right - body.W;
        facingRight = false;
    }
}

}  // namespace cloudhop::enemies
