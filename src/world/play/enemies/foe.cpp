#include "world/play/enemies/foe.hpp"

#include "world/base/commons.hpp"

namespace cloudhop::enemies {

void FallAway(PhysicsBody& body, bool& dead, const TileQueries& tiles) {
    constexpr float FallGravity = 1200;
    body.VY += FallGravity * StepSeconds;
    body.Y += body.VY * StepSeconds;
    if (body.Y > tiles.BottomBound() + body.H) dead = true;
}

}  // namespace cloudhop::enemies
