/*
 * Pixel checks of the editor's Render output: each test builds an EditorRig, drives it with
 * motion, clicks, keys or wheel events, renders through an SDLRenderer wrapping an offscreen
 * canvas, reads the pixels back and samples single points. Colours the editor blends are worked
 * out here with Over from the same alphas, starting from the colour the canvas was cleared to, and
 * compared with Near; opaque pixels are compared exactly. The geometry is 64-pixel world cells on
 * a 1280 x 720 canvas and, with the picker open, a window of tabs, 70-pixel item cells and a
 * scrollbar.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "world/base/commons.hpp"
#include "game/editor/editor.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "support/editor_rig.hpp"
#include "support/offscreen_canvas.hpp"

namespace cloudhop {
namespace {

using testing_support::EditorRig;
using testing_support::MarkedSprite;
using testing_support::OffscreenCanvas;
using testing_support::PixelBox;
using testing_support::RGB;
using testing_support::RGBA;

// Each test clears the canvas first, mostly to this colour, so any pixel the editor leaves alone
// reads back as exactly the clear colour.
constexpr RGBA Black{0, 0, 0, 255};
// The fill of the rig's HUD sprite, looked for at the top left.
constexpr RGBA Hud{255, 0, 255, 255};
// The marked sprite shows blue at its left edge and green across its middle and right, so left and
// right samples tell a mirrored drawing apart.
constexpr RGBA Blue{0, 0, 255, 255};
constexpr RGBA Green{0, 255, 0, 255};
// The raised grey used by the picker window face, the active tab, the scrollbar thumb and the
// unsaved mark.
constexpr RGBA Face{192, 192, 192, 255};

// Lifts an RGB from the rig's IndexColour to full alpha so it compares equal with a canvas read.
RGBA Opaque(RGB c) { return RGBA{c.r, c.g, c.b, 255}; }

// `src` drawn with `alpha` over `dst`, as blending does it.
RGBA Over(RGBA src, int alpha, RGBA dst) {
    // Each channel is (s * alpha + d * (255 - alpha)) / 255 rounded to the nearest step, and alpha
    // is set to 255 since the canvas stays opaque; white at alpha 25 over black gives 25.
    auto mix = [alpha](int s, int d) { return static_cast<std::uint8_t>(std::lround((s * alpha + d * (255 - alpha)) / 255.0)); };
    return RGBA{mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), 255};
}

// Blending rounds differently from renderer to renderer; one step is allowed.
::testing::AssertionResult Near(RGBA got, RGBA want) {
    // Only r, g and b are compared; a difference of one passes, two fails.
    auto off = [](int a, int b) { return std::abs(a - b) > 1; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b)) {
        return ::testing::AssertionFailure() << "got " << got << ", want about " << want;
    }
    return ::testing::AssertionSuccess();
}

// {25, 25, 25}: the white grid lines at alpha 25 over the black clear colour.
const RGBA GridGrey = Over({255, 255, 255, 255}, 25, Black);
// {50, 50, 0}: the yellow cursor-cell fill at alpha 50 over black; tests over another background
// recompute it.
const RGBA CursorFill = Over({255, 255, 0, 255}, 50, Black);


// Tiles whose first item is the marked sprite, then plain ones.
std::vector<PickerTab> MarkedTabs(int plainCount = 3) {
    // The marked sprite goes first so it is item 0 of the Tiles tab, the item a fresh rig has
    // selected.
    std::vector<std::string> names{"marked"};
    for (const std::string& n : testing_support::NumberedNames(plainCount)) names.push_back(n);
    // SheetFor hands back a pointer to a const sheet; the const is cast away only to add the
    // marked sprite before any editor holds the sheet.
    auto sheet = std::const_pointer_cast<Spritesheet>(testing_support::SheetFor(names));
    sheet->Sprites["marked"] = MarkedSprite("marked");
    auto tabs = testing_support::ThreeTabs();
    tabs[0] = PickerTab{"Tiles", sheet, names, 0};
    return tabs;
}

// Holds one canvas and the renderer wrapper that every case in a test draws through.
class EditorDrawing : public ::testing::Test {
protected:
    // A fatal assertion here ends only Draw, not the test, so a failed Render shows its error
    // message and the pixel checks after it fail on the stale canvas.
    void Draw(EditorRig& rig) {
        auto drawn = rig.editor.Render(renderer);
        ASSERT_TRUE(drawn) << drawn.error().Message();
        // At reads only what the last ReadBack fetched, so a draw without it would be invisible to
        // the checks.
        canvas.ReadBack();
    }

    OffscreenCanvas canvas;
    // Members initialise in declaration order, so the canvas exists before its renderer is taken
    // here; swapping the two lines would read an unbuilt canvas.
    SDLRenderer renderer{canvas.renderer()};
};

TEST_F(EditorDrawing, GridLinesFollowTheCamera) {
    struct Case {
        float cameraX;
        int firstLine;
    };
    // The first on-screen line is the first multiple of 64 at or past the camera, minus the
    // camera: 128 - 100 = 28; 6430 lies 30 into a cell, so 64 - 30 = 34; camera 100.9 still draws
    // at 28.
    const Case cases[] = {{100, 28}, {0, 0}, {100.9f, 28}, {6430, 34}};
    for (const Case& c : cases) {
        EditorRig rig;
                // (1270, 710) lies in the cell at (1216, 704), which does not touch row 300.
                rig.Send(testing_support::Motion(1270, 710));  // cursor cell out of the way
        rig.editor.SetCameraX(c.cameraX);
        canvas.Clear(Black);
        Draw(rig);
        std::vector<int> want, got;
        for (int x = c.firstLine; x < 1280; x += 64) want.push_back(x);
        for (int x = 0; x < 1280; ++x) {
            if (canvas.At(x, 300) != Black) {
                got.push_back(x);
                EXPECT_TRUE(Near(canvas.At(x, 300), GridGrey)) << x;
            }
        }
        EXPECT_EQ(got, want) << "camera " << c.cameraX;
    }
    // Rows do not move with the camera: y 0, 64, ... 704.
    std::vector<int> want, got;
    // The canvas still holds the last case, camera 6430, whose vertical lines at 290 and 354 leave
    // column 300 clear, so only horizontal lines show here.
    for (int y = 0; y < 720; y += 64) want.push_back(y);
    for (int y = 0; y < 720; ++y) {
        if (canvas.At(300, y) != Black) got.push_back(y);
    }
    EXPECT_EQ(got, want);
}

TEST_F(EditorDrawing, CursorCellIsTheCellAClickWouldActOn) {
    struct Case {
        float cameraX, mouseX, mouseY;
        int cellX, cellY;  // canvas position of the cell
    };
    // The cell is floor((mouse + camera) / 64), drawn at its world x minus the camera. First case:
    // 110 falls in cell 1, drawn at 64 - 100 = -36; third: 130 falls in cell 2, drawn at 128 - 30
    // = 98, and y 100 in row 1 at 64.
    const Case cases[] = {
        {100, 10, 10, -36, 0},
        {0, 130, 200, 128, 192},
        {30, 100, 100, 98, 64},
    };
    for (const Case& c : cases) {
        // The selected tile has no sprite, so no preview covers the cell.
        auto tabs = testing_support::ThreeTabs();
        // The second list makes the sheet leave out "ghost", so the name stays selected while no
        // sprite draws over the cell.
        tabs[0] = PickerTab{"Tiles", testing_support::SheetFor({"ghost"}, {"ghost"}), {"ghost"}, 0};
        EditorRig rig(std::move(tabs));
                rig.editor.SetCameraX(c.cameraX);
        rig.Send(testing_support::Motion(c.mouseX, c.mouseY));
        canvas.Clear(Black);
        Draw(rig);
        SCOPED_TRACE(::testing::Message() << "camera " << c.cameraX << " mouse " << c.mouseX << "," << c.mouseY);
        // A cell covers 64 pixels, so its last column and row are 63 past its origin.
        const int right = c.cellX + 63, bottom = c.cellY + 63;
        EXPECT_TRUE(Near(canvas.At(right - 10, c.cellY + 30), CursorFill));
        EXPECT_TRUE(Near(canvas.At(right - 10, bottom - 10), CursorFill));
        // Edge pixels get yellow at alpha 200 on top of the fill, so the outline is drawn after
        // the fill and inside the cell.
        EXPECT_TRUE(Near(canvas.At(right, c.cellY + 30), Over({255, 255, 0, 255}, 200, CursorFill)));
        EXPECT_TRUE(Near(canvas.At(right - 10, bottom), Over({255, 255, 0, 255}, 200, CursorFill)));
        // Two pixels out, not one: right + 1 is the next cell's grid line, which is grey.
        EXPECT_EQ(canvas.At(right + 2, c.cellY + 30), Black);
        EXPECT_EQ(canvas.At(right - 10, bottom + 2), Black);
        // A cell at -36 has no left edge on the canvas to check.
        if (c.cellX > 0) {
            // The left edge lies on a grid line.
            EXPECT_EQ(canvas.At(c.cellX - 1, c.cellY + 30), Black);
            const RGBA yellow{255, 255, 0, 255};
            // The left edge shows the layering: grid grey first, then the fill at 50, then the
            // outline at 200; another drawing order would give another colour.
            EXPECT_TRUE(Near(canvas.At(c.cellX, c.cellY + 30), Over(yellow, 200, Over(yellow, 50, GridGrey))));
        }
    }
}

TEST_F(EditorDrawing, PreviewIsTranslucentMirroredWhenSetAndLeavesTheTextureOpaque) {
    for (bool flipped : {false, true}) {
        EditorRig rig(MarkedTabs());
        if (flipped) {
            rig.Pick(0, 0, SDL_BUTTON_RIGHT);  // the selected item again: mirrored
            rig.Key(SDL_SCANCODE_I);
        }
                ASSERT_EQ(rig.editor.placeFlipped(), flipped);
        rig.Send(testing_support::Motion(100, 100));  // cell (64, 64)
        canvas.Clear(Black);
        Draw(rig);
        SCOPED_TRACE(flipped ? "mirrored" : "plain");
        const RGBA left = flipped ? Green : Blue;
        const RGBA right = flipped ? Blue : Green;
        // The preview goes over the cursor fill at alpha 160; only the left and right samples swap
        // when mirrored, the middle stays green.
        EXPECT_TRUE(Near(canvas.At(64 + 3, 64 + 30), Over(left, 160, CursorFill)));
        EXPECT_TRUE(Near(canvas.At(64 + 32, 64 + 30), Over(Green, 160, CursorFill)));
        EXPECT_TRUE(Near(canvas.At(64 + 60, 64 + 30), Over(right, 160, CursorFill)));

        // The texture is shared: the next drawing of the sprite is opaque.
        auto sprite = rig.editor.tabs()[0].sheet->Sprite("marked");
        ASSERT_TRUE(sprite);
        // The mirrored sprite comes from the editor's mirrors, so its texture is the one the
        // preview drew with and must have restored.
        const SpritePtr shown = flipped ? rig.editor.mirrors().Mirrored(*sprite) : *sprite;
        auto texture = renderer.texture(shown);
        ASSERT_TRUE(texture);
        Uint8 alpha = 0;
        // The alpha mod set for the translucent preview lives on the texture, which other draws
        // share; left below 255, the next plain drawing would come out translucent too.
        ASSERT_TRUE(SDL_GetTextureAlphaMod(*texture, &alpha));
        EXPECT_EQ(alpha, 255);
        // Drawn after the editor's frame onto black canvas far from the cursor cell, so exact
        // colours prove the texture draws opaque.
        ASSERT_TRUE(renderer.DrawSprite(shown, 600, 300));
        canvas.ReadBack();
        EXPECT_EQ(canvas.At(600 + 3, 330), left);
        EXPECT_EQ(canvas.At(600 + 60, 330), right);
    }
}

TEST_F(EditorDrawing, PreviewIsAlwaysOneCell) {
    auto tabs = testing_support::ThreeTabs();
    auto sheet = std::make_shared<Spritesheet>();
    // A 128 x 96 sprite, larger than a cell both ways.
    sheet->Sprites["grass"] = testing_support::PlainSprite("grass", {200, 100, 0}, 128, 96);
    tabs[0].sheet = sheet;
    EditorRig rig(std::move(tabs));
        rig.Send(testing_support::Motion(100, 100));
    canvas.Clear(Black);
    Draw(rig);
    // Pixel 64 + 62 still shows the preview, so it reaches across the whole cell.
    EXPECT_TRUE(Near(canvas.At(64 + 62, 64 + 30), Over({200, 100, 0, 255}, 160, CursorFill)));
    // Column and row 128 hold grid lines, so 138 tests the space beyond them: nothing of the
    // larger sprite spills into the neighbouring cells.
    EXPECT_EQ(canvas.At(128 + 10, 64 + 30), Black);
    EXPECT_EQ(canvas.At(64 + 30, 128 + 10), Black);
}

TEST_F(EditorDrawing, HudSpriteSitsAtTheTopLeft) {
    EditorRig rig;
        // The pointer sits far from the top left so no cursor cell falls on the HUD samples.
        rig.Send(testing_support::Motion(1000, 500));
    canvas.Clear(Black);
    Draw(rig);
    // The HUD sprite is 10 x 6.
    EXPECT_EQ(canvas.At(4, 4), Hud);
    // With its top left at (4, 4), the 10 x 6 sprite ends at (13, 9); the four NE checks are one
    // pixel past each side.
    EXPECT_EQ(canvas.At(13, 9), Hud);
    EXPECT_NE(canvas.At(3, 4), Hud);
    EXPECT_NE(canvas.At(4, 3), Hud);
    EXPECT_NE(canvas.At(14, 9), Hud);
    EXPECT_NE(canvas.At(13, 10), Hud);
}

// Unsaved edits show as a raised grey mark beside the HUD sprite (10 px
// wide here, so the mark starts at x 18); undoing back to the saved state
// takes it away.
TEST_F(EditorDrawing, UnsavedMarkBesideTheHud) {
    EditorRig rig;
    rig.Send(testing_support::Motion(1000, 500));
    // Samples inside the mark's face; Draw runs first because the mark follows the editor's state
    // at this moment.
    const auto markShown = [&] {
        canvas.Clear(Black);
        Draw(rig);
        return canvas.At(21, 18) == Face;
    };
    EXPECT_FALSE(markShown());
    // A placed tile is an edit not yet saved.
    rig.Click(SDL_BUTTON_LEFT, 700, 600);
    EXPECT_TRUE(markShown());
    // The mark's box starts at (18, 4) with a black outline and a white highlight one pixel in.
    EXPECT_EQ(canvas.At(18, 4), Black) << "the mark's outline";
    EXPECT_EQ(canvas.At(19, 5), (RGBA{255, 255, 255, 255})) << "lit from the top left";
    // Undoing back to the state the level was loaded in counts as saved again.
    rig.Send(testing_support::KeyDownWith(SDL_SCANCODE_Z, SDL_KMOD_LCTRL));
    EXPECT_FALSE(markShown());
}

// Over the bars around the canvas the pointer shows no cursor cell.
TEST_F(EditorDrawing, NoCursorCellOffTheCanvas) {
    // Points just left of, right of and above the canvas.
    for (const SDL_FPoint p : {SDL_FPoint{-5, 300}, SDL_FPoint{1290, 300}, SDL_FPoint{600, -3}}) {
        EditorRig rig;
        rig.Send(testing_support::Motion(p.x, p.y));
        canvas.Clear(Black);
        Draw(rig);
        // The samples sit inside the cells along the nearest edges and off every grid line, so a
        // cursor cell clamped onto the canvas would show there.
        for (const SDL_Point q : {SDL_Point{30, 330}, SDL_Point{1250, 330}, SDL_Point{630, 30}}) {
            EXPECT_EQ(canvas.At(q.x, q.y), Black) << p.x << "," << p.y;
        }
    }
}

TEST_F(EditorDrawing, BlendModeIsNoneAfterwards) {
    for (bool picker : {false, true}) {
        EditorRig rig;
                if (picker) rig.Key(SDL_SCANCODE_I);
        // Blending is switched on before rendering so the check proves Render leaves it off
        // whatever it found; the picker case covers the other drawing path.
        SDL_SetRenderDrawBlendMode(canvas.renderer(), SDL_BLENDMODE_BLEND);
        ASSERT_TRUE(rig.editor.Render(renderer));
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        ASSERT_TRUE(SDL_GetRenderDrawBlendMode(canvas.renderer(), &mode));
        EXPECT_EQ(mode, SDL_BLENDMODE_NONE) << (picker ? "picker open" : "picker closed");
    }
}

TEST_F(EditorDrawing, OpenPickerDarkensTheCanvasWithoutCursorOrHud) {
    EditorRig rig;
    rig.OpenPicker();
    rig.Send(testing_support::Motion(100, 300));
    const RGBA background{200, 200, 200, 255};
    canvas.Clear(background);
    Draw(rig);
    // With the picker open the whole canvas is covered by black at alpha 120: 200 per channel
    // becomes round(200 * 135 / 255) = 106.
    const RGBA dark = Over(Black, 120, background);
    EXPECT_TRUE(Near(canvas.At(100, 300), dark)) << "no cursor cell";
    EXPECT_TRUE(Near(canvas.At(5, 5), dark)) << "no HUD sprite";
    EXPECT_TRUE(Near(canvas.At(1270, 710), dark));
    // Grid lines are drawn before the darkening: white at 25 over the background, then black at
    // 120 over that.
    EXPECT_TRUE(Near(canvas.At(128, 300), Over(Black, 120, Over({255, 255, 255, 255}, 25, background))))
        << "grid lines show darkened";
}

TEST_F(EditorDrawing, PickerTabsAndTheirLabels) {
    const char* labels[] = {"Tiles", "Characters", "Enemies"};
    // Each label three pixels per byte left of its tab's centre, which
    // lies at a fraction of a pixel; the ink lands on whole pixels.
    const int labelX[] = {419, 601, 807};
    // The ink box of each label drawn alone by the canvas, later moved to where its tab should put
    // it.
    std::vector<PixelBox> glyphs;
    for (const char* label : labels) glyphs.push_back(canvas.TextInk(label));
    for (int active = 0; active < 3; ++active) {
        EditorRig rig;
        rig.OpenPicker();
        rig.Click(SDL_BUTTON_LEFT, testing_support::TabCentre(active));
        canvas.Clear(Black);
        Draw(rig);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(::testing::Message() << "tab " << i << " with " << active << " active");
            // Each tab is 592 / 3, about 197.33 pixels, wide, so tabs start at 336, 533.33 and
            // 730.67 and the integer casts below put the search boxes' left edges at 338, 535 and
            // 732.
            const float tabWidth = 592.0f / 3;
            const float tx = 336 + static_cast<float>(i) * tabWidth;
            const int x0 = static_cast<int>(tx) + 2;
            // The ink found in the box must match the label's drawn-alone shape exactly, with its
            // top at y 96.
            EXPECT_EQ(canvas.Ink(Black, x0, 88, x0 + 190, 110), glyphs[size_t(i)].Moved(labelX[i], 96));
            const int px = static_cast<int>(tx) + 5;
            const bool isActive = i == active;
            // The active tab shares the window face; inactive tabs are a darker grey.
            EXPECT_EQ(canvas.At(px, 100), isActive ? Face : (RGBA{168, 168, 168, 255}));
            // The active tab's top edge is two pixels higher, at 87 against 89.
            EXPECT_EQ(canvas.At(px, isActive ? 87 : 89), (RGBA{255, 255, 255, 255})) << "top edge";
            // Only the active tab opens into the content below, so its bottom row is face, not the
            // grey line.
            EXPECT_EQ(canvas.At(px, 110), isActive ? Face : (RGBA{128, 128, 128, 255})) << "bottom line";
            EXPECT_EQ(canvas.At(px, 111), (RGBA{128, 128, 128, 255})) << "line under the strip";
        }
    }
}

TEST_F(EditorDrawing, PickerCellsSitSeventyPixelsApart) {
    struct Case {
        int column, row;
    };
    const Case cases[] = {{1, 0}, {7, 0}, {0, 1}, {3, 2}, {7, 6}};
    EditorRig rig({testing_support::Tab("Tiles", testing_support::NumberedNames(200)),
                   testing_support::Tab("Characters", {"hero"}), testing_support::Tab("Enemies", {"frog"})});
    rig.OpenPicker();
    canvas.Clear(Black);
    Draw(rig);
    for (const Case& c : cases) {
        // Eight items per row, so the index is column + 8 * row; (7, 6) is item 55.
        const size_t index = static_cast<size_t>(c.column + 8 * c.row);
        const RGBA colour = Opaque(testing_support::IndexColour(index));
        // Cells start at (355, 130) with a 70-pixel pitch: 64 pixels of sprite and 6 of window
        // face between.
        const int x = 355 + 70 * c.column, y = 130 + 70 * c.row;
        SCOPED_TRACE(::testing::Message() << "cell " << c.column << "," << c.row);
        EXPECT_EQ(canvas.At(x, y), colour);
        EXPECT_EQ(canvas.At(x + 63, y + 63), colour);
        // One pixel outside each side of the 64-pixel square must be face, so nothing spills into
        // the gap.
        EXPECT_EQ(canvas.At(x - 1, y + 10), Face);
        EXPECT_EQ(canvas.At(x + 10, y - 1), Face);
        EXPECT_EQ(canvas.At(x + 64, y + 10), Face);
        EXPECT_EQ(canvas.At(x + 10, y + 64), Face);
    }
    // Only seven rows show: the eighth row's place stays empty.
    EXPECT_EQ(canvas.At(360, 625), Face);
}

TEST_F(EditorDrawing, PickerSelectionSquare) {
    struct Case {
        bool flipped;
        int activeTab;
        std::optional<RGBA> square;
    };
    const Case cases[] = {
        {false, 0, RGBA{0, 0, 128, 255}},
        {true, 0, RGBA{0, 140, 140, 255}},
        {false, 1, std::nullopt},  // the selection lies in another tab
    };
    for (const Case& c : cases) {
        EditorRig rig(MarkedTabs());
        rig.OpenPicker();
        // A right click on the already selected item 0 mirrors it and leaves the picker open for
        // the tab click.
        if (c.flipped) rig.Click(SDL_BUTTON_RIGHT, testing_support::ItemCentre(0));
        rig.Click(SDL_BUTTON_LEFT, testing_support::TabCentre(c.activeTab));
        canvas.Clear(Black);
        Draw(rig);
        SCOPED_TRACE(::testing::Message() << "flipped " << c.flipped << " tab " << c.activeTab);
        // With no square, the ring's pixels must be plain face.
        const RGBA around = c.square.value_or(Face);
        // The square reaches three pixels out from the cell at 355..418, so 352..421; 354 lies on
        // the ring and 422 is past it.
        EXPECT_EQ(canvas.At(352, 127), around);
        EXPECT_EQ(canvas.At(421, 196), around);
        EXPECT_EQ(canvas.At(354, 160), around);
        EXPECT_EQ(canvas.At(422, 160), Face);
        if (c.activeTab == 0) {
            // Picker cells draw the selected item mirrored too when the flag is set.
            EXPECT_EQ(canvas.At(355 + 3, 160), c.flipped ? Green : Blue);
            EXPECT_EQ(canvas.At(355 + 60, 160), c.flipped ? Blue : Green);
        }
    }
}

TEST_F(EditorDrawing, PickerSkipsNamesItsSheetLacks) {
    auto tabs = testing_support::ThreeTabs();
    // The sheet leaves out "grass" and "dirt", so items 0 and 1 have no sprite.
    tabs[0].sheet = testing_support::SheetFor(tabs[0].names, {"grass", "dirt"});
    EditorRig rig(std::move(tabs));
    rig.OpenPicker();
    canvas.Clear(Black);
    Draw(rig);
    // Item 0 stays selected but gets no square because it has nothing to draw.
    EXPECT_EQ(canvas.At(352, 127), Face) << "no square for a missing sprite";
    EXPECT_EQ(canvas.At(380, 160), Face);
    EXPECT_EQ(canvas.At(425 + 10, 160), Face);
    // Cells keep their index places: the cell at 495 shows item 2 and does not move left into the
    // empty ones.
    EXPECT_EQ(canvas.At(495 + 10, 160), Opaque(testing_support::IndexColour(2)));
}

TEST_F(EditorDrawing, ScrollbarThumbShowsTheScroll) {
    struct Case {
        int names;
        float wheel;
        int thumbTop;  // -1: no thumb
    };
    // 56 names fill the seven visible rows exactly, so there is no thumb and the wheel does
    // nothing; 200 names make 25 rows, and a wheel of -100 clamps to the last scroll, putting the
    // thumb at 481.
    const Case cases[] = {{56, -5, -1}, {0, 0, -1}, {200, 0, 88}, {200, -100, 481}};
    const RGBA track{160, 160, 160, 255};
    for (const Case& c : cases) {
        EditorRig rig({testing_support::Tab("Tiles", testing_support::NumberedNames(c.names)),
                       testing_support::Tab("Characters", {"hero"}), testing_support::Tab("Enemies", {"frog"})});
        rig.OpenPicker();
        rig.Send(testing_support::Wheel(0, c.wheel));
        canvas.Clear(Black);
        Draw(rig);
        SCOPED_TRACE(::testing::Message() << c.names << " names, scroll " << rig.editor.tabs()[0].scroll);
        EXPECT_EQ(canvas.At(928, 300), (RGBA{128, 128, 128, 255})) << "track outline";
        EXPECT_EQ(canvas.At(943, 300), (RGBA{128, 128, 128, 255}));
        int top = -1;
        // Scans down column 935 from 88; the first pixel that is not track colour is the thumb's
        // white top.
        for (int y = 88; y < 632; ++y) {
            if (canvas.At(935, y) != track) {
                top = y;
                break;
            }
        }
        EXPECT_EQ(top, c.thumbTop);
        if (top < 0) continue;
        EXPECT_EQ(canvas.At(935, top), (RGBA{255, 255, 255, 255}));
        EXPECT_EQ(canvas.At(930, top + 50), (RGBA{255, 255, 255, 255})) << "left edge";
        EXPECT_EQ(canvas.At(935, top + 50), Face);
        EXPECT_EQ(canvas.At(941, top + 50), (RGBA{128, 128, 128, 255})) << "right edge";
        // The thumb spans x 930 to 941, with track showing on both sides inside the outline at 928
        // and 943.
        EXPECT_EQ(canvas.At(929, top + 50), track);
        EXPECT_EQ(canvas.At(942, top + 50), track);
        // 150.88 pixels high, grey bottom line included.
        EXPECT_EQ(canvas.At(935, top + 148), Face);
        // At the last scroll top + 151 is 632, the bottom of the track, and shows grey; at scroll
        // 0 the same offset lands on track colour.
        EXPECT_EQ(canvas.At(935, top + 151), c.thumbTop == 481 ? (RGBA{128, 128, 128, 255}) : track);
    }
}

}  // namespace
}  // namespace cloudhop
