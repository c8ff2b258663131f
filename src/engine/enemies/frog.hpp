#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/error.hpp"
#include "engine/physics.hpp"
#include "engine/sdl_renderer.hpp"
#include "engine/spritesheet.hpp"

namespace cloudhop {

class TileMap;

namespace enemies {

enum frogState { frogWalking = 0, frogJumping = 1, frogStomped = 2 };

// The pictures of one kind of frog, facing both ways and upside down.
struct FrogArt {
    SpritePtr left, right, jumpLeft, jumpRight, stomp;
};

// Loads the enemy sheet once and makes each kind's mirrored copies once,
// so that frogs made again and again (every reset, every editor frame) share
// sprite objects and the renderer's textures do not pile up.
class FrogArtCache {
public:
    FrogArtCache() = default;
    // Uses a sheet already loaded instead of the enemy sheet file.
    explicit FrogArtCache(SpritesheetPtr sheet) : sheet_(std::move(sheet)) {}

    Result<std::shared_ptr<const FrogArt>> Art(const std::string& name);

private:
    SpritesheetPtr sheet_;
    std::unordered_map<std::string, std::shared_ptr<const FrogArt>> kinds_;
};

class Frog {
public:
    static constexpr float WalkSpeed = 80;
    static constexpr float HopInterval = 2;
    static constexpr float HopVelocityY = -480;
    static constexpr float HopVelocityX = 120;
    static constexpr float WaterLookAhead = 8;
    static constexpr float StompVelocityY = -200;
    static constexpr float Gravity = 1200;

    PhysicsBody Body;
    bool Dead = false;

    Frog(std::shared_ptr<const FrogArt> art, float x, float y);

    void SetFacingRight(bool right) { facingRight = right; }
    void Stomp();
    void Update(TileMap& tilemap, float dt);
    Result<> Render(SDLRenderer& renderer, float cameraX) const;
    Result<> RenderStatic(SDLRenderer& renderer, float cameraX) const;

    bool FacingRight() const { return facingRight; }
    frogState State() const { return state; }
    float JumpTimer() const { return jumpTimer; }

private:
    void turnAround() { facingRight = !facingRight; }
    Result<> draw(SDLRenderer& renderer, const SpritePtr& sprite, float x, float y) const;

    bool facingRight = true;
    frogState state = frogWalking;
    float jumpTimer = HopInterval;
    float startX = 0;
    float startY = 0;
    std::shared_ptr<const FrogArt> art_;
};

// A frog of the named kind at (x, y), facing right until told otherwise.
Result<std::unique_ptr<Frog>> NewFrog(FrogArtCache& art, const std::string& name, float x, float y);

}  // namespace enemies
}  // namespace cloudhop
