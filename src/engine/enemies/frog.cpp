/*
 * Frogs walk along the ground, hop on a timer, turn back at walls, water and world edges, and fall
 * off screen once stomped. FrogArtCache builds each kind's pictures once from a sheet it loads on
 * first need, and NewFrog hands that shared art to a new Frog. Each frame, Update and then Render
 * run, and the sprite is picked from the walking, jumping or stomped state. After Stomp the frog
 * falls by hand until Dead is set, and from then on both Update and Render do nothing.
 */
#include "engine/enemies/frog.hpp"

#include "engine/commons.hpp"
#include "engine/sound.hpp"
#include "engine/tile.hpp"

namespace cloudhop::enemies {

Result<std::shared_ptr<const FrogArt>> FrogArtCache::Art(const std::string& name) {
    if (auto found = kinds_.find(name); found != kinds_.end()) return found->second;
    // Unless a sheet was given to the constructor, the enemy sheet is loaded on the first miss. A
    // failed load leaves sheet_ empty, so the next call tries again; failed sprite lookups are not
    // stored either.
    if (!sheet_) {
        auto sheet = LoadSpritesheet("assets/spritesheet-enemies-default.xml");
        if (!sheet) return Fail(Errorf("frog: load spritesheet: %w", sheet.error()));
        sheet_ = *sheet;
    }
    auto sprite = sheet_->Sprite(name);
    if (!sprite) return Fail(Errorf("frog: sprite %q: %w", name, sprite.error()));
    // The hop picture is optional: a kind with no sprite named by its group prefix plus _jump hops
    // with its standing picture.
    auto hop = sheet_->Sprite(SpriteGroupPrefix(name) + "_jump");
    auto art = std::make_shared<FrogArt>();
    art->left = *sprite;
    art->right = art->left->FlipH();
    art->jumpLeft = hop ? *hop : art->left;
    art->jumpRight = art->jumpLeft->FlipH();
    art->stomp = art->left->FlipV();
    kinds_.emplace(name, art);
    return art;
}

Result<std::unique_ptr<Frog>> NewFrog(FrogArtCache& cache, const std::string& name, float x,
                                      float y) {
    auto art = cache.Art(name);
    if (!art) return Fail(art.error());
    return std::make_unique<Frog>(*art, x, y);
}

Frog::Frog(std::shared_ptr<const FrogArt> art, float x, float y)
    : Body(NewPhysicsBody(x, y, static_cast<float>(art->left->Width),
                          static_cast<float>(art->left->Height))),
      startX(x), startY(y), art_(std::move(art)) {}

void Frog::Stomp() {
    if (state == frogStomped) return;
    state = frogStomped;
    Body.VX = 0;
    Body.VY = StompVelocityY;
    Body.GravityEnabled = true;
    PlaySoundAsync("assets/sfx/enemy-dead.wav");
}

void Frog::Update(TileMap& tilemap, float dt) {
    if (Dead) return;
    // A stomped frog moves without tile collision, so it falls through the floor. It is marked
    // Dead once its top is one body height below the map's bottom bound.
    if (state == frogStomped) {
        Body.VY += Gravity * dt;
        Body.Y += Body.VY * dt;
        if (Body.Y > tilemap.BottomBound() + Body.H) Dead = true;
        return;
    }
    // Landing ends a hop. The timer restarts here rather than at takeoff, so the next hop comes
    // HopInterval after landing.
    if (state == frogJumping && Body.OnGround) {
        state = frogWalking;
        jumpTimer = HopInterval;
    }

    // The probe sits WaterLookAhead pixels past the leading edge. The tile column under that point
    // is checked from the body's top row to one row past the bottom bound, so the frog turns
    // before it steps into water.
    const float probeX = facingRight ? Body.X + Body.W + WaterLookAhead : Body.X - WaterLookAhead;
    const std::int64_t column = TruncToInt64(probeX) / TileSize;
    const std::int64_t row = TruncToInt64(Body.Y) / TileSize;
    const std::int64_t lastRow = TruncToInt64(tilemap.BottomBound()) / TileSize + 1;
    if (tilemap.HasWaterInColumn(column, row, lastRow)) {
        turnAround();
        Body.VX = -Body.VX;
    }

    if (state == frogWalking) {
        Body.VX = facingRight ? WalkSpeed : -WalkSpeed;
        jumpTimer -= dt;
        if (jumpTimer <= 0 && Body.OnGround) {
            state = frogJumping;
            Body.VY = HopVelocityY;
            Body.VX = facingRight ? HopVelocityX : -HopVelocityX;
        }
    }

    const float speedBefore = Body.VX;
    Body.Update(tilemap, dt);

    // Body.Update zeroes VX when a sideways step is blocked and stepping up cannot clear it; that
    // is how a wall shows. A hopping frog does not turn on walls.
    if (state == frogWalking && speedBefore != 0 && Body.VX == 0) turnAround();

    if (const auto [overlaps, pushX] = tilemap.OverlapsWaterX(Body.X, Body.Y, Body.W, Body.H);
        overlaps) {
        Body.X = pushX;
        Body.VX = 0;
        Body.VY = 0;
        turnAround();
    }

    const auto [left, right] = tilemap.WorldBounds();
    // Bounds where left is not below right are taken as unset and the clamp is skipped. A clamp
    // also points the frog back inward.
    if (left < right) {
        if (Body.X < left) {
            Body.X = left;
            facingRight = true;
        }
        if (Body.X + Body.W > right) {
            Body.X = right - Body.W;
            facingRight = false;
        }
    }
}

Result<> Frog::draw(SDLRenderer& renderer, const SpritePtr& sprite, float x, float y) const {
    if (auto drawn = renderer.DrawSprite(sprite, x, y); !drawn) return drawn;
    if (DebugPhysics()) return renderer.DrawSpritePhysicsDebug(sprite, x, y);
    return {};
}

Result<> Frog::Render(SDLRenderer& renderer, float cameraX) const {
    if (Dead) return {};
    SpritePtr sprite;
    switch (state) {
        case frogJumping: sprite = facingRight ? art_->jumpRight : art_->jumpLeft; break;
        case frogStomped: sprite = art_->stomp; break;
        case frogWalking: sprite = facingRight ? art_->right : art_->left; break;
    }
    return draw(renderer, sprite, Body.X - cameraX, Body.Y);
}

Result<> Frog::RenderStatic(SDLRenderer& renderer, float cameraX) const {
    return draw(renderer, facingRight ? art_->right : art_->left, startX - cameraX, startY);
}

}  // namespace cloudhop::enemies
