#pragma once

#include <memory>

#include "world/play/enemies/frog.hpp"
#include "world/play/physics.hpp"
#include "world/play/world_events.hpp"

namespace cloudhop::enemies {

// A foe that crawls along its ledge, as snails and slimes do: turns round
// at walls, at the edge of what it stands on (so it never falls or walks
// into water) and at the sides of the world, showing its two pictures in
// turn. Stomping it knocks it out of the level as it does a frog.
class Crawler {
public:
    static constexpr float StompVelocityY = -200;
    // How far below its feet the ground ahead is looked for: a slope down
    // is walked, a drop is not.
    static constexpr float EdgeDepth = 16;

    PhysicsBody Body;
    bool Dead = false;

    void SetFacingRight(bool right) { facingRight_ = right; }
    void Stomp(WorldEvents& events);
    PhysicsBody::Contact Update(const TileQueries& tiles);

    SpritePtr CurrentSprite() const;
    SpritePtr StaticSprite() const { return facingRight_ ? art_->right : art_->left; }
    bool FacingRight() const { return facingRight_; }
    bool Stomped() const { return stomped_; }
    int FrameStep() const { return frameStep_; }
    float StartX() const { return startX_; }
    float StartY() const { return startY_; }
    // Whether `other` is this foe in the same state to the bit: it steps alike.
    bool SameAs(const Crawler& other) const;

protected:
    // `speed` in pixels a second; each picture shows for `frameSteps`.
    Crawler(std::shared_ptr<const EnemyArt> art, float x, float y, float speed, int frameSteps);

private:
    bool groundAhead(const TileQueries& tiles) const;

    bool facingRight_ = false;
    bool stomped_ = false;
    int frameStep_ = 0;
    float speed_ = 0;
    int frameSteps_ = 1;
    float startX_ = 0;
    float startY_ = 0;
    std::shared_ptr<const EnemyArt> art_;
};

}  // namespace cloudhop::enemies
