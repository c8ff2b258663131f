/*
 * Makes and steps fish. A fish rests at restY_ counting down wait_. At zero it leaps with a fixed
 * upward speed and a sideways speed sized to cover LeapDrift over the arc, and moves under its own
 * gravity with no tile checks. On falling back to restY_ it lands, waits again and turns. Only
 * while leaping can it be stomped.
 */
#include "world/play/enemies/fish.hpp"

#include "world/base/commons.hpp"
#include "world/play/enemies/foe.hpp"

namespace cloudhop::enemies {

bool IsFishType(std::string_view type) { return type.starts_with("fish"); }

Result<Fish> NewFish(EnemyArtCache& cache, const std::string& name, float x, float y) {
    auto art = cache.Art(name, SpriteGroupPrefix(name) + "_b");
    if (!art) return Fail(art.error());
    return Fish(*art, x, y);
}

Fish::Fish(std::shared_ptr<const EnemyArt> art, float x, float y)
    : Body(NewPhysicsBody(x, y, static_cast<float>(art->left->Width), static_cast<float>(art->left->Height))),
      startX_(x), startY_(y), art_(std::move(art)) {
    Body.GravityEnabled = false;
    Body.X = x + (TileSize - Body.W) / 2;
    restY_ = y + TileSize - Body.H;
    Body.Y = restY_;
}

void Fish::Stomp(WorldEvents& events) {
    // A fish under water cannot be stomped, so Out() and stompability match.
    if (stomped_ || !leaping_) return;
    stomped_ = true;
    leaping_ = false;
    Body.VX = 0;
    Body.VY = StompVelocityY;
    events.Add(WorldEvent::Stomped);
}

bool Fish::SameAs(const Fish& o) const {
    return SameBits(Body, o.Body) && Dead == o.Dead && facingRight_ == o.facingRight_ && stomped_ == o.stomped_ &&
           leaping_ == o.leaping_ && wait_ == o.wait_ && SameBits(startX_, o.startX_) && SameBits(startY_, o.startY_) &&
           SameBits(restY_, o.restY_) && art_ == o.art_;
}

PhysicsBody::Contact Fish::Update(const TileQueries& tiles) {
    if (Dead) return {};
    if (stomped_) {
        FallAway(Body, Dead, tiles);
        return {};
    }
    if (!leaping_) {
        // wait_ is decremented before the test, so from 60 the 59th step still returns and the
        // 60th step leaps.
        if (--wait_ > 0) return {};
        leaping_ = true;
        Body.VY = LeapVelocityY;
        // Up and down again takes 2 |VY| / g; the drift spreads over it.
        const float airSeconds = 2 * -LeapVelocityY / Gravity;
        Body.VX = (facingRight_ ? LeapDrift : -LeapDrift) / airSeconds;
    }
    // The leap passes through everything: water, banks and all.
    Body.VY += Gravity * StepSeconds;
    Body.X += Body.VX * StepSeconds;
    Body.Y += Body.VY * StepSeconds;
    // Landing is tested only while falling, because the leap starts from restY_ itself.
    if (Body.VY > 0 && Body.Y >= restY_) {
        Body.Y = restY_;
        Body.VX = 0;
        Body.VY = 0;
        leaping_ = false;
        // The next leap waits WaitSteps and drifts back the other way.
        wait_ = WaitSteps;
        facingRight_ = !facingRight_;
    }
    return {};
}

SpritePtr Fish::CurrentSprite() const {
    if (stomped_) return art_->stomp;
    // Tail up on the way up, down on the way down.
    const bool rising = leaping_ && Body.VY < 0;
    if (facingRight_) return rising ? art_->jumpRight : art_->right;
    return rising ? art_->jumpLeft : art_->left;
}

}  // namespace cloudhop::enemies
