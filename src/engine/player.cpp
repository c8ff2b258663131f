/*
 * Runs the player character. NewPlayerFromSheet gathers every sprite and its mirror image, then
 * each frame Update takes one of three paths. Victory freezes the body, and death runs a fall done
 * by hand that respawns at the start point. Otherwise updateAlive turns held keys into walking,
 * ducking, climbing and jumping; it plays sounds, steps the animation, checks water and moves the
 * body through the tiles. currentSprite derives the picture from this state for rendering and for
 * the body's shape during the move.
 */
#include "engine/player.hpp"

#include "engine/commons.hpp"
#include "engine/sound.hpp"
#include "engine/spritesheet.hpp"
#include "engine/tile.hpp"

namespace cloudhop {
namespace {

constexpr const char* ClimbingSound = "assets/sfx/player-climbing.wav";
constexpr const char* JumpSound = "assets/sfx/player-jump.wav";
constexpr const char* DeadSound = "assets/sfx/player-dead.wav";

}  // namespace

Result<std::unique_ptr<Player>> NewPlayer(float x, float y, const KeyState& keys) {
    auto sheet = LoadSpritesheet("assets/spritesheet-characters-default.xml");
    if (!sheet) return Fail(Errorf("player: load spritesheet: %w", sheet.error()));
    return NewPlayerFromSheet(**sheet, x, y, keys);
}

Result<std::unique_ptr<Player>> NewPlayerFromSheet(const Spritesheet& sheet, float x, float y,
                                                   const KeyState& keys) {
    // Any sprite missing from the sheet fails the whole player. Left-facing and dead pictures are
    // flipped copies, not sheet sprites.
    std::unique_ptr<Player> p(new Player(keys));
    auto lookup = [&](const char* name, SpritePtr& into) -> Result<> {
        auto sprite = sheet.Sprite(name);
        if (!sprite) return Fail(Errorf("player: sprite %q: %w", name, sprite.error()));
        into = *sprite;
        return {};
    };
    if (auto ok = lookup("character_green_idle", p->sprIdle); !ok) return Fail(ok.error());
    p->sprIdleL = p->sprIdle->FlipH();
    p->deadAnim = p->sprIdle->FlipV();
    p->deadAnimL = p->sprIdleL->FlipV();
    for (auto [name, field] : {std::pair{"character_green_walk_a", &p->sprWalkA},
                               std::pair{"character_green_walk_b", &p->sprWalkB},
                               std::pair{"character_green_duck", &p->sprDuck}}) {
        if (auto ok = lookup(name, *field); !ok) return Fail(ok.error());
    }
    p->sprDuckL = p->sprDuck->FlipH();
    for (auto [name, field] : {std::pair{"character_green_climb_a", &p->sprClimbA},
                               std::pair{"character_green_climb_b", &p->sprClimbB},
                               std::pair{"character_green_jump", &p->sprJump}}) {
        if (auto ok = lookup(name, *field); !ok) return Fail(ok.error());
    }
    p->sprWalkAL = p->sprWalkA->FlipH();
    p->sprWalkBL = p->sprWalkB->FlipH();
    p->sprClimbAL = p->sprClimbA->FlipH();
    p->sprClimbBL = p->sprClimbB->FlipH();
    p->sprJumpL = p->sprJump->FlipH();
    p->startX = x;
    p->startY = y;
    // The body is sized by the idle sprite.
    p->Body = NewPhysicsBody(x, y, static_cast<float>(p->sprIdle->Width),
                             static_cast<float>(p->sprIdle->Height));
    p->freshBody();
    return p;
}

void Player::freshBody() {
    // The callback holds this, so the player must stay where it was built. It is set again each
    // time Body is replaced by a new body.
    Body.SpriteFunc = [this] { return currentSprite(); };
}

void Player::stopClimbSound() {
    // The flag keeps StopLoop from being called for a loop that is not playing, and lets PlayLoop
    // start only once per climb.
    if (!climbSoundActive) return;
    StopLoop(ClimbingSound);
    climbSoundActive = false;
}

void Player::Update(TileMap& tilemap, float dt) {
    if (victory) {
        stopClimbSound();
        climbing = false;
        Body.GravityEnabled = false;
        Body.VX = 0;
        Body.VY = 0;
        return;
    }
    if (dead) {
        updateDead(tilemap, dt);
        return;
    }
    updateAlive(tilemap, dt);
}

void Player::updateDead(TileMap& tilemap, float dt) {
    stopClimbSound();
    Body.GravityEnabled = true;
    Body.VX = 0;
    // The fall is done by hand without tile collision; VY only mirrors the falling speed.
    Body.VY = deadFallVel;
    Body.Y += deadFallVel * dt;
    deadFallVel += DeathGravity * dt;
    deadTimer += dt;
    // Respawn needs both the delay to pass and the body to be a full height below the map bottom.
    if (deadTimer > RespawnDelay && Body.Y > tilemap.BottomBound() + Body.H) {
        Body = NewPhysicsBody(startX, startY, Body.W, Body.H);
        freshBody();
        dead = false;
        deadFallVel = 0;
        deadTimer = 0;
        facingRight = true;
    }
}

void Player::updateAlive(TileMap& tilemap, float dt) {
    const bool left = keys_.IsDown(SDL_SCANCODE_LEFT);
    const bool right = keys_.IsDown(SDL_SCANCODE_RIGHT);
    const bool up = keys_.IsDown(SDL_SCANCODE_UP);
    const bool down = keys_.IsDown(SDL_SCANCODE_DOWN);

    const bool onLadder = tilemap.OverlapsLadder(Body.X, Body.Y, Body.W, Body.H);
    // A jump needs a fresh press: holding up gives one jump, not one per landing.
    const bool jumpPressed = up && !jumpWasDown;

    if (left && !right) {
        Body.VX = -WalkSpeed;
        facingRight = false;
    } else if (right && !left) {
        Body.VX = WalkSpeed;
        facingRight = true;
    } else {
        Body.VX = 0;
    }

    if (climbing) {
        Body.VY = up ? -ClimbSpeed : (down ? ClimbSpeed : 0);
        Body.GravityEnabled = false;
        if (!onLadder) {
            // Keeps the VY just set: leaving the top with up held carries on upward.
            climbing = false;
            Body.GravityEnabled = true;
        }
    }
    if (!climbing) {
        // Ducking only slows walking on the ground, by DuckFactor; in the air VX stays full.
        if (down && Body.OnGround) Body.VX *= DuckFactor;
        // This is checked before the jump because up serves both: on a ladder while grounded, up
        // starts a climb instead of a jump.
        if (onLadder && up && Body.OnGround) {
            climbing = true;
            climbTimer = 0;
            climbFrame = 0;
            Body.GravityEnabled = false;
            Body.VX = 0;
            Body.VY = -ClimbSpeed;
        } else if (jumpPressed && Body.OnGround) {
            Body.VY = JumpVelocity;
            PlaySoundAsync(JumpSound);
        }
    }

    if (climbing && (up || down)) {
        if (!climbSoundActive) {
            (void)PlayLoop(ClimbingSound);
            climbSoundActive = true;
        }
    } else {
        stopClimbSound();
    }
    jumpWasDown = up;

    if (climbing) {
        if (up || down) {
            climbTimer += dt;
            // Frames alternate between 0 and 1 each period. The timers reset whenever the player
            // is not animating, so the next walk or climb starts on the first frame.
            if (climbTimer >= ClimbFramePeriod) {
                climbTimer = 0;
                climbFrame = 1 - climbFrame;
            }
        }
        walkFrame = 0;
        walkTimer = 0;
    } else if (Body.VX != 0 && Body.OnGround) {
        walkTimer += dt;
        if (walkTimer >= WalkFramePeriod) {
            walkTimer = 0;
            walkFrame = 1 - walkFrame;
        }
    } else {
        walkFrame = 0;
        walkTimer = 0;
    }

    // Water is checked before the move. After Kill, the velocities are overridden so the body
    // sinks at WaterDeathFallSpeed from the next frame's updateDead.
    if (tilemap.OverlapsWaterX(Body.X, Body.Y, Body.W, Body.H).first) {
        Kill();
        Body.GravityEnabled = true;
        Body.VX = 0;
        deadFallVel = WaterDeathFallSpeed;
        return;
    }

    // The move clears OnGround before sliding, so while moving_ is set, currentSprite answers from
    // the ground state saved here and does not switch to the jump picture mid-move.
    groundedAtFrameStart_ = Body.OnGround;
    moving_ = true;
    Body.Update(tilemap, dt);
    moving_ = false;

    const auto [leftBound, rightBound] = tilemap.WorldBounds();
    // Bounds where left is not below right are taken as unset.
    if (leftBound < rightBound) {
        if (Body.X < leftBound) {
            Body.X = leftBound;
            Body.VX = 0;
        }
        if (Body.X + Body.W > rightBound) {
            Body.X = rightBound - Body.W;
            Body.VX = 0;
        }
    }
}

SpritePtr Player::currentSprite() const {
    if (dead) return facingRight ? deadAnim : deadAnimL;
    if (climbing) {
        if (facingRight) return climbFrame == 0 ? sprClimbA : sprClimbB;
        return climbFrame == 0 ? sprClimbAL : sprClimbBL;
    }
    // The choice goes in this order: dead, climbing, airborne, ducking, walking by the sign of VX,
    // then idle.
    const bool grounded = moving_ ? groundedAtFrameStart_ : Body.OnGround;
    if (!grounded) return facingRight ? sprJump : sprJumpL;
    if (keys_.IsDown(SDL_SCANCODE_DOWN)) return facingRight ? sprDuck : sprDuckL;
    if (Body.VX > 0) return walkFrame == 0 ? sprWalkA : sprWalkB;
    if (Body.VX < 0) return walkFrame == 0 ? sprWalkAL : sprWalkBL;
    return facingRight ? sprIdle : sprIdleL;
}

Result<> Player::Render(SDLRenderer& renderer, float x, float y) const {
    const SpritePtr sprite = currentSprite();
    if (auto drawn = renderer.DrawSprite(sprite, x, y); !drawn) return drawn;
    // The debug overlay is left off while dead.
    if (DebugPhysics() && !dead) return renderer.DrawSpritePhysicsDebug(sprite, x, y);
    return {};
}

Result<> Player::RenderStatic(SDLRenderer& renderer, float x, float y) const {
    return renderer.DrawSprite(facingRight ? sprIdle : sprIdleL, x, y);
}

void Player::Kill() {
    // Repeated calls do nothing, so the sound and the music stop happen once per death.
    if (dead) return;
    dead = true;
    stopClimbSound();
    StopMusic();
    PlaySoundAsync(DeadSound);
}

void Player::SetVictory(bool won) {
    victory = won;
    // Clearing victory only lifts the flag and leaves the body as the win left it.
    if (!won) return;
    stopClimbSound();
    climbing = false;
    Body.GravityEnabled = false;
    Body.VX = 0;
    Body.VY = 0;
}

void Player::Reset() {
    victory = false;
    stopClimbSound();
    Body = NewPhysicsBody(startX, startY, Body.W, Body.H);
    freshBody();
    dead = false;
    deadFallVel = 0;
    deadTimer = 0;
    walkTimer = 0;
    walkFrame = 0;
    facingRight = true;
    jumpWasDown = false;
}

}  // namespace cloudhop
