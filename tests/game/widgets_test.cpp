/*
 * Checks the classic-style widget drawing calls by rendering each one into an offscreen canvas
 * cleared to a known background, reading the pixels back and comparing probed points, or the whole
 * set of pixels in one colour, with what is expected. The button tests draw the same rectangle
 * plain and highlighted to show that the two differ only inside a two-pixel margin. The label
 * tests measure the glyph box of the same text on the canvas and compare it, shifted to where the
 * label should start, with the ink inside the widget.
 */
#include <gtest/gtest.h>

#include "game/ui/window.hpp"
#include "support/offscreen_canvas.hpp"

namespace cloudhop {
namespace {

using testing_support::OffscreenCanvas;
using testing_support::PixelBox;
using testing_support::RGBA;

// Exact colours compared with read-back pixels; Face is the interior of the window and of a
// highlighted button, ButtonFace that of a plain one.
constexpr RGBA Black{0, 0, 0, 255};
constexpr RGBA White{255, 255, 255, 255};
constexpr RGBA Grey{128, 128, 128, 255};
constexpr RGBA Face{192, 192, 192, 255};
constexpr RGBA ButtonFace{214, 212, 200, 255};
constexpr RGBA Navy{0, 0, 128, 255};
constexpr RGBA Background{10, 20, 30, 255};

struct Probe {
    int x, y;
    RGBA want;
};

// Uses EXPECT rather than ASSERT so that every wrong probe is reported with its coordinates, not
// just the first.
void ExpectPixels(const OffscreenCanvas& canvas, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes) {
        EXPECT_EQ(canvas.At(p.x, p.y), p.want) << "at (" << p.x << "," << p.y << ")";
    }
}

TEST(Widgets, WindowFrameHasBorderAndBevelInside) {
    OffscreenCanvas canvas;
    canvas.Clear(Background);
    SDLRenderer renderer(canvas.renderer());
    // A 200 by 100 window at (100, 100) covers x 100 to 299 and y 100 to 199: the black border
    // sits on those outer rows and columns, the bevel one pixel inside. The shadow column at x 298
    // reaches up to row 101, so it owns the top-right corner of the bevel.
    RenderWin98Window(renderer, 100, 100, 200, 100);
    canvas.ReadBack();
    ExpectPixels(canvas, {
        {99, 150, Background}, {100, 150, Black}, {299, 150, Black}, {300, 150, Background},
        {150, 100, Black}, {150, 199, Black},
        {101, 101, White}, {297, 101, White}, {101, 197, White},   // top and left highlight
        {150, 198, Grey}, {298, 150, Grey}, {298, 101, Grey},      // bottom and right shadow
        {150, 150, Face}, {102, 102, Face},
    });
}

TEST(Widgets, TitleBarIsNavyWithWhiteText) {
    OffscreenCanvas canvas;
    // The reference glyph box comes from the canvas's own text drawing of the same string, so the
    // test does not depend on font metrics.
    const PixelBox glyphs = canvas.TextInk("Main Menu");
    canvas.Clear(Background);
    SDLRenderer renderer(canvas.renderer());
    RenderWin98WindowTitle(renderer, "Main Menu", 360, 168, 560, 28);
    canvas.ReadBack();
    // A 560 by 28 bar at (360, 168) covers x 360 to 919 and y 168 to 195, so (919, 195) is its
    // last pixel and (920, 168) the first one outside.
    ExpectPixels(canvas, {{360, 168, Navy}, {919, 195, Navy}, {920, 168, Background}, {700, 190, Navy}});
    // The text is drawn from (368, 178), eight pixels in and centred on
    // the bar's height; nothing else is white.
    EXPECT_EQ(canvas.Ink(White, 300, 150, 980, 220), glyphs.Moved(368, 178));
}

TEST(Widgets, ButtonBevelAndHighlightDifferOnlyInside) {
    OffscreenCanvas plain;
    plain.Clear(Background);
    SDLRenderer plainRenderer(plain.renderer());
    // The 480 by 72 button covers x 400 to 879 and y 252 to 323. The white highlight runs along
    // the top to x 878 and down the left to y 322, and grey takes the last column and row. The
    // interior starts two pixels in, at (402, 254).
    RenderWin98Button(plainRenderer, "", false, 400, 252, 480, 72);
    plain.ReadBack();
    ExpectPixels(plain, {
        {400, 252, White}, {878, 252, White}, {879, 252, Grey},    // highlight stops short
        {400, 322, White}, {400, 323, Grey}, {879, 323, Grey},     // shadow owns the corner
        {402, 254, ButtonFace}, {640, 288, ButtonFace}, {880, 288, Background},
    });

    OffscreenCanvas lit;
    lit.Clear(Background);
    SDLRenderer litRenderer(lit.renderer());
    // The highlighted button keeps the same outer bevel and ButtonFace ring but adds a grey ring
    // at two pixels in, with the Face fill starting at three.
    RenderWin98Button(litRenderer, "", true, 400, 252, 480, 72);
    lit.ReadBack();
    ExpectPixels(lit, {
        {400, 252, White}, {879, 323, Grey}, {401, 253, ButtonFace},
        {402, 254, Grey}, {877, 321, Grey}, {403, 255, Face}, {640, 288, Face},
    });
    // The margin is the outer two pixels on each side, x below 402 or from 878 and y below 254 or
    // from 322. ASSERT stops at the first difference rather than flooding the log.
    for (int y = 252; y < 324; ++y) {
        for (int x = 400; x < 880; ++x) {
            const bool margin = x < 402 || x >= 878 || y < 254 || y >= 322;
            if (margin) {
                ASSERT_EQ(plain.At(x, y), lit.At(x, y)) << x << "," << y;
            }
        }
    }
}

// The label starts three pixels per byte left of the centre and four above it. "Start New" has 9
// bytes in a button centred at (640, 288), so it starts at (640 - 27, 284) = (613, 284). "Back"
// has 4 bytes in a button centred at (830, 492), so it starts at (818, 488).
TEST(Widgets, ButtonLabelSitsThreePixelsPerByteLeftOfCentre) {
    struct Case {
        const char* label;
        float x, y, w, h;
        int textX, textY;
    };
    const Case cases[] = {{"Start New", 400, 252, 480, 72, 613, 284}, {"Back", 780, 472, 100, 40, 818, 488}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OffscreenCanvas canvas;
        const PixelBox glyphs = canvas.TextInk(c.label);
        SDLRenderer renderer(canvas.renderer());
        RenderWin98Button(renderer, c.label, false, c.x, c.y, c.w, c.h);
        canvas.ReadBack();
        // Only black ink inside the button's own rectangle is compared, so nothing drawn outside
        // it can affect the result.
        EXPECT_EQ(canvas.Ink(Black, int(c.x), int(c.y), int(c.x + c.w), int(c.y + c.h)), glyphs.Moved(c.textX, c.textY));
    }
}

// A highlighted button with an empty label must still leave the renderer's draw colour black. The
// colour is read straight from SDL, so no pixel read-back is needed.
TEST(Widgets, EmptyLabelLeavesDrawColourBlack) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    RenderWin98Button(renderer, "", true, 0, 0, 50, 20);
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(canvas.renderer(), &r, &g, &b, &a);
    EXPECT_EQ((RGBA{r, g, b, a}), Black);
}

}  // namespace
}  // namespace cloudhop
