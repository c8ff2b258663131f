/*
 * Pairs SDL window, renderer, texture and surface handles with unique_ptr deleters, so each handle
 * is released with its matching SDL destroy call when its owner goes away.
 */
#pragma once

#include <SDL3/SDL.h>

#include <memory>

namespace cloudhop {

struct SDLWindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SDLRendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct SDLTextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SDLSurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_DestroySurface(s); }
};

using WindowPtr = std::unique_ptr<SDL_Window, SDLWindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SDLRendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SDLTextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SDLSurfaceDeleter>;

}  // namespace cloudhop
