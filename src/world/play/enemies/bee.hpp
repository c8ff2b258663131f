#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "world/play/enemies/frog.hpp"
#include "world/base/error.hpp"
#include "world/play/physics.hpp"
#include "world/play/world_events.hpp"

namespace cloudhop::enemies {

// A placement is a bee when its type starts with "bee".
bool IsBeeType(std::string_view type);

// A bee: flies to and fro along a fixed stretch of air from where it was
// placed, first the way it faces, bobbing gently; it ignores gravity and
// turns early at anything solid. Stomped, it drops out of the level.
class Bee {
public:
    static constexpr float FlySpeed = 90;
    // The stretch it patrols, beyond its start in the facing direction.
    static constexpr float Range = 4 * 64;
    // Up and down by this many pixels over BobSteps, a straight zigzag so
    // that no library sine enters the world.
    static constexpr float BobHeight = 8;
    static constexpr int BobSteps = 64;
    static constexpr int WingSteps = 6;
    static constexpr float StompVelocityY = -200;

    PhysicsBody Body;
    bool Dead = false;

    Bee(std::shared_ptr<const EnemyArt> art, float x, float y);

    // Also fixes which way the stretch lies; call before the first step.
    void SetFacingRight(bool right);
    void Stomp(WorldEvents& events);
    PhysicsBody::Contact Update(const TileQueries& tiles);

    SpritePtr CurrentSprite() const;
    SpritePtr StaticSprite() const { return facingRight_ ? art_->right : art_->left; }
    // The wings-up frame is taller: the body stays where it is.
    float DrawY(const SpritePtr& sprite) const;
    bool FacingRight() const { return facingRight_; }
    bool Stomped() const { return stomped_; }
    int Steps() const { return steps_; }
    float StartX() const { return startX_; }
    float StartY() const { return startY_; }
    // Whether `other` is this bee in the same state to the bit: it steps alike.
    bool SameAs(const Bee& other) const;

private:
    float bobOffset() const;

    bool facingRight_ = false;
    bool stomped_ = false;
    int steps_ = 0;
    float startX_ = 0;
    float startY_ = 0;
    float minX_ = 0;
    float maxX_ = 0;
    std::shared_ptr<const EnemyArt> art_;
};

// A bee of the named kind at (x, y), facing left until told otherwise.
Result<Bee> NewBee(EnemyArtCache& art, const std::string& name, float x, float y);

}  // namespace cloudhop::enemies
