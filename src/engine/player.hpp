#pragma once

#include <memory>

#include "engine/error.hpp"
#include "engine/input.hpp"
#include "engine/physics.hpp"
#include "engine/sdl_renderer.hpp"
#include "engine/sprite.hpp"
#include "engine/spritesheet.hpp"

namespace cloudhop {

class TileMap;

// The character under keyboard control: walks, ducks, jumps, climbs, dies
// in water and respawns. Its current sprite is its collision shape, so the
// body calls back into the player; players therefore stay where they are
// made (held by pointer).
class Player {
public:
    static constexpr float WalkSpeed = 200;
    static constexpr float DuckFactor = 0.4f;
    static constexpr float JumpVelocity = -620;
    static constexpr float ClimbSpeed = 120;
    static constexpr float WalkFramePeriod = 0.12f;
    static constexpr float ClimbFramePeriod = 0.18f;
    static constexpr float WaterDeathFallSpeed = 100;
    static constexpr float DeathGravity = 1200;
    static constexpr float RespawnDelay = 3;

    PhysicsBody Body;

    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void Update(TileMap& tilemap, float dt);
    SpritePtr currentSprite() const;
    Result<> Render(SDLRenderer& renderer, float x, float y) const;
    Result<> RenderStatic(SDLRenderer& renderer, float x, float y) const;
    void Kill();
    void SetVictory(bool victory);
    void Reset();

    bool IsDead() const { return dead; }
    float StartX() const { return startX; }
    float StartY() const { return startY; }
    bool IsClimbing() const { return climbing; }
    bool IsVictorious() const { return victory; }
    bool FacingRight() const { return facingRight; }
    float DeadFallVelocity() const { return deadFallVel; }
    float DeadTimer() const { return deadTimer; }
    bool ClimbSoundActive() const { return climbSoundActive; }

private:
    friend Result<std::unique_ptr<Player>> NewPlayerFromSheet(const Spritesheet& sheet, float x,
                                                              float y, const KeyState& keys);
    explicit Player(const KeyState& keys) : keys_(keys) {}

    void updateDead(TileMap& tilemap, float dt);
    void updateAlive(TileMap& tilemap, float dt);
    void stopClimbSound();
    void freshBody();

    const KeyState& keys_;
    bool dead = false;
    bool victory = false;
    SpritePtr deadAnim, deadAnimL;
    float deadFallVel = 0;
    float deadTimer = 0;
    float startX = 0, startY = 0;
    SpritePtr sprIdle, sprIdleL;
    SpritePtr sprWalkA, sprWalkB, sprWalkAL, sprWalkBL;
    SpritePtr sprDuck, sprDuckL;
    SpritePtr sprJump, sprJumpL;
    SpritePtr sprClimbA, sprClimbB, sprClimbAL, sprClimbBL;
    float walkTimer = 0;
    int walkFrame = 0;
    float climbTimer = 0;
    int climbFrame = 0;
    bool climbing = false;
    bool climbSoundActive = false;
    bool facingRight = true;
    bool jumpWasDown = false;
    // While the body moves, OnGround reads false; the shape is chosen from
    // where the player stood when the frame began, so that the duck pose
    // really is the shape when ducking under something.
    bool moving_ = false;
    bool groundedAtFrameStart_ = false;
};

// Loads the character sheet and builds a player at (x, y) reading the keys.
Result<std::unique_ptr<Player>> NewPlayer(float x, float y, const KeyState& keys = SystemKeys());
// The same from a sheet already loaded.
Result<std::unique_ptr<Player>> NewPlayerFromSheet(const Spritesheet& sheet, float x, float y,
                                                   const KeyState& keys = SystemKeys());

}  // namespace cloudhop
