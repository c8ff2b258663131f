/*
 * Draws tile maps onto an offscreen canvas through SDLRenderer and RenderTiles, then reads pixels
 * back to check culling, draw order, mirroring, water scrolling, block bumps and the physics debug
 * overlay. Tiles are 64 pixels square and sit at their grid position times 64, less the camera.
 * Judging by the expected pixels, a MarkedSprite is green with blue left columns, which is how the
 * mirror test tells its sides apart. Plain builds a solid sprite of any width, and Classes marks
 * water and special-block tile names.
 */
#include <gtest/gtest.h>

#include "world/base/commons.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "world/level/tile.hpp"
#include "game/screens/tile_render.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/fixtures.hpp"

namespace cloudhop {
namespace {

using testing_support::MarkedSprite;
using testing_support::OffscreenCanvas;
using testing_support::RGBA;

constexpr RGBA Black{0, 0, 0, 255};
constexpr RGBA Green{0, 255, 0, 255};
constexpr RGBA Blue{0, 0, 255, 255};
constexpr RGBA Red{255, 0, 0, 255};

Result<> Draw(SDLRenderer& renderer, const TileMap& map, const Spritesheet& sheet, float cameraX,
              float waterScrollX = 0, std::span<const blocks::BlockBump> bumps = {}) {
    // A fresh MirrorCache for each call, so no mirrored texture carries over from an earlier draw.
    MirrorCache mirrors;
    return RenderTiles(renderer, map, sheet, mirrors, TileView{cameraX, waterScrollX, bumps});
}

SpritePtr Plain(const std::string& name, std::int64_t width, RGBA colour) {
    RGBAImage image;
    image.Width = width;
    image.Height = 64;
    // width × 64 pixels at four bytes each, all filled with one RGBA colour.
    image.Pixels.resize(static_cast<size_t>(width * 64 * 4));
    for (size_t p = 0; p < image.Pixels.size(); p += 4) {
        image.Pixels[p] = colour.r, image.Pixels[p + 1] = colour.g;
        image.Pixels[p + 2] = colour.b, image.Pixels[p + 3] = colour.a;
    }
    return NewSpriteFromSubTexture(image, name, 0, 0, width, 64);
}

Settings Classes() {
    Settings s;
    // Makes "water" tiles scroll and "box" tiles special blocks, which the mirrored, scrolled and
    // bumped test relies on.
    s.WaterTiles = {"water"};
    s.SpecialBlockTiles = {"box"};
    return s;
}

TEST(TileMapRender, CullsOnlyTilesWhollyOffTheCanvasSides) {
    struct Case {
        std::int64_t gridX;
        float cameraX;
        bool drawn;
    };
    const Case cases[] = {
        {20, 0, true},    // x exactly 1280
        {20, -1, false},  // x 1281
        {0, 64, true},    // right edge exactly at 0
        {0, 65, false},   // right edge at -1
        {3, 0, true},
    };
    OffscreenCanvas canvas;
    for (const Case& c : cases) {
        // A new renderer for each case, so TextureCount counts only this case's tile.
        SDLRenderer renderer(canvas.renderer());
        TileMap map("unused.json");
        map.Place("g", c.gridX, 100, false);  // far below: culling is horizontal only
        auto sheet = testing::SheetOf({MarkedSprite("g")});
        ASSERT_TRUE(Draw(renderer, map, *sheet, c.cameraX));
        EXPECT_EQ(renderer.TextureCount(), c.drawn ? 1u : 0u) << c.gridX << " at camera " << c.cameraX;
    }
}

// Drawing looks only at the columns near the camera; what shows and in
// which order must be exactly what a walk of the whole list gives.
TEST(TileMapRender, DrawsWhatTheCameraShowsInListOrderWhereverItIs) {
    OffscreenCanvas canvas;
    auto sheet = testing::SheetOf({MarkedSprite("g"), Plain("wide", 328, Red)});
    for (const std::int64_t base : {0, 1000, -50, 200000}) {
        SCOPED_TRACE(base);
        SDLRenderer renderer(canvas.renderer());
        TileMap map("unused.json");
        // Puts grid column base at canvas x 0. The largest base gives 12,800,000, below 2^24, so
        // the float camera is exact.
        const auto camera = static_cast<float>(base * 64);
        map.Place("g", base + 5000, 1, false);
        map.Place("g", base + 1, 1, false);
        map.Place("wide", base, 1, false);  // later in the list: over the "g" beside it
        map.Place("wide", base, 3, false);
        map.Place("g", base + 1, 3, false);  // later: over the wide one
        map.Place("wide", base - 5, 5, false);  // 328 wide, reaches 8 pixels onto the canvas
        map.Place("g", base - 2, 7, false);
        map.Place("g", base + 30, 7, false);
        map.Place("g", base - 5000, 7, false);

        canvas.Clear(Black);
        ASSERT_TRUE(Draw(renderer, map, *sheet, camera));
        canvas.ReadBack();
        // Row 1: the 328-pixel-wide red sprite spans x 0 to 327 and is drawn after the green tile
        // at 64 to 127, so x 100 is red.
        EXPECT_EQ(canvas.At(100, 64 + 10), Red);
        EXPECT_EQ(canvas.At(100, 192 + 10), Green);
        // The wide sprite at base - 5 spans x -320 to 7, so x 3 is red and x 9 is black.
        EXPECT_EQ(canvas.At(3, 320 + 10), Red);
        EXPECT_EQ(canvas.At(9, 320 + 10), Black);
        // Row 7 holds only tiles at -128, at 1920 and far off, so nothing shows on the canvas.
        for (const int x : {2, 640, 1279}) EXPECT_EQ(canvas.At(x, 448 + 10), Black) << x;

        // Edits renumber the tiles; drawing follows the new list.
        map.Remove(base + 5000, 1);
        // The new tiles at x 128 and 256 come after the wide sprite in the list, so they are drawn
        // over its red.
        map.Place("g", base + 2, 1, false);
        map.Place("g", base + 4, 1, false);
        canvas.Clear(Black);
        ASSERT_TRUE(Draw(renderer, map, *sheet, camera));
        canvas.ReadBack();
        EXPECT_EQ(canvas.At(100, 64 + 10), Red);
        EXPECT_EQ(canvas.At(140, 64 + 10), Green);
        EXPECT_EQ(canvas.At(270, 64 + 10), Green);
    }
}

TEST(TileMapRender, DrawsTilesMirroredScrolledAndBumped) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    TileMap map("unused.json");
    map.SetSettings(Classes());
    map.Place("g", 1, 1, false);
    map.Place("g", 3, 1, true);
    map.Place("water", 5, 1, false);
    map.Place("box_active", 7, 1, false);
    map.Place("no-such-sprite", 9, 1, false);
    // Marks the box as bumped in the map; the BlockBump below gives the draw its depth.
    ASSERT_TRUE(map.BumpSpecialBlock(3));
    // Half-way through the bump: the deepest dip, 4 pixels.
    const blocks::BlockBump bump{3, blocks::BumpSteps / 2};
    auto sheet = testing::SheetOf({MarkedSprite("g"), MarkedSprite("water"), MarkedSprite("box")});

    canvas.Clear(Black);
    // Camera 32 moves every tile 32 pixels left, and water scroll is 10.
    ASSERT_TRUE(Draw(renderer, map, *sheet, 32, 10, std::span(&bump, 1)));
    canvas.ReadBack();

    EXPECT_EQ(canvas.At(64 - 32 + 2, 70), Blue) << "plain tile, left columns";
    EXPECT_EQ(canvas.At(64 - 32 + 20, 70), Green);
    EXPECT_EQ(canvas.At(192 - 32 + 2, 70), Green) << "mirrored tile";
    EXPECT_EQ(canvas.At(192 - 32 + 60, 70), Blue);
    EXPECT_EQ(canvas.At(320 - 32 + 12, 70), Blue) << "water shifted 10 pixels right";
    EXPECT_EQ(canvas.At(320 - 32 + 2, 70), Green);
    // The box at x 416 dips 4 pixels, so its rows run from 68 to 131: black at 65, green at 130.
    EXPECT_EQ(canvas.At(448 - 32 + 20, 65), Black) << "bumped block dips";
    EXPECT_EQ(canvas.At(448 - 32 + 20, 64 + 64 + 2), Green);
    // The tile at x 544 names no sprite in the sheet, so nothing is drawn there and the draw still
    // succeeds.
    EXPECT_EQ(canvas.At(576 - 32 + 20, 70), Black) << "no sprite, nothing drawn";
}

TEST(TileMapRender, DebugOverlayShowsThePhysicsShape) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    TileMap map("unused.json");
    map.Place("g", 0, 0, false);
    map.SetPhysicsSheet(testing::SheetOf({testing::FloorSprite("g", 32)}));
    auto sheet = testing::SheetOf({MarkedSprite("g")});

    ASSERT_FALSE(DebugPhysics());
    ToggleDebugPhysics();
    canvas.Clear(Black);
    auto r = Draw(renderer, map, *sheet, 0);
    // Switches debug mode back off before the asserts, so a failed draw cannot leave it on for
    // later tests.
    ToggleDebugPhysics();
    ASSERT_TRUE(r);
    canvas.ReadBack();
    EXPECT_EQ(canvas.At(20, 10), Green) << "transparent in the physics shape";
    // Lower down, where the physics shape is solid, the overlay tints the pixel toward red.
    const RGBA masked = canvas.At(20, 40);
    EXPECT_GT(masked.r, 150);
    EXPECT_LT(masked.g, 120);
}

}  // namespace
}  // namespace cloudhop
