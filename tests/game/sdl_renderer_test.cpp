/*
 * Checks the SDLRenderer facade by drawing test sprites into a 1280x720 target texture behind a
 * hidden window and reading the pixels back. The Canvas fixture builds the window, renderer and
 * canvas, clears the canvas to Background and wraps the renderer in the facade. Each test draws
 * through R() and compares pixels from At(). At() reads the canvas once and keeps that copy, so a
 * draw after a read needs Redraw() before the next read. The sprites put their column or row
 * number in the red channel, so a pixel read back names the source pixel it came from.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <array>
#include <functional>

#include "game/platform/sdl_handles.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "world/art/sprite.hpp"

namespace cloudhop {
namespace {

using RGBA = std::array<int, 4>;

// The canvas clear colour, opaque blue; every pixel no draw touched reads back as this.
constexpr RGBA Background{0, 0, 255, 255};
// The mask (255, 0, 0, 180) blended over Background; the software
// renderer's blend arithmetic gives 179 for 255·180/255.
constexpr RGBA MaskOverBackground{179, 0, 75, 255};

// A sprite whose pixel (c, r) is pixel(c, r), stored as given.
SpritePtr MakeSprite(std::int64_t w, std::int64_t h, const std::function<RGBA(int, int)>& pixel,
                     std::string name = "test") {
    // Pixels are stored row by row, four bytes each in R, G, B, A order: for a 3-wide sprite,
    // pixel (2, 1) starts at byte (1·3 + 2)·4 = 20.
    auto s = std::make_shared<Sprite>();
    s->Name = std::move(name);
    s->Width = w;
    s->Height = h;
    // A zero or negative size clamps the buffer to empty; with a negative width the inner loop
    // never runs, so nothing is written.
    s->Image.resize(static_cast<size_t>(std::max<std::int64_t>(w * h * 4, 0)));
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const RGBA p = pixel(c, r);
            for (int k = 0; k < 4; ++k) {
                s->Image[static_cast<size_t>((r * w + c) * 4 + k)] = static_cast<std::uint8_t>(p[k]);
            }
        }
    }
    return s;
}

// Opaque, one colour per column: red = column, green = 7.
SpritePtr ColumnSprite(int w, int h) {
    // Red is the column number cast to a byte, so it only stays unique up to width 256; the tests
    // use at most 100.
    return MakeSprite(w, h, [](int c, int) { return RGBA{c, 7, 0, 255}; });
}

// The game's drawing set-up, headless: a window, its renderer and a
// 1280x720 canvas that every draw goes into.
class Canvas : public testing::Test {
protected:
    void SetUp() override {
        // The window's own framebuffer, not a GL one: loading and unloading
        // the system's GL libraries for every test only adds noise.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window_.reset(SDL_CreateWindow("test", 1280, 720, SDL_WINDOW_HIDDEN));
        ASSERT_TRUE(window_) << SDL_GetError();
        renderer_.reset(SDL_CreateRenderer(window_.get(), nullptr));
        ASSERT_TRUE(renderer_) << SDL_GetError();
        SDL_SetDefaultTextureScaleMode(renderer_.get(), SDL_SCALEMODE_PIXELART);
        canvas_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ABGR8888,
                                        SDL_TEXTUREACCESS_TARGET, 1280, 720));
        ASSERT_TRUE(canvas_) << SDL_GetError();
        SDL_SetTextureScaleMode(canvas_.get(), SDL_SCALEMODE_PIXELART);
        // All later draws, the facade's included, go into the canvas texture instead of the
        // window, and At() reads from it.
        ASSERT_TRUE(SDL_SetRenderTarget(renderer_.get(), canvas_.get())) << SDL_GetError();
        SDL_SetRenderDrawColor(renderer_.get(), Background[0], Background[1], Background[2], 255);
        // The clear uses the draw colour just set, so the whole canvas starts as Background before
        // any test draws.
        SDL_RenderClear(renderer_.get());
        // The facade is built last, on the finished renderer; being optional, it can be destroyed
        // in TearDown before the renderer goes.
        facade_.emplace(renderer_.get());
    }

    void TearDown() override {
        // Teardown runs in reverse of SetUp: the readback, the facade's textures, the canvas, the
        // renderer and the window go before SDL_Quit, so no texture outlives its renderer.
        pixels_.reset();
        // If SetUp stopped early on a failed assertion, the facade was never built and Destroy is
        // skipped.
        if (facade_) facade_->Destroy();
        facade_.reset();
        canvas_.reset();
        renderer_.reset();
        window_.reset();
        SDL_Quit();
    }

    // Dereferences the optional without a check, so it is only usable after SetUp completed.
    SDLRenderer& R() { return *facade_; }

    // Reads the canvas back after the draws so far.
    RGBA At(int x, int y) {
        // Flushing first makes queued draws reach the canvas before the read; the copy is then
        // reused by each At() call until Redraw() drops it.
        if (!pixels_) {
            SDL_FlushRenderer(renderer_.get());
            pixels_.reset(SDL_RenderReadPixels(renderer_.get(), nullptr));
        }
        EXPECT_TRUE(pixels_) << SDL_GetError();
        // A failed read marks the test failed and returns an all-zero pixel, which matches no
        // expected colour here.
        if (!pixels_) return {};
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_ReadSurfacePixel(pixels_.get(), x, y, &r, &g, &b, &a);
        return {r, g, b, a};
    }
    void Redraw() { pixels_.reset(); }

    WindowPtr window_;
    RendererPtr renderer_;
    TexturePtr canvas_;
    std::optional<SDLRenderer> facade_;
    // The cached readback of the canvas, null until the first At() after construction or Redraw().
    SurfacePtr pixels_;
};

// Matches ColumnSprite's pixel at column c, so reading it back means source column c landed there.
RGBA Column(int c) { return {c, 7, 0, 255}; }

TEST_F(Canvas, DrawSpritePutsEveryPixelInPlace) {
    const SpritePtr s = ColumnSprite(3, 2);
    ASSERT_TRUE(R().DrawSprite(s, 100, 50));
    EXPECT_EQ(At(100, 50), Column(0));
    EXPECT_EQ(At(102, 51), Column(2));
    // The 3x2 sprite at (100, 50) covers x 100..102 and y 50..51; the pixels just right, below and
    // left of it prove nothing spills past those edges.
    EXPECT_EQ(At(103, 50), Background);
    EXPECT_EQ(At(100, 52), Background);
    EXPECT_EQ(At(99, 50), Background);
}

TEST_F(Canvas, ScrollingCellShiftsAndWrapsThePicture) {
    const SpritePtr s = ColumnSprite(64, 64);
    struct Case {
        float scroll;
        int cellColumn;
        int sourceColumn;  // -1: left as it was
    };
    // The cell is 64 wide and the scroll wraps modulo 64: scroll 70 shifts the picture right by 70
    // − 64 = 6, so cell column 6 shows source 0, column 5 shows 63 and column 0 shows 64 − 6 = 58;
    // scroll 64 acts like scroll 0. Columns −1 and 64 lie outside the cell and keep Background.
    const Case cases[] = {
        {0, 0, 0},   {0, 63, 63},  {0, -1, -1}, {0, 64, -1},
        {70, 0, 58}, {70, 5, 63},  {70, 6, 0},  {70, 63, 57}, {70, 64, -1},
        {64, 0, 0},  {64, 63, 63}, {64, 64, -1},
    };
    const int cellX = 128, cellY = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll " << c.scroll << " column " << c.cellColumn);
        // Each case starts from a cleared canvas and a fresh readback, so pixels from the previous
        // case cannot leak in.
        SDL_RenderClear(renderer_.get());
        Redraw();
        ASSERT_TRUE(R().DrawSpriteScrollX(s, cellX, cellY, c.scroll));
        const RGBA want = c.sourceColumn < 0 ? Background : Column(c.sourceColumn);
        EXPECT_EQ(At(cellX + c.cellColumn, cellY + 10), want);
    }
}

TEST_F(Canvas, ScrollingCellClipsToTruncatedCellAndTurnsClippingOff) {
    const SpritePtr s = MakeSprite(64, 64, [](int, int) { return RGBA{255, 255, 255, 255}; });
    const SDL_Rect earlier{0, 0, 1, 1};
    // A clip left by earlier code; the call must replace it with its own and then turn clipping
    // off, not restore this one.
    SDL_SetRenderClipRect(renderer_.get(), &earlier);

    ASSERT_TRUE(R().DrawSpriteScrollX(s, 10.7f, 20.2f, 0));
    EXPECT_FALSE(SDL_RenderClipEnabled(renderer_.get()));

    const RGBA white{255, 255, 255, 255};
    struct Case {
        int x, y;
        RGBA want;
    };
    // The picture spans 10.7..74.7 x 20.2..84.2; the clip is (10,20,64,64).
    const Case cases[] = {
        {10, 40, white}, {73, 40, white},      {40, 83, white},
        {9, 40, Background}, {74, 40, Background}, {40, 19, Background}, {40, 84, Background},
    };
    // Column 74 and row 84 stay Background even though the picture partly covers them, because the
    // clip is truncated to whole pixels.
    for (const Case& c : cases) {
        EXPECT_EQ(At(c.x, c.y), c.want) << c.x << "," << c.y;
    }

    // The earlier 1x1 clip is gone: a fill reaches the far corner.
    SDL_SetRenderDrawColor(renderer_.get(), 0, 255, 0, 255);
    SDL_RenderFillRect(renderer_.get(), nullptr);
    Redraw();
    EXPECT_EQ(At(1279, 719), (RGBA{0, 255, 0, 255}));
}

TEST_F(Canvas, RepeatXTilesTheRowFromTheOffset) {
    const SpritePtr s = ColumnSprite(100, 2);
    struct Case {
        float offset;
        std::array<int, 4> sourceAt;  // at canvas columns 0, 9, 10, 1279
    };
    // Source column 0 sits at canvas x = offset and tiles repeat every 100: for offset 10, x 0
    // shows 100 − 10 = 90, x 10 shows 0 and x 1279 shows (1279 − 10) mod 100 = 69; for −10, x 0
    // shows 10 and x 1279 shows (1279 + 10) mod 100 = 89.
    const Case cases[] = {
        {10, {90, 99, 0, 69}},
        {-10, {10, 19, 20, 89}},
        {0, {0, 9, 10, 79}},
    };
    const int canvasColumns[] = {0, 9, 10, 1279};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        SDL_RenderClear(renderer_.get());
        Redraw();
        ASSERT_TRUE(R().RepeatX(s, 300, c.offset));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(At(canvasColumns[i], 301), Column(c.sourceAt[i])) << "x " << canvasColumns[i];
        }
        // The row is drawn at y 300 with the sprite's height of 2, so only rows 300 and 301
        // change.
        EXPECT_EQ(At(640, 299), Background);
        EXPECT_EQ(At(640, 302), Background);
    }
}

TEST_F(Canvas, RepeatXYFillsRowsDownToTheBottom) {
    // Opaque, one colour per row: red = row.
    const SpritePtr s = MakeSprite(4, 50, [](int, int r) { return RGBA{r, 9, 0, 255}; });
    struct Case {
        float offsetY;
        int canvasRow;
        int sourceRow;  // -1: left as it was
    };
    // The first tile starts at row 200 minus offsetY wrapped into 0..49, then tiles repeat every
    // 50 rows to the bottom: offset 20 starts at 180, so row 200 shows 20 and row 719 shows (719 −
    // 180) mod 50 = 39; offset −20 wraps to 30 and starts at 170, so row 200 shows 30. Rows above
    // the first tile keep Background.
    const Case cases[] = {
        {0, 199, -1}, {0, 200, 0},  {0, 249, 49}, {0, 250, 0},
        {0, 700, 0},  {0, 719, 19},
        {20, 179, -1}, {20, 180, 0}, {20, 200, 20}, {20, 230, 0}, {20, 719, 39},
        {-20, 169, -1}, {-20, 170, 0}, {-20, 200, 30}, {-20, 220, 0}, {-20, 719, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offsetY << " row " << c.canvasRow);
        SDL_RenderClear(renderer_.get());
        Redraw();
        // Each column of this sprite has the same colour, so reading at x 1279 checks only the
        // rows and shows the tiles reach the right edge.
        ASSERT_TRUE(R().RepeatXY(s, 0, 200, 0, c.offsetY));
        const RGBA want = c.sourceRow < 0 ? Background : RGBA{c.sourceRow, 9, 0, 255};
        EXPECT_EQ(At(1279, c.canvasRow), want);
    }
}

TEST_F(Canvas, DebugOverlayMarksPixelsAboveAlphaTenInTranslucentRed) {
    // Colour channels play no part; only alpha does.
    const SpritePtr s = MakeSprite(2, 1, [](int c, int) {
        // Alpha 10 sits exactly on the threshold and must stay unmarked; alpha 11 is the smallest
        // marked value.
        return c == 0 ? RGBA{10, 10, 10, 10} : RGBA{0, 0, 0, 11};
    });
    // A multiply blend mode set beforehand; the overlay must not draw with it, and afterwards NONE
    // is left in place, not this mode.
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_MUL);
    ASSERT_TRUE(R().DrawSpritePhysicsDebug(s, 100, 100));

    EXPECT_EQ(At(100, 100), Background);
    EXPECT_EQ(At(101, 100), MaskOverBackground);

    SDL_BlendMode mode = SDL_BLENDMODE_INVALID;
    SDL_GetRenderDrawBlendMode(renderer_.get(), &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_NONE);
    // So a translucent fill afterwards lands opaque.
    SDL_SetRenderDrawColor(renderer_.get(), 0, 255, 0, 100);
    const SDL_FRect box{0, 0, 4, 4};
    SDL_RenderFillRect(renderer_.get(), &box);
    Redraw();
    // With blend mode NONE the fill's colour and alpha 100 are written as they are, instead of
    // being mixed with Background.
    EXPECT_EQ(At(1, 1), (RGBA{0, 255, 0, 100}));
}

TEST_F(Canvas, ScrollingDebugOverlayClipsAndRestoresState) {
    const SpritePtr s = MakeSprite(64, 64, [](int c, int) {
        return RGBA{0, 0, 0, c < 8 ? 255 : 0};
    });
    // The cell is at x 64, and scroll 70 wraps to a shift of 6 in the 64-wide cell, as in the
    // scrolling test.
    ASSERT_TRUE(R().DrawSpritePhysicsDebugScrollX(s, 64, 0, 70));
    EXPECT_FALSE(SDL_RenderClipEnabled(renderer_.get()));
    SDL_BlendMode mode = SDL_BLENDMODE_INVALID;
    SDL_GetRenderDrawBlendMode(renderer_.get(), &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_NONE);

    const RGBA red = MaskOverBackground;
    // Solid source columns 0..7 land at cell columns 6..13.
    EXPECT_EQ(At(64 + 5, 10), Background);
    EXPECT_EQ(At(64 + 6, 10), red);
    EXPECT_EQ(At(64 + 13, 10), red);
    EXPECT_EQ(At(64 + 14, 10), Background);
}

TEST_F(Canvas, TexturesAreMadeOncePerSpriteObject) {
    const SpritePtr first = ColumnSprite(4, 4);
    const SpritePtr sameName = ColumnSprite(4, 4);
    const SpritePtr mirrored = first->FlipH();

    ASSERT_TRUE(R().DrawSprite(first, 0, 0));
    ASSERT_TRUE(R().DrawSprite(first, 10, 0));
    EXPECT_EQ(R().TextureCount(), 1u);
    // Textures are keyed by the sprite object, not its name or pixels: sameName has the same
    // content but is a second object and gets a second texture, and the flipped copy gets a third.
    ASSERT_TRUE(R().DrawSpriteScrollX(sameName, 0, 100, 3));
    EXPECT_EQ(R().TextureCount(), 2u);
    ASSERT_TRUE(R().RepeatX(mirrored, 200, 0));
    EXPECT_EQ(R().TextureCount(), 3u);
    // Asking twice for the same sprite returns the same texture pointer.
    EXPECT_EQ(*R().texture(first), *R().texture(first));

    // Overlay textures are counted apart from plain ones: two overlay draws of first share one,
    // mirrored adds a second, and TextureCount stays at 3.
    ASSERT_TRUE(R().DrawSpritePhysicsDebug(first, 0, 0));
    ASSERT_TRUE(R().DrawSpritePhysicsDebug(first, 0, 0));
    ASSERT_TRUE(R().DrawSpritePhysicsDebug(mirrored, 0, 0));
    EXPECT_EQ(R().DebugTextureCount(), 2u);
    EXPECT_EQ(R().TextureCount(), 3u);

    // Destroy empties both caches; TearDown calls it again, so a second call on empty caches must
    // do no harm.
    R().Destroy();
    EXPECT_EQ(R().TextureCount(), 0u);
    EXPECT_EQ(R().DebugTextureCount(), 0u);
    R().Destroy();  // and once more from the destructor
}

TEST_F(Canvas, SpritesWithoutPixelsDrawNothingAndSucceed) {
    // Zero width, zero height and a negative width, the last given an empty pixel buffer by
    // MakeSprite.
    const SpritePtr sprites[] = {ColumnSprite(0, 5), ColumnSprite(5, 0),
                                 MakeSprite(-3, 2, [](int, int) { return RGBA{}; })};
    for (const SpritePtr& s : sprites) {
        SCOPED_TRACE(testing::Message() << s->Width << "x" << s->Height);
        EXPECT_TRUE(R().DrawSprite(s, 0, 0));
        EXPECT_TRUE(R().DrawSpriteScrollX(s, 0, 0, 10));
        EXPECT_TRUE(R().RepeatX(s, 0, 5));
        EXPECT_TRUE(R().RepeatXY(s, 0, 0, 0, 5));
        EXPECT_TRUE(R().DrawSpritePhysicsDebug(s, 0, 0));
        EXPECT_TRUE(R().DrawSpritePhysicsDebugScrollX(s, 0, 0, 10));
    }
    // Every call returned true yet made no texture and left the canvas untouched.
    EXPECT_EQ(R().TextureCount(), 0u);
    EXPECT_EQ(R().DebugTextureCount(), 0u);
    EXPECT_EQ(At(0, 0), Background);
}

TEST_F(Canvas, DebugTextIsBlackAndLeavesTheDrawColourBlack) {
    SDL_SetRenderDrawColor(renderer_.get(), 255, 255, 255, 255);
    R().DrawDebugText("HI", 20, 30);
    Uint8 r = 1, g = 1, b = 1, a = 0;
    SDL_GetRenderDrawColor(renderer_.get(), &r, &g, &b, &a);
    // The draw colour is left black, not put back to the white set before the call.
    EXPECT_EQ((RGBA{r, g, b, a}), (RGBA{0, 0, 0, 255}));

    int black = 0;
    for (int y = 30; y < 38; ++y) {
        // The box checked, x 20..35 by y 30..37, is two 8x8 glyphs; at least one black pixel must
        // fall inside it, and the pixels just left, right and below must stay Background.
        for (int x = 20; x < 36; ++x) black += At(x, y) == RGBA{0, 0, 0, 255};
        EXPECT_EQ(At(19, y), Background);
        EXPECT_EQ(At(36, y), Background);
    }
    EXPECT_GT(black, 0);
    EXPECT_EQ(At(20, 38), Background);
}

}  // namespace
}  // namespace cloudhop
