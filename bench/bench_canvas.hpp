#pragma once

// The software renderer's canvas that the drawing benchmarks draw into.

#include <SDL3/SDL.h>

#include <cstdlib>
#include <memory>

#include "game/platform/sdl_handles.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "world/base/commons.hpp"

namespace cloudhop {

// A hidden window, the software renderer and the game's canvas.
struct Canvas {
    WindowPtr window;
    RendererPtr renderer;
    TexturePtr texture;
    std::unique_ptr<SDLRenderer> facade;

    bool Open() {
        setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_AUDIO_DRIVER", "dummy", 0);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
        if (!SDL_Init(SDL_INIT_VIDEO)) return false;
        SDL_Window* w = nullptr;
        SDL_Renderer* r = nullptr;
        if (!SDL_CreateWindowAndRenderer("bench", LogicalWidth, LogicalHeight, SDL_WINDOW_HIDDEN, &w, &r)) {
            return false;
        }
        window.reset(w);
        renderer.reset(r);
        SDL_SetDefaultTextureScaleMode(r, SDL_SCALEMODE_PIXELART);
        texture.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, LogicalWidth,
                                        LogicalHeight));
        facade = std::make_unique<SDLRenderer>(r);
        return texture != nullptr;
    }

    // The start of a frame as the frame loop makes it.
    void Begin() const {
        SDL_SetRenderTarget(renderer.get(), texture.get());
        SDL_SetRenderDrawColor(renderer.get(), 100, 150, 200, 255);
        SDL_RenderClear(renderer.get());
    }
    // SDL queues drawing; the pixels are only made when the queue runs.
    void Finish() const { SDL_FlushRenderer(renderer.get()); }
};

// One canvas for the whole run.
inline Canvas& TheCanvas() {
    static Canvas canvas;
    return canvas;
}

}  // namespace cloudhop
