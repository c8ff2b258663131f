/*
 * Builds bees and steps them. A bee flies level between bounds fixed from its start by the facing
 * it is given, with its height set from the step count, and turns at a bound or at a solid tile.
 * Once stomped, only FallAway moves it until it is dead. SameAs compares every field, floats by
 * their bits.
 */
#include "world/play/enemies/bee.hpp"

#include "world/base/commons.hpp"
#include "world/play/enemies/foe.hpp"

namespace cloudhop::enemies {

bool IsBeeType(std::string_view type) { return type.starts_with("bee"); }

Result<Bee> NewBee(EnemyArtCache& cache, const std::string& name, float x, float y) {
    auto art = cache.Art(name, SpriteGroupPrefix(name) + "_b");
    if (!art) return Fail(art.error());
    return Bee(*art, x, y);
}

Bee::Bee(std::shared_ptr<const EnemyArt> art, float x, float y)
    : Body(NewPhysicsBody(x, y, static_cast<float>(art->left->Width), static_cast<float>(art->left->Height))),
      startX_(x), startY_(y), art_(std::move(art)) {
    Body.GravityEnabled = false;
    SetFacingRight(false);
}

void Bee::SetFacingRight(bool right) {
    facingRight_ = right;
    // Update flips facingRight_ directly, not through here, so later turns leave the bounds in
    // place and the bee swings inside this one stretch.
    minX_ = right ? startX_ : startX_ - Range;
    maxX_ = right ? startX_ + Range : startX_;
}

void Bee::Stomp(WorldEvents& events) {
    if (stomped_) return;
    stomped_ = true;
    Body.VX = 0;
    Body.VY = StompVelocityY;
    events.Add(WorldEvent::Stomped);
}

bool Bee::SameAs(const Bee& o) const {
    return SameBits(Body, o.Body) && Dead == o.Dead && facingRight_ == o.facingRight_ && stomped_ == o.stomped_ &&
           steps_ == o.steps_ && SameBits(startX_, o.startX_) && SameBits(startY_, o.startY_) &&
           SameBits(minX_, o.minX_) && SameBits(maxX_, o.maxX_) && art_ == o.art_;
}

float Bee::bobOffset() const {
    // Up a quarter of the way, down through the middle half, up again.
    const int t = steps_ % BobSteps;
    const int quarter = BobSteps / 4;
    // With BobSteps 64, quarter is 16. t = 8 gives level -8 (4 px above the start), t = 16 gives
    // -16, t = 32 gives 0, t = 48 gives 16 (8 px below) and t = 63 gives 1.
    const int level = t < quarter ? -t : t < 3 * quarter ? t - 2 * quarter : BobSteps - t;
    return BobHeight * static_cast<float>(level) / static_cast<float>(quarter);
}

PhysicsBody::Contact Bee::Update(const TileQueries& tiles) {
    if (Dead) return {};
    if (stomped_) {
        FallAway(Body, Dead, tiles);
        return {};
    }
    ++steps_;
    // Wraps at 64 * 6 = 384, a multiple of both periods with an even number of wing frames, so
    // neither the bob nor the wing frames skip at the wrap.
    if (steps_ >= BobSteps * WingSteps) steps_ = 0;
    Body.VX = facingRight_ ? FlySpeed : -FlySpeed;
    Body.VY = 0;
    float x = Body.X + Body.VX * StepSeconds;
    const float y = startY_ + bobOffset();
    const bool pastEnd = facingRight_ ? x > maxX_ : x < minX_;
    // On a turn the bee keeps its x for this step and only its y follows the bob; if even that
    // spot is solid, it holds both.
    if (pastEnd || tiles.Collides(x, y, Body.W, Body.H, nullptr)) {
        facingRight_ = !facingRight_;
        x = Body.X;
    }
    if (!tiles.Collides(x, y, Body.W, Body.H, nullptr)) {
        Body.X = x;
        Body.Y = y;
    }
    return {};
}

SpritePtr Bee::CurrentSprite() const {
    if (stomped_) return art_->stomp;
    const bool wingsUp = (steps_ / WingSteps) % 2 == 1;
    if (facingRight_) return wingsUp ? art_->jumpRight : art_->right;
    return wingsUp ? art_->jumpLeft : art_->left;
}

float Bee::DrawY(const SpritePtr& sprite) const {
    if (stomped_) return Body.Y;
    return Body.Y + Body.H - static_cast<float>(sprite->Height);
}

}  // namespace cloudhop::enemies
