#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/platform/sdl_handles.hpp"
#include "world/art/sprite.hpp"

namespace cloudhop::testing_support {

struct RGBA {
    std::uint8_t r, g, b, a;
    bool operator==(const RGBA&) const = default;
};

// A box of pixels, edges included.
struct PixelBox {
    int left, top, right, bottom;
    bool operator==(const PixelBox&) const = default;
    PixelBox Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

inline std::ostream& operator<<(std::ostream& os, const PixelBox& b) {
    return os << "[" << b.left << "," << b.top << " .. " << b.right << "," << b.bottom << "]";
}

inline std::ostream& operator<<(std::ostream& os, const RGBA& c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

// A 64x64 sprite, green with its left 8 columns blue, so that mirroring
// shows in a pixel check.
inline SpritePtr MarkedSprite(const std::string& name) {
    RGBAImage image;
    image.Width = 64;
    image.Height = 64;
    image.Pixels.resize(64 * 64 * 4);
    for (int r = 0; r < 64; ++r) {
        for (int c = 0; c < 64; ++c) {
            std::uint8_t* p = &image.Pixels[static_cast<size_t>((r * 64 + c) * 4)];
            p[0] = 0;
            p[1] = c < 8 ? 0 : 255;
            p[2] = c < 8 ? 255 : 0;
            p[3] = 255;
        }
    }
    return NewSpriteFromSubTexture(image, name, 0, 0, 64, 64);
}

// A hidden window with the software renderer and a 1280x720 target texture,
// set up the way the game's frame loop sets up its canvas.
class OffscreenCanvas {
public:
    OffscreenCanvas() {
        if (!SDL_Init(SDL_INIT_VIDEO)) {
            ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
            return;
        }
        SDL_Window* w = nullptr;
        SDL_Renderer* r = nullptr;
        if (!SDL_CreateWindowAndRenderer("test", 1280, 720, SDL_WINDOW_HIDDEN, &w, &r)) {
            ADD_FAILURE() << "SDL_CreateWindowAndRenderer: " << SDL_GetError();
            return;
        }
        window_.reset(w);
        renderer_.reset(r);
        SDL_SetDefaultTextureScaleMode(r, SDL_SCALEMODE_PIXELART);
        canvas_.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                        1280, 720));
        SDL_SetTextureScaleMode(canvas_.get(), SDL_SCALEMODE_PIXELART);
        SDL_SetRenderTarget(r, canvas_.get());
        Clear({0, 0, 0, 255});
    }
    ~OffscreenCanvas() {
        canvas_.reset();
        renderer_.reset();
        window_.reset();
        SDL_Quit();
    }
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    SDL_Renderer* renderer() const { return renderer_.get(); }

    void Clear(RGBA c) {
        SDL_SetRenderDrawColor(renderer(), c.r, c.g, c.b, c.a);
        SDL_RenderClear(renderer());
    }

    // Reads the whole canvas back; call after drawing, before checking.
    void ReadBack() {
        SurfacePtr s(SDL_RenderReadPixels(renderer(), nullptr));
        ASSERT_TRUE(s) << SDL_GetError();
        SurfacePtr rgba(SDL_ConvertSurface(s.get(), SDL_PIXELFORMAT_RGBA32));
        ASSERT_TRUE(rgba);
        width_ = rgba->w;
        height_ = rgba->h;
        pixels_.resize(static_cast<size_t>(width_ * height_));
        for (int y = 0; y < height_; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
            for (int x = 0; x < width_; ++x) {
                pixels_[static_cast<size_t>(y * width_ + x)] =
                    RGBA{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
            }
        }
    }

    RGBA At(int x, int y) const { return pixels_.at(static_cast<size_t>(y * width_ + x)); }

    // The smallest box around every pixel of the colour in [x0, x1) x
    // [y0, y1); all -1 when there is none.
    PixelBox Ink(RGBA colour, int x0, int y0, int x1, int y1) const {
        PixelBox box{-1, -1, -1, -1};
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (At(x, y) != colour) continue;
                if (box.left < 0 || x < box.left) box.left = x;
                if (box.right < x) box.right = x;
                if (box.top < 0) box.top = y;
                box.bottom = y;
            }
        }
        return box;
    }

    // Where SDL's debug font puts ink for the text drawn at (0, 0): drawn
    // alone and read back. Leaves the canvas cleared to black.
    PixelBox TextInk(const std::string& text) {
        Clear({0, 0, 0, 255});
        SDL_SetRenderDrawColor(renderer(), 255, 255, 255, 255);
        SDL_RenderDebugText(renderer(), 0, 0, text.c_str());
        ReadBack();
        const PixelBox box = Ink({255, 255, 255, 255}, 0, 0, 8 * static_cast<int>(text.size()), 8);
        Clear({0, 0, 0, 255});
        return box;
    }

private:
    WindowPtr window_;
    RendererPtr renderer_;
    TexturePtr canvas_;
    int width_ = 0;
    int height_ = 0;
    std::vector<RGBA> pixels_;
};

}  // namespace cloudhop::testing_support
