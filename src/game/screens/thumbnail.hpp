#pragma once

#include <SDL3/SDL.h>

#include <memory>
#include <string>

#include "game/platform/sdl_handles.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "world/art/sheet_cache.hpp"
#include "world/art/sprite.hpp"
#include "world/base/error.hpp"

namespace cloudhop {

// Draws a level's first screen of play as the game draws it (sky, clouds,
// tiles, the player at the start, the enemies and the counters), off any
// window, with SDL's software renderer on a canvas-sized surface, and
// shrinks it to a thumbnail by averaging 4x4 pixels.
class ThumbnailMaker {
public:
    static Result<std::unique_ptr<ThumbnailMaker>> New();
    ~ThumbnailMaker();

    // The level's files as the game reads them (resolved by the data rule
    // unless absolute). Straight RGBA, ThumbnailWidth x ThumbnailHeight.
    Result<RGBAImage> Draw(const std::string& levelFile, const std::string& entitiesFile,
                           const std::string& settingsFile);
    // The same as a PNG file's bytes.
    Result<std::string> DrawPNG(const std::string& levelFile, const std::string& entitiesFile,
                                const std::string& settingsFile);

private:
    ThumbnailMaker() = default;

    SurfacePtr surface_;
    RendererPtr renderer_;
    std::unique_ptr<SDLRenderer> facade_;
    SheetCache sheets_;
};

// The image shrunk by a whole factor, each pixel the average of a square.
RGBAImage ShrinkImage(const RGBAImage& image, int factor);

}  // namespace cloudhop
