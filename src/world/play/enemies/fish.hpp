#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "world/base/error.hpp"
#include "world/play/enemies/frog.hpp"
#include "world/play/physics.hpp"
#include "world/play/world_events.hpp"

namespace cloudhop::enemies {

// A placement is a fish when its type starts with "fish".
bool IsFishType(std::string_view type);

// A fish: waits under the water of the cell it was placed in, then leaps
// out in an arc, drifting half a cell the way it faces, and falls back;
// after each leap it turns, so it leaps to and fro over its pool. Only out
// of the water can it be touched (or stomped); underwater it is hidden.
class Fish {
public:
    // Steps under water before the first leap, and between leaps.
    static constexpr int FirstWaitSteps = 60;
    static constexpr int WaitSteps = 150;
    // A leap rises about two and a half cells above the fish's cell.
    static constexpr float LeapVelocityY = -660;
    static constexpr float LeapDrift = 32;
    static constexpr float Gravity = 1200;
    static constexpr float StompVelocityY = -200;

    PhysicsBody Body;
    bool Dead = false;

    // (x, y) is the top-left corner of its cell: it waits at the bottom of
    // it, in the middle.
    Fish(std::shared_ptr<const EnemyArt> art, float x, float y);

    void SetFacingRight(bool right) { facingRight_ = right; }
    void Stomp(WorldEvents& events);
    PhysicsBody::Contact Update(const TileQueries& tiles);

    // Out of the water: seen, deadly to touch and stompable.
    bool Out() const { return leaping_ || stomped_; }
    SpritePtr CurrentSprite() const;
    SpritePtr StaticSprite() const { return facingRight_ ? art_->right : art_->left; }
    bool FacingRight() const { return facingRight_; }
    bool Stomped() const { return stomped_; }
    bool Leaping() const { return leaping_; }
    int WaitStepsLeft() const { return wait_; }
    float StartX() const { return startX_; }
    float StartY() const { return startY_; }
    // Whether `other` is this fish in the same state to the bit: it steps alike.
    bool SameAs(const Fish& other) const;

private:
    bool facingRight_ = false;
    bool stomped_ = false;
    bool leaping_ = false;
    int wait_ = FirstWaitSteps;
    float startX_ = 0;
    float startY_ = 0;
    // Where it waits under water.
    float restY_ = 0;
    std::shared_ptr<const EnemyArt> art_;
};

// A fish of the named kind in the cell whose corner is (x, y), facing left
// until told otherwise.
Result<Fish> NewFish(EnemyArtCache& art, const std::string& name, float x, float y);

}  // namespace cloudhop::enemies
