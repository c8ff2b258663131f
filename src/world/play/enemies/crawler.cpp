/*
 * Steps the crawling foes. In each step it turns at the edge of its ledge, sets its speed and
 * moves through the physics body, then turns again if a wall stopped it and is clamped to the
 * world's sides. Once stomped, it only falls away.
 */
#include "world/play/enemies/crawler.hpp"

#include "world/base/commons.hpp"
#include "world/play/enemies/foe.hpp"

namespace cloudhop::enemies {

Crawler::Crawler(std::shared_ptr<const EnemyArt> art, float x, float y, float speed, int frameSteps)
    : Body(NewPhysicsBody(x, y, static_cast<float>(art->left->Width), static_cast<float>(art->left->Height))),
      speed_(speed), frameSteps_(frameSteps), startX_(x), startY_(y), art_(std::move(art)) {}

void Crawler::Stomp(WorldEvents& events) {
    if (stomped_) return;
    stomped_ = true;
    Body.VX = 0;
    Body.VY = StompVelocityY;
    events.Add(WorldEvent::Stomped);
}

bool Crawler::groundAhead(const TileQueries& tiles) const {
    // The probe is a strip 2 px wide just past the leading edge, reaching EdgeDepth down from the
    // feet. With no solid pixel there, the crawler turns.
    const float probeX = facingRight_ ? Body.X + Body.W : Body.X - 2;
    return tiles.Collides(probeX, Body.Y + Body.H, 2, EdgeDepth, nullptr);
}

PhysicsBody::Contact Crawler::Update(const TileQueries& tiles) {
    if (Dead) return {};
    if (stomped_) {
        FallAway(Body, Dead, tiles);
        return {};
    }
    // This is tested only on the ground, because in the air nothing lies ahead and the crawler
    // would flip every step.
    if (Body.OnGround && !groundAhead(tiles)) facingRight_ = !facingRight_;
    Body.VX = facingRight_ ? speed_ : -speed_;
    const float speedBefore = Body.VX;
    const auto contact = Body.Update(tiles, StepSeconds);
    if (speedBefore != 0 && Body.VX == 0) facingRight_ = !facingRight_;
    // frameStep_ runs from 0 to 2 * frameSteps_ - 1. With frameSteps_ 10, steps 0 to 9 show the
    // first picture and 10 to 19 the second.
    if (++frameStep_ >= 2 * frameSteps_) frameStep_ = 0;

    KeepInsideWorld(Body, facingRight_, tiles);
    return contact;
}

bool Crawler::SameAs(const Crawler& o) const {
    return SameBits(Body, o.Body) && Dead == o.Dead && facingRight_ == o.facingRight_ && stomped_ == o.stomped_ &&
           frameStep_ == o.frameStep_ && SameBits(speed_, o.speed_) && frameSteps_ == o.frameSteps_ &&
           SameBits(startX_, o.startX_) && SameBits(startY_, o.startY_) && art_ == o.art_;
}

SpritePtr Crawler::CurrentSprite() const {
    if (stomped_) return art_->stomp;
    const bool second = frameStep_ >= frameSteps_;
    if (facingRight_) return second ? art_->jumpRight : art_->right;
    return second ? art_->jumpLeft : art_->left;
}

}  // namespace cloudhop::enemies
