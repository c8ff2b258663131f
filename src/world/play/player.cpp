#include "world/play/player.hpp"

#include <algorithm>
#include <cmath>

#include "world/base/commons.hpp"
#include "world/art/spritesheet.hpp"

namespace cloudhop {

Result<Player> NewPlayer(float x, float y) {
    auto sheet = LoadSpritesheet("assets/spritesheet-characters-default.xml");
    if (!sheet) return Fail(Errorf("player: load spritesheet: %w", sheet.error()));
    return NewPlayerFromSheet(**sheet, x, y);
}

Result<Player> NewPlayerFromSheet(const Spritesheet& sheet, float x, float y) {
    auto art = LoadPlayerArt(sheet);
    if (!art) return Fail(art.error());
    return NewPlayerWithArt(*art, x, y);
}

namespace {

// The sprite with only its lowest `rows` rows that hold a solid pixel.
SpritePtr SoleOf(const Sprite& sprite, int rows) {
    auto sole = std::make_shared<Sprite>(sprite);
    sole->Name += "_sole";
    std::int64_t lowest = -1;
    for (std::int64_t r = sprite.Height - 1; r >= 0 && lowest < 0; --r) {
        for (std::int64_t c = 0; c < sprite.Width; ++c) {
            const auto alpha = static_cast<size_t>((r * sprite.Width + c) * 4 + 3);
            if (alpha < sprite.Image.size() && sprite.Image[alpha] > 10) {
                lowest = r;
                break;
            }
        }
    }
    const std::int64_t keepFrom = lowest - rows + 1;
    const auto cleared = std::min(sole->Image.size(), static_cast<size_t>(std::max<std::int64_t>(0, keepFrom) * sprite.Width * 4));
    std::fill(sole->Image.begin(), sole->Image.begin() + static_cast<std::ptrdiff_t>(cleared), std::uint8_t{0});
    return sole;
}

// The first column holding a solid pixel and one past the last; (0, 0)
// for a sprite with none.
std::pair<int, int> SolidColumns(const Sprite& sprite) {
    int first = -1;
    int last = -1;
    for (std::int64_t c = 0; c < sprite.Width; ++c) {
        for (std::int64_t r = 0; r < sprite.Height; ++r) {
            const auto alpha = static_cast<size_t>((r * sprite.Width + c) * 4 + 3);
            if (alpha < sprite.Image.size() && sprite.Image[alpha] > 10) {
                if (first < 0) first = static_cast<int>(c);
                last = static_cast<int>(c);
                break;
            }
        }
    }
    if (first < 0) return {0, 0};
    return {first, last + 1};
}

}  // namespace

Result<std::shared_ptr<const PlayerArt>> LoadPlayerArt(const Spritesheet& sheet) {
    auto art = std::make_shared<PlayerArt>();
    auto lookup = [&](const char* name, SpritePtr& into) -> Result<> {
        auto sprite = sheet.Sprite(name);
        if (!sprite) return Fail(Errorf("player: sprite %q: %w", name, sprite.error()));
        into = *sprite;
        return {};
    };
    if (auto ok = lookup("character_green_idle", art->idle); !ok) return Fail(ok.error());
    art->idleL = art->idle->FlipH();
    art->dead = art->idle->FlipV();
    art->deadL = art->idleL->FlipV();
    for (auto [name, field] : {std::pair{"character_green_walk_a", &art->walkA},
                               std::pair{"character_green_walk_b", &art->walkB},
                               std::pair{"character_green_duck", &art->duck}}) {
        if (auto ok = lookup(name, *field); !ok) return Fail(ok.error());
    }
    art->duckL = art->duck->FlipH();
    for (auto [name, field] : {std::pair{"character_green_climb_a", &art->climbA},
                               std::pair{"character_green_climb_b", &art->climbB},
                               std::pair{"character_green_jump", &art->jump}}) {
        if (auto ok = lookup(name, *field); !ok) return Fail(ok.error());
    }
    art->walkAL = art->walkA->FlipH();
    art->walkBL = art->walkB->FlipH();
    art->climbAL = art->climbA->FlipH();
    art->climbBL = art->climbB->FlipH();
    art->jumpL = art->jump->FlipH();
    for (size_t pose = 0; pose < art->soles.size(); ++pose) {
        art->soles[pose] = SoleOf(*art->Of(static_cast<Pose>(pose)), Player::SoleRows);
        art->soleColumns[pose] = SolidColumns(*art->soles[pose]);
    }
    return art;
}

const SpritePtr& PlayerArt::Of(Pose pose) const {
    switch (pose) {
        case Pose::Idle: return idle;
        case Pose::IdleL: return idleL;
        case Pose::WalkA: return walkA;
        case Pose::WalkB: return walkB;
        case Pose::WalkAL: return walkAL;
        case Pose::WalkBL: return walkBL;
        case Pose::Duck: return duck;
        case Pose::DuckL: return duckL;
        case Pose::Jump: return jump;
        case Pose::JumpL: return jumpL;
        case Pose::ClimbA: return climbA;
        case Pose::ClimbB: return climbB;
        case Pose::ClimbAL: return climbAL;
        case Pose::ClimbBL: return climbBL;
        case Pose::Dead: return dead;
        case Pose::DeadL: return deadL;
    }
    return idle;
}

Player NewPlayerWithArt(std::shared_ptr<const PlayerArt> art, float x, float y) {
    Player p;
    p.art_ = std::move(art);
    p.startX = x;
    p.startY = y;
    p.Body = NewPhysicsBody(x, y, static_cast<float>(p.art_->idle->Width),
                            static_cast<float>(p.art_->idle->Height));
    return p;
}

void Player::stopClimbSound(WorldEvents& events) {
    if (!climbSoundActive) return;
    events.Add(WorldEvent::ClimbingStopped);
    climbSoundActive = false;
}

PhysicsBody::Contact Player::Update(const TileQueries& tiles, PlayerInput input, WorldEvents& events) {
    input_ = input;
    if (victory) {
        stopClimbSound(events);
        climbing = false;
        Body.GravityEnabled = false;
        Body.VX = 0;
        Body.VY = 0;
        settlePose(tiles);
        return {};
    }
    if (dead) {
        stopClimbSound(events);
        updateDead();
        if (!dead) events.Add(WorldEvent::Respawned);
        return {};
    }
    return updateAlive(tiles, input, events);
}

void Player::updateDead() {
    Body.GravityEnabled = true;
    Body.VX = 0;
    Body.VY = deadFallVel;
    Body.Y += deadFallVel * StepSeconds;
    deadFallVel += DeathGravity * StepSeconds;
    ++deadSteps;
    if (deadSteps > RespawnSteps) {
        Body = NewPhysicsBody(startX, startY, Body.W, Body.H);
        dead = false;
        deadFallVel = 0;
        deadSteps = 0;
        facingRight = true;
        pose_ = Pose::Idle;
        resetJump();
        safeSteps_ = SafeStepsAfterRespawn;
    }
}

PhysicsBody::Contact Player::updateAlive(const TileQueries& tiles, PlayerInput input,
                                         WorldEvents& events) {
    if (safeSteps_ > 0) --safeSteps_;
    const bool left = input.left();
    const bool right = input.right();
    const bool up = input.up();
    const bool down = input.down();

    // A ladder is held where the middle of the body is over its column.
    const float middle = Body.X + Body.W / 2;
    const bool onLadder = tiles.OverlapsLadder(middle - LadderReach, Body.Y, 2 * LadderReach, Body.H);
    const bool ladderBelow = tiles.OverlapsLadder(middle - LadderReach, Body.Y + Body.H, 2 * LadderReach, 1);
    // A press of Up is kept for a few steps, so that one made just before
    // landing jumps on landing.
    if (up && !jumpWasDown) jumpQueued_ = JumpBufferSteps + 1;
    const bool jumpWanted = jumpQueued_ > 0;
    if (jumpQueued_ > 0) --jumpQueued_;
    // Just after walking off a ledge the ground still counts for a jump.
    const bool mayJump = Body.OnGround || airSteps_ <= CoyoteSteps;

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
        if (down && Body.OnGround) Body.VX *= DuckFactor;
        const bool climbUp = onLadder && up;
        const bool climbDown = ladderBelow && down;  // from the top of a ladder
        // In the air a ladder is caught by a fresh press of Up, or with Up
        // held on the way down: a jump at it, or a fall past it, grabs it.
        const bool catches = climbUp && !Body.OnGround && (!jumpWasDown || Body.VY >= 0);
        if (((climbUp || climbDown) && Body.OnGround) || catches) {
            climbing = true;
            climbSteps = 0;
            climbFrame = 0;
            Body.GravityEnabled = false;
            Body.VX = 0;
            Body.VY = climbUp ? -ClimbSpeed : ClimbSpeed;
            jumpQueued_ = 0;
        } else if (jumpWanted && mayJump) {
            Body.VY = JumpVelocity;
            events.Add(WorldEvent::Jumped);
            jumpQueued_ = 0;
            airSteps_ = NoGroundGrace;
            jumpRising_ = true;
        }
    }
    // Letting go of Up while a jump still rises cuts the rise short; held
    // throughout, the jump is as high as ever.
    if (jumpRising_) {
        if (climbing || Body.VY >= 0) {
            jumpRising_ = false;
        } else if (!up) {
            Body.VY = std::max(Body.VY, JumpVelocity * JumpCutFactor);
        }
    }

    if (climbing && (up || down)) {
        if (!climbSoundActive) {
            events.Add(WorldEvent::ClimbingStarted);
            climbSoundActive = true;
        }
    } else {
        stopClimbSound(events);
    }
    jumpWasDown = up;

    if (climbing) {
        if (up || down) {
            if (++climbSteps >= ClimbFrameSteps) {
                climbSteps = 0;
                climbFrame = 1 - climbFrame;
            }
        }
        walkFrame = 0;
        walkSteps = 0;
    } else if (Body.VX != 0 && Body.OnGround) {
        if (++walkSteps >= WalkFrameSteps) {
            walkSteps = 0;
            walkFrame = 1 - walkFrame;
        }
    } else {
        walkFrame = 0;
        walkSteps = 0;
    }

    if (tiles.OverlapsWaterX(Body.X, Body.Y, Body.W, Body.H).first) {
        Kill(events);
        Body.GravityEnabled = true;
        Body.VX = 0;
        deadFallVel = WaterDeathFallSpeed;
        return {};
    }

    // The pose is settled before the move and kept through it.
    settlePose(tiles);
    const SpritePtr shape = art_->Of(pose_);
    const SpritePtr sole = art_->SoleOf(pose_);
    const float feetBefore = Body.Y + Body.H;
    const auto contact = Body.Update(tiles, StepSeconds, [&shape] { return shape; }, [&sole] { return sole; });
    if (!climbing) standOnLadderTop(tiles, feetBefore);
    if (Body.OnGround) {
        airSteps_ = 0;
    } else if (climbing) {
        airSteps_ = NoGroundGrace;
    } else if (airSteps_ < NoGroundGrace) {
        ++airSteps_;
    }

    const auto [leftBound, rightBound] = tiles.WorldBounds();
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
    // Wholly below the lowest tile there is nothing left to land on.
    if (Body.Y > tiles.BottomBound()) {
        Kill(events);
        deadFallVel = std::max(Body.VY, 0.0f);
        return contact;
    }
    settlePose(tiles);
    // In the pose he ends the step in: landing, the jumping picture's sole
    // is not the one he stands on.
    if (!climbing) standOnLedgeTop(tiles);
    return contact;
}

void Player::standOnLadderTop(const TileQueries& tiles, float feetBefore) {
    if (Body.OnGround || !(Body.VY >= 0)) return;
    const float feet = Body.Y + Body.H;
    // A fall this fast (or a position this far out) goes past ladders.
    if (!(feet - feetBefore < 4 * TileSize)) return;
    const float middle = Body.X + Body.W / 2;
    const auto ladderRowAt = [&](float y) { return tiles.OverlapsLadder(middle - LadderReach, y, 2 * LadderReach, 1); };
    // The top edges of cells the feet came down to or through this step.
    for (float top = std::ceil(feetBefore / TileSize) * TileSize; top <= feet; top += TileSize) {
        if (ladderRowAt(top) && !ladderRowAt(top - 1)) {
            Body.Y = top - Body.H;
            Body.VY = 0;
            Body.OnGround = true;
            return;
        }
    }
}

std::optional<float> Player::LedgeTopAbove(const TileQueries& tiles) const {
    const float feet = Body.Y + Body.H;
    // The ground lines of the tiles are the tops of their cells.
    const float top = std::floor(feet / TileSize) * TileSize;
    const float sunk = feet - top;
    if (!(sunk > 0 && sunk <= SoleRows)) return std::nullopt;
    const auto [first, end] = art_->soleColumns[static_cast<size_t>(pose_)];
    if (first >= end) return std::nullopt;
    const float soleLeft = Body.X + static_cast<float>(first);
    const float soleRight = Body.X + static_cast<float>(end);
    // A ledge's top within reach of the sole: solid along that line, open
    // above it...
    const float reachLeft = soleLeft - CornerRound;
    const float reachWidth = soleRight - soleLeft + 2 * CornerRound;
    if (!tiles.Collides(reachLeft, top, reachWidth, 1, nullptr)) return std::nullopt;
    if (tiles.Collides(reachLeft, top - 1, reachWidth, 1, nullptr)) return std::nullopt;
    // ...and the sole's toe or heel out over the drop beside it, where a
    // slope would go on under it.
    const float depth = SoleRows + CornerRound;
    const bool dropLeft = !tiles.Collides(soleLeft, top, 1, depth, nullptr);
    const bool dropRight = !tiles.Collides(soleRight - 1, top, 1, depth, nullptr);
    if (!dropLeft && !dropRight) return std::nullopt;
    return top;
}

void Player::standOnLedgeTop(const TileQueries& tiles) {
    if (!Body.OnGround) return;
    const auto top = LedgeTopAbove(tiles);
    if (!top) return;
    const float standing = *top - Body.H;
    if (tiles.Collides(Body.X, standing, Body.W, Body.H, art_->Of(pose_))) return;
    Body.Y = standing;
    Body.VY = 0;
}

Pose Player::wantedPose() const {
    if (dead) return facingRight ? Pose::Dead : Pose::DeadL;
    if (climbing) {
        if (facingRight) return climbFrame == 0 ? Pose::ClimbA : Pose::ClimbB;
        return climbFrame == 0 ? Pose::ClimbAL : Pose::ClimbBL;
    }
    if (!Body.OnGround) return facingRight ? Pose::Jump : Pose::JumpL;
    if (input_.down()) return facingRight ? Pose::Duck : Pose::DuckL;
    if (Body.VX > 0) return walkFrame == 0 ? Pose::WalkA : Pose::WalkB;
    if (Body.VX < 0) return walkFrame == 0 ? Pose::WalkAL : Pose::WalkBL;
    return facingRight ? Pose::Idle : Pose::IdleL;
}

void Player::settlePose(const TileQueries& tiles) {
    const Pose wanted = wantedPose();
    if (wanted == pose_) return;
    const auto fits = [&](Pose pose, float lift = 0) {
        return !tiles.Collides(Body.X, Body.Y - lift, Body.W, Body.H, art_->Of(pose));
    };
    // Where the old pose does not fit either, nothing is kept by keeping it.
    if (fits(wanted) || !fits(pose_)) {
        pose_ = wanted;
        return;
    }
    // Landed on the toe of a wider pose at a ledge's corner: he stands up on
    // the corner, by no more than a step, rather than stay there in the air.
    if (!Body.OnGround || climbing) return;
    for (int lift = 1; lift <= SoleRows; ++lift) {
        if (!fits(wanted, static_cast<float>(lift))) continue;
        Body.Y -= static_cast<float>(lift);
        pose_ = wanted;
        return;
    }
}

SpritePtr Player::currentSprite() const {
    if (dead) return art_->Of(facingRight ? Pose::Dead : Pose::DeadL);
    return art_->Of(pose_);
}

void Player::Kill(WorldEvents& events) {
    if (dead) return;
    dead = true;
    stopClimbSound(events);
    events.Add(WorldEvent::Died);
}

void Player::SetVictory(bool won, WorldEvents& events) {
    victory = won;
    if (!won) return;
    stopClimbSound(events);
    climbing = false;
    Body.GravityEnabled = false;
    Body.VX = 0;
    Body.VY = 0;
}

void Player::Reset() {
    victory = false;
    climbSoundActive = false;
    climbing = false;
    Body = NewPhysicsBody(startX, startY, Body.W, Body.H);
    dead = false;
    deadFallVel = 0;
    deadSteps = 0;
    walkSteps = 0;
    walkFrame = 0;
    climbSteps = 0;
    climbFrame = 0;
    facingRight = true;
    jumpWasDown = false;
    input_ = {};
    pose_ = Pose::Idle;
    resetJump();
    safeSteps_ = 0;
}

void Player::Respawn(WorldEvents& events) {
    stopClimbSound(events);
    Reset();
    safeSteps_ = SafeStepsAfterRespawn;
}

void Player::resetJump() {
    airSteps_ = NoGroundGrace;
    jumpQueued_ = 0;
    jumpRising_ = false;
}

void Player::SetStart(float x, float y) {
    startX = x;
    startY = y;
    Reset();
}

}  // namespace cloudhop
