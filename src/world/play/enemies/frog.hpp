#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "world/base/error.hpp"
#include "world/play/physics.hpp"
#include "world/art/spritesheet.hpp"
#include "world/play/world_events.hpp"

namespace cloudhop::enemies {

enum frogState { frogWalking = 0, frogJumping = 1, frogStomped = 2 };

// The pictures of one kind of frog, facing both ways and upside down.
// Other enemies use the same set, with their second frame as "jump".
struct FrogArt {
    SpritePtr left, right, jumpLeft, jumpRight, stomp;
};
using EnemyArt = FrogArt;

// Loads the enemy sheet once and makes each kind's mirrored copies once,
// so that frogs made again and again (every reset, every editor frame) share
// sprite objects and the renderer's textures do not pile up.
class EnemyArtCache {
public:
    EnemyArtCache() = default;
    // Uses a sheet already loaded instead of the enemy sheet file.
    explicit EnemyArtCache(SpritesheetPtr sheet) : sheet_(std::move(sheet)) {}

    Result<std::shared_ptr<const FrogArt>> Art(const std::string& name);
    // An enemy kind whose second picture has its own name; without such a
    // sprite the first picture serves for both.
    Result<std::shared_ptr<const EnemyArt>> Art(const std::string& name, const std::string& second);

private:
    // `kind` names the enemy in errors.
    Result<std::shared_ptr<const EnemyArt>> load(const std::string& kind, const std::string& name,
                                                 const std::string& second);

    SpritesheetPtr sheet_;
    std::unordered_map<std::string, std::shared_ptr<const FrogArt>> kinds_;
};

// A frog: walks, turns at walls and water, hops every two seconds, and can
// be stomped. A plain value stepped once per world step.
class Frog {
public:
    static constexpr float WalkSpeed = 80;
    static constexpr int HopSteps = 120;
    static constexpr float HopVelocityY = -480;
    static constexpr float HopVelocityX = 120;
    static constexpr float WaterLookAhead = 8;
    static constexpr float StompVelocityY = -200;

    PhysicsBody Body;
    bool Dead = false;

    Frog(std::shared_ptr<const FrogArt> art, float x, float y);

    void SetFacingRight(bool right) { facingRight = right; }
    void Stomp(WorldEvents& events);
    // One step. Head hits of the move are returned for the special blocks.
    PhysicsBody::Contact Update(const TileQueries& tiles);

    // The picture for the frog's state, and the one shown at its start.
    SpritePtr CurrentSprite() const;
    SpritePtr StaticSprite() const { return facingRight ? art_->right : art_->left; }
    bool FacingRight() const { return facingRight; }
    frogState State() const { return state; }
    bool Stomped() const { return state == frogStomped; }
    int HopStepsLeft() const { return hopSteps; }
    float StartX() const { return startX; }
    float StartY() const { return startY; }
    // Whether `other` is this frog in the same state to the bit: it steps alike.
    bool SameAs(const Frog& other) const;

private:
    void turnAround() { facingRight = !facingRight; }

    bool facingRight = true;
    frogState state = frogWalking;
    int hopSteps = HopSteps;
    float startX = 0;
    float startY = 0;
    std::shared_ptr<const FrogArt> art_;
};

// A frog of the named kind at (x, y), facing right until told otherwise.
Result<Frog> NewFrog(EnemyArtCache& art, const std::string& name, float x, float y);

}  // namespace cloudhop::enemies
