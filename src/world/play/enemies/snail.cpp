#include "world/play/enemies/snail.hpp"

#include "world/base/commons.hpp"

namespace cloudhop::enemies {

bool IsSnailType(std::string_view type) { return type.starts_with("snail"); }

Result<Snail> NewSnail(EnemyArtCache& cache, const std::string& name, float x, float y) {
    auto art = cache.Art(name, SpriteGroupPrefix(name) + "_walk");
    if (!art) return Fail(art.error());
    return Snail(*art, x, y);
}

Snail::Snail(std::shared_ptr<const EnemyArt> art, float x, float y)
    : Body(NewPhysicsBody(x, y, static_cast<float>(art->left->Width), static_cast<float>(art->left->Height))),
      startX_(x), startY_(y), art_(std::move(art)) {}

void Snail::Stomp(WorldEvents& events) {
    if (stomped_) return;
    stomped_ = true;
    Body.VX = 0;
    Body.VY = StompVelocityY;
    events.Add(WorldEvent::Stomped);
}

bool Snail::groundAhead(const TileQueries& tiles) const {
    const float probeX = facingRight_ ? Body.X + Body.W : Body.X - 2;
    return tiles.Collides(probeX, Body.Y + Body.H, 2, EdgeDepth, nullptr);
}

PhysicsBody::Contact Snail::Update(const TileQueries& tiles) {
    if (Dead) return {};
    if (stomped_) {
        Body.VY += Gravity * StepSeconds;
        Body.Y += Body.VY * StepSeconds;
        if (Body.Y > tiles.BottomBound() + Body.H) Dead = true;
        return {};
    }
    if (Body.OnGround && !groundAhead(tiles)) facingRight_ = !facingRight_;
    Body.VX = facingRight_ ? WalkSpeed : -WalkSpeed;
    const float speedBefore = Body.VX;
    const auto contact = Body.Update(tiles, StepSeconds);
    if (speedBefore != 0 && Body.VX == 0) facingRight_ = !facingRight_;
    if (++frameStep_ >= 2 * FrameSteps) frameStep_ = 0;

    const auto [left, right] = tiles.WorldBounds();
    if (left < right) {
        if (Body.X < left) {
            Body.X = left;
            facingRight_ = true;
        }
        if (Body.X + Body.W > right) {
            Body.X = right - Body.W;
            facingRight_ = false;
        }
    }
    return contact;
}

SpritePtr Snail::CurrentSprite() const {
    if (stomped_) return art_->stomp;
    const bool stretched = frameStep_ >= FrameSteps;
    if (facingRight_) return stretched ? art_->jumpRight : art_->right;
    return stretched ? art_->jumpLeft : art_->left;
}

float Snail::DrawX(const SpritePtr& sprite) const {
    // Facing left the shell is on the right, so the right edges line up.
    if (facingRight_ || stomped_) return Body.X;
    return Body.X + Body.W - static_cast<float>(sprite->Width);
}

float Snail::DrawY(const SpritePtr& sprite) const {
    if (stomped_) return Body.Y;
    return Body.Y + Body.H - static_cast<float>(sprite->Height);
}

}  // namespace cloudhop::enemies
