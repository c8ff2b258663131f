#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "world/base/error.hpp"
#include "world/play/physics.hpp"
#include "world/play/player_input.hpp"
#include "world/art/sprite.hpp"
#include "world/art/spritesheet.hpp"
#include "world/play/world_events.hpp"

namespace cloudhop {

// The player's poses, each facing either way.
enum class Pose : std::uint8_t {
    Idle, IdleL, WalkA, WalkB, WalkAL, WalkBL, Duck, DuckL, Jump, JumpL,
    ClimbA, ClimbB, ClimbAL, ClimbBL, Dead, DeadL,
};

// The player's pictures; each is also the collision shape while shown.
struct PlayerArt {
    SpritePtr idle, idleL;
    SpritePtr walkA, walkB, walkAL, walkBL;
    SpritePtr duck, duckL;
    SpritePtr jump, jumpL;
    SpritePtr climbA, climbB, climbAL, climbBL;
    SpritePtr dead, deadL;
    // Each pose's sole: its lowest solid rows, what it stands on.
    std::array<SpritePtr, 16> soles;
    // The columns of each sole that hold a solid pixel: from the first to
    // one past the last.
    std::array<std::pair<int, int>, 16> soleColumns;

    const SpritePtr& Of(Pose pose) const;
    const SpritePtr& SoleOf(Pose pose) const { return soles[static_cast<size_t>(pose)]; }
};

// The character the player steers: walks, ducks, jumps, climbs, dies in
// water and respawns. A plain value, stepped once per world step with what
// the player holds; it reports what happened instead of playing sounds.
class World;

class Player {
public:
    static constexpr float WalkSpeed = 200;
    static constexpr float DuckFactor = 0.4f;
    static constexpr float JumpVelocity = -620;
    static constexpr float ClimbSpeed = 120;
    static constexpr int WalkFrameSteps = 8;
    static constexpr int ClimbFrameSteps = 11;
    static constexpr float WaterDeathFallSpeed = 100;
    static constexpr float DeathGravity = 1200;
    // A death is over, and the player back in play, within a second.
    static constexpr int RespawnSteps = 54;
    // Back from a death, foes cannot harm him for this long (he blinks), so
    // a respawn beside one is not a second death.
    static constexpr int SafeStepsAfterRespawn = 60;
    // Forgiveness, in steps: a jump still works this long after walking off
    // a ledge, and a press of Up this long before landing jumps on landing.
    static constexpr int CoyoteSteps = 6;
    static constexpr int JumpBufferSteps = 6;
    // Letting go of Up while rising cuts the upward speed to this part of a
    // jump's start speed.
    static constexpr float JumpCutFactor = 0.5f;
    // How far beside a ladder's column the middle of the body may be to
    // hold on to it.
    static constexpr float LadderReach = 4;
    // The lowest rows of a pose, the feet, are what it stands on: as many
    // as the height of a step it can walk up.
    static constexpr int SoleRows = 12;
    // How far in from its side a ledge's top corner is rounded off in the
    // tiles' pictures; a sole resting on that curve, or a toe or heel of
    // it, stands on the ledge's top instead.
    static constexpr float CornerRound = 10;

    PhysicsBody Body;

    // One step. Head hits of the move are returned for the special blocks.
    PhysicsBody::Contact Update(const TileQueries& tiles, PlayerInput input, WorldEvents& events);
    // The picture shown, which is also the collision shape.
    SpritePtr currentSprite() const;
    Pose CurrentPose() const { return pose_; }
    // The picture shown where the player starts, in the editor.
    SpritePtr StaticSprite() const { return facingRight ? art_->idle : art_->idleL; }
    void Kill(WorldEvents& events);
    void SetVictory(bool victory, WorldEvents& events);
    void Reset();
    // Back at the start at once, alive (a retry): as Reset, but the
    // climbing noise is told to stop.
    void Respawn(WorldEvents& events);
    // Moves the start (and the player, as on a reset) to a new place.
    void SetStart(float x, float y);

    bool IsDead() const { return dead; }
    float StartX() const { return startX; }
    float StartY() const { return startY; }
    bool IsClimbing() const { return climbing; }
    bool IsVictorious() const { return victory; }
    bool FacingRight() const { return facingRight; }
    float DeadFallVelocity() const { return deadFallVel; }
    int DeadSteps() const { return deadSteps; }
    bool ClimbSoundActive() const { return climbSoundActive; }
    PlayerInput Input() const { return input_; }
    // Steps left in which a jump still works after walking off a ledge
    // (0 once past them, or after a jump).
    int LateJumpSteps() const { return NoGroundGrace - airSteps_; }
    // Steps left in which an early press of Up still jumps on landing.
    int QueuedJumpSteps() const { return jumpQueued_; }
    // A jump is rising; letting go of Up may still cut it.
    bool JumpRising() const { return jumpRising_; }
    // Steps left in which foes cannot harm him, after a respawn.
    int SafeSteps() const { return safeSteps_; }
    // Where his sole rests on a ledge's rounded corner (the rest of it out
    // over the drop) below the ledge's top: that top, the line he should
    // stand on.
    std::optional<float> LedgeTopAbove(const TileQueries& tiles) const;

private:
    friend class World;  // reads the whole state for fingerprints
    friend Player NewPlayerWithArt(std::shared_ptr<const PlayerArt> art, float x, float y);
    Player() = default;

    void updateDead();
    PhysicsBody::Contact updateAlive(const TileQueries& tiles, PlayerInput input, WorldEvents& events);
    void stopClimbSound(WorldEvents& events);
    void resetJump();
    // The top of a ladder holds up a player coming down onto it.
    void standOnLadderTop(const TileQueries& tiles, float feetBefore);
    // Sunk below a ledge's top at its corner (his sole on the rounded
    // corner, the rest of it over the drop), he stands on the top instead.
    void standOnLedgeTop(const TileQueries& tiles);
    // The pose the state asks for, and taking it where it fits.
    Pose wantedPose() const;
    void settlePose(const TileQueries& tiles);

    std::shared_ptr<const PlayerArt> art_;
    PlayerInput input_;
    bool dead = false;
    bool victory = false;
    float deadFallVel = 0;
    int deadSteps = 0;
    float startX = 0, startY = 0;
    int walkSteps = 0;
    int walkFrame = 0;
    int climbSteps = 0;
    int climbFrame = 0;
    bool climbing = false;
    bool climbSoundActive = false;
    bool facingRight = true;
    bool jumpWasDown = false;
    // The pose shown and collided with. A new pose is taken only where its
    // shape fits: a wider frame taken beside a wall would put the body
    // inside it, where every move collides and he hangs there.
    Pose pose_ = Pose::Idle;
    // Steps ended in the air since the player last stood; past CoyoteSteps
    // (and at once after a jump) the ground no longer counts.
    static constexpr int NoGroundGrace = CoyoteSteps + 1;
    int airSteps_ = NoGroundGrace;
    // Steps in which the last press of Up may still start a jump.
    int jumpQueued_ = 0;
    // A jump is rising and may be cut short.
    bool jumpRising_ = false;
    int safeSteps_ = 0;
};

// The player's sprites from the character sheet, with their mirrored copies
// made once: players made again and again share them (and their textures).
Result<std::shared_ptr<const PlayerArt>> LoadPlayerArt(const Spritesheet& sheet);

// Loads the character sheet and builds a player at (x, y).
Result<Player> NewPlayer(float x, float y);
// The same from a sheet already loaded.
Result<Player> NewPlayerFromSheet(const Spritesheet& sheet, float x, float y);
Player NewPlayerWithArt(std::shared_ptr<const PlayerArt> art, float x, float y);

}  // namespace cloudhop
