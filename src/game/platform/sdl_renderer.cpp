/*
 * Draws game sprites through an SDL renderer. On first use, a sprite's RGBA pixels are checked
 * against its size, wrapped in a surface and uploaded to a texture. That texture is cached, keyed
 * by the sprite's address, with a second cache holding red physics-debug overlays. Plain draws,
 * draws scrolled horizontally within one tile cell, and tiled backgrounds all fetch a texture from
 * these caches and then call SDL_RenderTexture. Forget and Destroy drop cached textures. The
 * float-to-integer and remainder helpers stay defined for NaN, infinity and out-of-range values.
 */
#include "game/platform/sdl_renderer.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "world/base/commons.hpp"

namespace cloudhop {
namespace {

constexpr float Cell = static_cast<float>(TileSize);
constexpr float CanvasWidth = static_cast<float>(LogicalWidth);
constexpr float CanvasHeight = static_cast<float>(LogicalHeight);

// Truncation toward zero that stays defined for NaN and out-of-range values.
std::int64_t TruncInt64(float value) {
    if (std::isnan(value)) return 0;
    // Casting a float outside the int64 range is undefined, so values at or beyond ±9.2e18
    // saturate instead.
    if (value >= 9.2e18f) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2e18f) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

int TruncInt32(float value) {
    if (std::isnan(value)) return 0;
    // 2147483520 is the largest float below 2^31, so anything at or above it saturates to the int
    // limit.
    if (value >= 2147483520.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483520.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// value − period·trunc(value ÷ period): the remainder with the sign of value.
// Falls back to fmod where float precision runs out, so that the tiling loops
// that start from it always end.
float Remainder(float value, float period) {
    // Example: value -70 and period 64 give trunc(-1.09) = -1, so r = -70 + 64 = -6.
    const float r = value - period * static_cast<float>(TruncInt64(value / period));
    if (std::fabs(r) < period) return r;
    // For huge values, r may fail to fall below period, so fmod is used instead. NaN and infinity
    // give 0, which keeps the tiling loops finite.
    return std::isfinite(value) ? std::fmod(value, period) : 0.0f;
}

// A sprite with no width or height draws nothing and gets no texture.
bool HasPixels(const Sprite& sprite) { return sprite.Width > 0 && sprite.Height > 0; }

// Guards the surface against reading past the sprite's pixels.
Result<> CheckPixelBuffer(const Sprite& sprite) {
    // The product is computed in 64 bits so width×height×4 cannot overflow.
    const auto want =
        static_cast<std::uint64_t>(sprite.Width) * static_cast<std::uint64_t>(sprite.Height) * 4;
    // Width is limited to INT_MAX/4 so that the pitch of width×4, passed to SDL as an int, fits.
    if (sprite.Width > std::numeric_limits<int>::max() / 4 ||
        sprite.Height > std::numeric_limits<int>::max() || sprite.Image.size() < want) {
        return Fail(Errorf("sprite %q: %d bytes of pixels for %dx%d", sprite.Name,
                           static_cast<std::uint64_t>(sprite.Image.size()), sprite.Width,
                           sprite.Height));
    }
    return {};
}

// Wraps pixels in a surface (no copy) and uploads them.
Result<TexturePtr> MakeTexture(SDL_Renderer* renderer, const std::uint8_t* pixels, std::int64_t width,
                               std::int64_t height, std::string_view what) {
    // The surface borrows the pixels; const_cast only satisfies the API. The surface is destroyed
    // on return, after the texture has been made from it.
    SurfacePtr surface(SDL_CreateSurfaceFrom(static_cast<int>(width), static_cast<int>(height),
                                             SDL_PIXELFORMAT_ABGR8888, const_cast<std::uint8_t*>(pixels),
                                             static_cast<int>(width * 4)));
    // what is appended to the SDL function name in the error, for example " debug".
    if (!surface) return Fail(Errorf("CreateSurfaceFrom%s: %s", what, SDL_GetError()));
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer, surface.get()));
    if (!texture) return Fail(Errorf("CreateTextureFromSurface%s: %s", what, SDL_GetError()));
    return texture;
}

// The two copies of a scrolling cell, clipped to the cell.
void DrawScrolledCell(SDL_Renderer* renderer, SDL_Texture* texture, float x, float y, float offset) {
    // For an offset between 0 and Cell, the two copies together fill the cell. The clip set by the
    // caller hides the overhang.
    SDL_FRect right{x + offset, y, Cell, Cell};
    SDL_RenderTexture(renderer, texture, nullptr, &right);
    SDL_FRect left{x + offset - Cell, y, Cell, Cell};
    SDL_RenderTexture(renderer, texture, nullptr, &left);
}

SDL_Rect CellClip(float x, float y) {
    return SDL_Rect{TruncInt32(x), TruncInt32(y), TileSize, TileSize};
}

float ScrollOffset(float scroll) {
    return scroll - Cell * static_cast<float>(TruncInt64(scroll * 0.015625f));
}

}  // namespace

// Cache lookups use the sprite's raw address. An empty sprite yields a successful nullptr, which
// callers treat as nothing to draw.
Result<SDL_Texture*> SDLRenderer::texture(const SpritePtr& sprite) {
    if (const auto found = textures_.find(sprite.get()); found != textures_.end()) {
        return found->second.texture.get();
    }
    if (!HasPixels(*sprite)) return nullptr;
    if (auto ok = CheckPixelBuffer(*sprite); !ok) return Fail(ok.error());
    auto made = MakeTexture(renderer_, sprite->Image.data(), sprite->Width, sprite->Height, "");
    if (!made) return Fail(made.error());
    // The raw pointer is taken before the owning TexturePtr is moved into the cache.
    SDL_Texture* result = made->get();
    textures_.emplace(sprite.get(), Entry{sprite, std::move(*made)});
    return result;
}

Result<> SDLRenderer::DrawSprite(const SpritePtr& sprite, float x, float y) {
    auto tex = texture(sprite);
    if (!tex) return Fail(tex.error());
    if (*tex == nullptr) return {};
    // The sprite is drawn at its own pixel size, with no scaling.
    const SDL_FRect dst{x, y, static_cast<float>(sprite->Width), static_cast<float>(sprite->Height)};
    SDL_RenderTexture(renderer_, *tex, nullptr, &dst);
    return {};
}

Result<> SDLRenderer::DrawSpriteScrollX(const SpritePtr& sprite, float x, float y, float scroll) {
    auto tex = texture(sprite);
    if (!tex) return Fail(tex.error());
    if (*tex == nullptr) return {};
    const SDL_Rect clip = CellClip(x, y);
    const float offset = ScrollOffset(scroll);
    // The clip is reset to none afterwards, not to any earlier clip.
    SDL_SetRenderClipRect(renderer_, &clip);
    DrawScrolledCell(renderer_, *tex, x, y, offset);
    SDL_SetRenderClipRect(renderer_, nullptr);
    return {};
}

Result<> SDLRenderer::RepeatX(const SpritePtr& sprite, float y, float offset) {
    auto tex = texture(sprite);
    if (!tex) return Fail(tex.error());
    if (*tex == nullptr) return {};
    const float w = static_cast<float>(sprite->Width);
    const float h = static_cast<float>(sprite->Height);
    // Example: w = 100 and offset = 30 start x at -70. The first tile shows source 70 to 100 at x
    // 0, and the next tiles start at 30, 130 and so on until the canvas width.
    for (float x = Remainder(offset, w) - w; x < CanvasWidth; x += w) {
        float sourceLeft = 0;
        float width = w;
        float destinationLeft = x;
        if (x < 0) {
            sourceLeft = -x;
            width = w + x;
            destinationLeft = 0;
        }
        // The last tile is trimmed at the canvas's right edge.
        if (destinationLeft + width > CanvasWidth) width = CanvasWidth - destinationLeft;
        if (width > 0) {
            const SDL_FRect src{sourceLeft, 0, width, h};
            const SDL_FRect dst{destinationLeft, y, width, h};
            SDL_RenderTexture(renderer_, *tex, &src, &dst);
        }
    }
    return {};
}

Result<> SDLRenderer::RepeatXY(const SpritePtr& sprite, float x, float y, float offsetX, float offsetY) {
    // A non-finite y would never let the row loop end, so it draws nothing.
    if (!HasPixels(*sprite) || !std::isfinite(y)) return {};
    const float h = static_cast<float>(sprite->Height);
    const float r = Remainder(offsetY, h);
    float top = y - r;
    // Example: h = 50, y = 0 and offsetY = 20 give r = 20 and top = -70. That row ends at -20,
    // above y, so it is skipped. The row at -20 is drawn.
    if (r != 0) top -= h;
    // The second test stops a row position that float precision cannot advance.
    for (; top < CanvasHeight && top + h != top; top += h) {
        if (top + h > y) {
            if (auto drawn = RepeatX(sprite, top, x + offsetX); !drawn) return drawn;
        }
    }
    return {};
}

// Drops both the plain and the debug texture for a sprite, so the next draw rebuilds them from its
// current pixels.
void SDLRenderer::Forget(const SpritePtr& sprite) {
    textures_.erase(sprite.get());
    debugTextures_.erase(sprite.get());
}

void SDLRenderer::Destroy() {
    textures_.clear();
    debugTextures_.clear();
}

Result<SDL_Texture*> SDLRenderer::debugOverlayTexture(const SpritePtr& sprite) {
    if (const auto found = debugTextures_.find(sprite.get()); found != debugTextures_.end()) {
        return found->second.texture.get();
    }
    if (!HasPixels(*sprite)) return nullptr;
    if (auto ok = CheckPixelBuffer(*sprite); !ok) return Fail(ok.error());
    // The overlay starts all zero, which is fully transparent. Pixels whose alpha is above 10 get
    // the bytes 255, 0, 0, 180.
    std::vector<std::uint8_t> overlay(static_cast<size_t>(sprite->Width * sprite->Height * 4), 0);
    for (std::int64_t r = 0; r < sprite->Height; ++r) {
        for (std::int64_t c = 0; c < sprite->Width; ++c) {
            if (sprite->AlphaAt(c, r) <= 10) continue;
            std::uint8_t* px = &overlay[static_cast<size_t>((r * sprite->Width + c) * 4)];
            px[0] = 255;
            px[1] = 0;
            px[2] = 0;
            px[3] = 180;
        }
    }
    auto made = MakeTexture(renderer_, overlay.data(), sprite->Width, sprite->Height, " debug");
    if (!made) return Fail(made.error());
    SDL_Texture* result = made->get();
    debugTextures_.emplace(sprite.get(), Entry{sprite, std::move(*made)});
    return result;
}

Result<> SDLRenderer::DrawSpritePhysicsDebug(const SpritePtr& sprite, float x, float y) {
    auto tex = debugOverlayTexture(sprite);
    if (!tex) return Fail(tex.error());
    if (*tex == nullptr) return {};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const SDL_FRect dst{x, y, static_cast<float>(sprite->Width), static_cast<float>(sprite->Height)};
    SDL_RenderTexture(renderer_, *tex, nullptr, &dst);
    // Draw blend mode is left at none afterwards.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    return {};
}

Result<> SDLRenderer::DrawSpritePhysicsDebugScrollX(const SpritePtr& sprite, float x, float y,
                                                    float scroll) {
    auto tex = debugOverlayTexture(sprite);
    if (!tex) return Fail(tex.error());
    if (*tex == nullptr) return {};
    const SDL_Rect clip = CellClip(x, y);
    const float offset = ScrollOffset(scroll);
    SDL_SetRenderClipRect(renderer_, &clip);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    DrawScrolledCell(renderer_, *tex, x, y, offset);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderClipRect(renderer_, nullptr);
    return {};
}

void SDLRenderer::DrawDebugText(std::string_view text, float x, float y) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // The copy supplies the terminating null that a string_view may lack.
    const std::string terminated(text);
    SDL_RenderDebugText(renderer_, x, y, terminated.c_str());
}

}  // namespace cloudhop
