#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "world/play/enemies/frog.hpp"
#include "world/base/error.hpp"
#include "world/play/physics.hpp"
#include "world/play/world_events.hpp"

namespace cloudhop::enemies {

// A placement is a snail when its type starts with "snail".
bool IsSnailType(std::string_view type);

// A snail: crawls slowly and turns round at walls, at the edge of what it
// stands on (so it never falls or walks into water) and at the sides of
// the world. Stomping it knocks it out of the level as it does a frog.
class Snail {
public:
    static constexpr float WalkSpeed = 40;
    static constexpr int FrameSteps = 16;
    // How far below its feet the ground ahead is looked for: a slope down
    // is walked, a drop is not.
    static constexpr float EdgeDepth = 16;
    static constexpr float StompVelocityY = -200;
    static constexpr float Gravity = 1200;

    PhysicsBody Body;
    bool Dead = false;

    Snail(std::shared_ptr<const EnemyArt> art, float x, float y);

    void SetFacingRight(bool right) { facingRight_ = right; }
    void Stomp(WorldEvents& events);
    PhysicsBody::Contact Update(const TileQueries& tiles);

    SpritePtr CurrentSprite() const;
    SpritePtr StaticSprite() const { return facingRight_ ? art_->right : art_->left; }
    // Where the current picture goes: the frames differ in size, and the
    // shell stays put while the body stretches.
    float DrawX(const SpritePtr& sprite) const;
    float DrawY(const SpritePtr& sprite) const;
    bool FacingRight() const { return facingRight_; }
    bool Stomped() const { return stomped_; }
    int FrameStep() const { return frameStep_; }
    float StartX() const { return startX_; }
    float StartY() const { return startY_; }

private:
    bool groundAhead(const TileQueries& tiles) const;

    bool facingRight_ = false;
    bool stomped_ = false;
    int frameStep_ = 0;
    float startX_ = 0;
    float startY_ = 0;
    std::shared_ptr<const EnemyArt> art_;
};

// A snail of the named kind at (x, y), facing left until told otherwise.
Result<Snail> NewSnail(EnemyArtCache& art, const std::string& name, float x, float y);

}  // namespace cloudhop::enemies
