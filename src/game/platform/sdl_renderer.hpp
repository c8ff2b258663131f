#pragma once

#include <SDL3/SDL.h>

#include <string_view>
#include <unordered_map>

#include "world/base/error.hpp"
#include "game/platform/sdl_handles.hpp"
#include "world/art/sprite.hpp"

namespace cloudhop {

// The drawing facade every Render operation receives. Turns each sprite
// object into a texture once, on first use, and keeps it until Destroy.
// All positions are canvas pixels.
class SDLRenderer {
public:
    explicit SDLRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}
    SDLRenderer(const SDLRenderer&) = delete;
    SDLRenderer& operator=(const SDLRenderer&) = delete;
    ~SDLRenderer() { Destroy(); }

    SDL_Renderer* Renderer() const { return renderer_; }

    // A sprite without pixels (a zero or negative size) has no texture:
    // the result is null, and every draw of it does nothing and succeeds.
    Result<SDL_Texture*> texture(const SpritePtr& sprite);
    Result<> DrawSprite(const SpritePtr& sprite, float x, float y);
    // Draws a 64x64 cell whose picture is shifted right by scroll, wrapping.
    Result<> DrawSpriteScrollX(const SpritePtr& sprite, float x, float y, float scroll);
    // Tiles a row across the canvas width.
    Result<> RepeatX(const SpritePtr& sprite, float y, float offset);
    // Tiles rows from y down to the bottom of the canvas.
    Result<> RepeatXY(const SpritePtr& sprite, float x, float y, float offsetX, float offsetY);

    // The red mask of a sprite's solid pixels (alpha > 10).
    Result<SDL_Texture*> debugOverlayTexture(const SpritePtr& sprite);
    Result<> DrawSpritePhysicsDebug(const SpritePtr& sprite, float x, float y);
    Result<> DrawSpritePhysicsDebugScrollX(const SpritePtr& sprite, float x, float y, float scroll);
    void DrawDebugText(std::string_view text, float x, float y);

    // Lets go of a sprite's textures, for pictures that are replaced while
    // the game runs (a level's small picture after an edit).
    void Forget(const SpritePtr& sprite);
    // Must run while the SDL renderer still exists; safe to call again.
    void Destroy();

    size_t TextureCount() const { return textures_.size(); }
    size_t DebugTextureCount() const { return debugTextures_.size(); }

private:
    // The entry keeps its sprite alive so that no other sprite can ever
    // reuse the address and pick up a stale texture.
    struct Entry {
        SpritePtr sprite;
        TexturePtr texture;
    };
    using Cache = std::unordered_map<const Sprite*, Entry>;

    SDL_Renderer* renderer_;
    Cache textures_;
    Cache debugTextures_;
};


}  // namespace cloudhop
