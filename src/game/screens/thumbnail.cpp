/*
 * Draws a level's opening view off any window, for use as a thumbnail. New builds three things in
 * order: a canvas-sized surface, a software renderer drawing into it, and the SDLRenderer facade
 * over that renderer. The destructor drops the facade before the other two. Draw loads the tiles,
 * settings and entities into a LevelDocument, builds the level through NewLevel1 with the maker's
 * own sheet cache and renders one frame. It then copies the surface out and shrinks it four times
 * with ShrinkImage; DrawPNG encodes that same image as PNG bytes.
 */
#include "game/screens/thumbnail.hpp"

#include "game/screens/level1.hpp"
#include "world/art/png_write.hpp"
#include "world/base/commons.hpp"
#include "world/edit/level_document.hpp"
#include "world/level/entity.hpp"
#include "world/level/settings.hpp"
#include "world/level/tile.hpp"
#include "world/share/level_package.hpp"

namespace cloudhop {

// The canvas is exactly four thumbnails across and four down, so Draw's shrink factor divides
// evenly and no edge pixels are dropped.
static_assert(LogicalWidth == ThumbnailWidth * 4 && LogicalHeight == ThumbnailHeight * 4);

Result<std::unique_ptr<ThumbnailMaker>> ThumbnailMaker::New() {
    std::unique_ptr<ThumbnailMaker> maker(new ThumbnailMaker());
    // ABGR8888 is SDL's packed format whose bytes on little-endian machines run R, G, B, A, the
    // order RGBAImage keeps, so rows can be copied without reordering.
    maker->surface_.reset(SDL_CreateSurface(LogicalWidth, LogicalHeight, SDL_PIXELFORMAT_ABGR8888));
    if (!maker->surface_) return Fail(Errorf("thumbnail: %s", SDL_GetError()));
    maker->renderer_.reset(SDL_CreateSoftwareRenderer(maker->surface_.get()));
    if (!maker->renderer_) return Fail(Errorf("thumbnail: %s", SDL_GetError()));
    maker->facade_ = std::make_unique<SDLRenderer>(maker->renderer_.get());
    return maker;
}

ThumbnailMaker::~ThumbnailMaker() {
    // Textures go while their renderer still exists.
    facade_.reset();
}

Result<RGBAImage> ThumbnailMaker::Draw(const std::string& levelFile, const std::string& entitiesFile,
                                       const std::string& settingsFile) {
    TileMap tiles(levelFile);
    if (auto loaded = tiles.Load(); !loaded) return Fail(loaded.error());
    auto settings = LoadSettings(settingsFile);
    if (!settings) return Fail(settings.error());
    tiles.SetSettings(**settings);
    EntityMap entities(entitiesFile);
    if (auto loaded = entities.Load(); !loaded) return Fail(loaded.error());
    LevelDocument document(levelFile, entitiesFile);
    document.Adopt(std::move(tiles), std::move(entities));
    auto level = NewLevel1(document, sheets_);
    if (!level) return Fail(level.error());

    SDL_Renderer* r = renderer_.get();
    // The frame loop's sky, then the level as play draws it.
    SDL_SetRenderDrawColor(r, 100, 150, 200, 255);
    SDL_RenderClear(r);
    if (auto drawn = (*level)->Render(*facade_); !drawn) return Fail(drawn.error());
    // The flush makes the software renderer finish every queued draw into the surface before its
    // pixels are read below.
    SDL_FlushRenderer(r);
    // Each level's sprites are the cache's; the facade keeps only this
    // level's textures alive until the next.
    facade_->Destroy();

    RGBAImage canvas;
    canvas.Width = LogicalWidth;
    canvas.Height = LogicalHeight;
    canvas.Pixels.resize(static_cast<size_t>(LogicalWidth * LogicalHeight * 4));
    SDL_Surface* s = surface_.get();
    if (!SDL_LockSurface(s)) return Fail(Errorf("thumbnail: %s", SDL_GetError()));
    for (int y = 0; y < LogicalHeight; ++y) {
        // Rows are copied one at a time because the surface pitch can be wider than LogicalWidth *
        // 4 bytes.
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        std::copy(row, row + LogicalWidth * 4, canvas.Pixels.begin() + static_cast<long>(y) * LogicalWidth * 4);
    }
    SDL_UnlockSurface(s);
    // The factor is LogicalWidth / ThumbnailWidth, which the assertion above fixes at 4.
    RGBAImage thumbnail = ShrinkImage(canvas, LogicalWidth / ThumbnailWidth);
    // The canvas is opaque.
    for (size_t i = 3; i < thumbnail.Pixels.size(); i += 4) thumbnail.Pixels[i] = 255;
    return thumbnail;
}

Result<std::string> ThumbnailMaker::DrawPNG(const std::string& levelFile, const std::string& entitiesFile,
                                            const std::string& settingsFile) {
    auto image = Draw(levelFile, entitiesFile, settingsFile);
    if (!image) return Fail(image.error());
    return EncodePNG(*image);
}

// Each output byte is the rounded mean of factor * factor inputs. For factor 4, a sum of 24 gives
// (24 + 8) / 16 = 2, so 1.5 rounds up. Rows and columns past the last whole multiple of factor are
// left out, and factor must be at least 1.
RGBAImage ShrinkImage(const RGBAImage& image, int factor) {
    RGBAImage out;
    out.Width = image.Width / factor;
    out.Height = image.Height / factor;
    out.Pixels.resize(static_cast<size_t>(out.Width * out.Height * 4));
    const int area = factor * factor;
    for (std::int64_t y = 0; y < out.Height; ++y) {
        for (std::int64_t x = 0; x < out.Width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    for (int dx = 0; dx < factor; ++dx) {
                        const std::int64_t at = ((y * factor + dy) * image.Width + x * factor + dx) * 4 + c;
                        sum += image.Pixels[static_cast<size_t>(at)];
                    }
                }
                out.Pixels[static_cast<size_t>((y * out.Width + x) * 4 + c)] =
                    static_cast<std::uint8_t>((sum + area / 2) / area);
            }
        }
    }
    return out;
}

}  // namespace cloudhop
