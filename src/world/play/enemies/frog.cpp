/*
 * Loads enemy art and steps frogs. EnemyArtCache loads the enemy spritesheet on first need and
 * keeps one art set per pair of names, so repeated lookups share sprites. A frog walks for
 * HopSteps steps, then hops. Within one Update it turns at water ahead in its column, at a wall
 * that stops its walk, on entering water and at the world's sides.
 */
#include "world/play/enemies/frog.hpp"

#include "world/base/commons.hpp"
#include "world/play/enemies/foe.hpp"

namespace cloudhop::enemies {

Result<std::shared_ptr<const FrogArt>> EnemyArtCache::Art(const std::string& name) {
    // Frogs take the "_jump" sprite as their second picture and are named "frog" in errors.
    return load("frog", name, SpriteGroupPrefix(name) + "_jump");
}

Result<std::shared_ptr<const EnemyArt>> EnemyArtCache::Art(const std::string& name, const std::string& second) {
    return load(SpriteGroupPrefix(name), name, second);
}

Result<std::shared_ptr<const EnemyArt>> EnemyArtCache::load(const std::string& kind, const std::string& name,
                                                           const std::string& second) {
    // The newline keeps pairs such as "a" + "bc" and "ab" + "c" apart. The key holds both names
    // but not `kind`.
    const std::string key = name + '\n' + second;
    if (auto found = kinds_.find(key); found != kinds_.end()) return found->second;
    if (!sheet_) {
        auto sheet = LoadSpritesheet("assets/spritesheet-enemies-default.xml");
        if (!sheet) return Fail(Errorf("%s: load spritesheet: %w", kind, sheet.error()));
        sheet_ = *sheet;
    }
    auto sprite = sheet_->Sprite(name);
    if (!sprite) return Fail(Errorf("%s: sprite %q: %w", kind, name, sprite.error()));
    auto hop = sheet_->Sprite(second);
    auto art = std::make_shared<FrogArt>();
    art->left = *sprite;
    art->right = art->left->FlipH();
    art->jumpLeft = hop ? *hop : art->left;
    art->jumpRight = art->jumpLeft->FlipH();
    art->stomp = art->left->FlipV();
    // Only a success is stored, so a failed sheet or sprite load is tried again on the next call.
    kinds_.emplace(key, art);
    return art;
}

Result<Frog> NewFrog(EnemyArtCache& cache, const std::string& name, float x, float y) {
    auto art = cache.Art(name);
    if (!art) return Fail(art.error());
    return Frog(*art, x, y);
}

Frog::Frog(std::shared_ptr<const FrogArt> art, float x, float y)
    : Body(NewPhysicsBody(x, y, static_cast<float>(art->left->Width),
                          static_cast<float>(art->left->Height))),
      startX(x), startY(y), art_(std::move(art)) {}

void Frog::Stomp(WorldEvents& events) {
    if (state == frogStomped) return;
    state = frogStomped;
    Body.VX = 0;
    Body.VY = StompVelocityY;
    Body.GravityEnabled = true;
    events.Add(WorldEvent::Stomped);
}

PhysicsBody::Contact Frog::Update(const TileQueries& tiles) {
    if (Dead) return {};
    if (state == frogStomped) {
        FallAway(Body, Dead, tiles);
        return {};
    }
    // Landing from a hop returns the frog to walking with a fresh HopSteps count.
    if (state == frogJumping && Body.OnGround) {
        state = frogWalking;
        hopSteps = HopSteps;
    }

    // The probe looks WaterLookAhead past the leading edge. Facing right at X 100 with W 40, it
    // probes x 148.
    const float probeX = facingRight ? Body.X + Body.W + WaterLookAhead : Body.X - WaterLookAhead;
    const std::int64_t column = TruncToInt64(probeX) / TileSize;
    const std::int64_t row = TruncToInt64(Body.Y) / TileSize;
    // The search runs from the frog's top row to one row past the bottom bound, so water anywhere
    // below the probe counts.
    const std::int64_t lastRow = TruncToInt64(tiles.BottomBound()) / TileSize + 1;
    if (tiles.HasWaterInColumn(column, row, lastRow)) {
        turnAround();
        // VX is negated as well because mid-hop nothing below resets it, so the hop itself
        // reverses.
        Body.VX = -Body.VX;
    }

    if (state == frogWalking) {
        Body.VX = facingRight ? WalkSpeed : -WalkSpeed;
        --hopSteps;
        // The countdown continues in the air, but a hop starts only from the ground. From 120, the
        // 120th walking step is the earliest hop.
        if (hopSteps <= 0 && Body.OnGround) {
            state = frogJumping;
            Body.VY = HopVelocityY;
            Body.VX = facingRight ? HopVelocityX : -HopVelocityX;
        }
    }

    const float speedBefore = Body.VX;
    const auto contact = Body.Update(tiles, StepSeconds);

    // Only a walk turns at walls. A hop blocked sideways, or one that began this step, keeps its
    // facing.
    if (state == frogWalking && speedBefore != 0 && Body.VX == 0) turnAround();

    // Entering water stops the frog at the x that OverlapsWaterX gives, just beside that water
    // tile, and turns it.
    if (const auto [overlaps, pushX] = tiles.OverlapsWaterX(Body.X, Body.Y, Body.W, Body.H); overlaps) {
        Body.X = pushX;
        Body.VX = 0;
        Body.VY = 0;
        turnAround();
    }

    KeepInsideWorld(Body, facingRight, tiles);
    return contact;
}

bool Frog::SameAs(const Frog& o) const {
    return SameBits(Body, o.Body) && Dead == o.Dead && facingRight == o.facingRight && state == o.state &&
           hopSteps == o.hopSteps && SameBits(startX, o.startX) && SameBits(startY, o.startY) && art_ == o.art_;
}

SpritePtr Frog::CurrentSprite() const {
    switch (state) {
        case frogJumping: return facingRight ? art_->jumpRight : art_->jumpLeft;
        case frogStomped: return art_->stomp;
        case frogWalking: break;
    }
    return facingRight ? art_->right : art_->left;
}

}  // namespace cloudhop::enemies
