#include <gtest/gtest.h>

#include <vector>

#include "game/editor/editor.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "support/editor_rig.hpp"
#include "support/offscreen_canvas.hpp"

// The editor's tools as its keys and mouse reach them; what each tool does
// to a level is tested in the world library (edit_tools_test).

namespace cloudhop {
namespace {

using testing_support::ButtonDown;
using testing_support::ButtonUp;
using testing_support::EditorRig;
using testing_support::KeyDown;
using testing_support::KeyDownWith;
using testing_support::Motion;

std::vector<PlacedTile> TilesOf(const TileMap& map) { return map.Tiles.Items(); }

// The centre of a level cell at a zoom, with the view at the level's left end.
SDL_FPoint CellCentre(std::int64_t x, std::int64_t y, float zoom = 1) {
    return SDL_FPoint{(64.0f * static_cast<float>(x) + 32) * zoom, (64.0f * static_cast<float>(y) + 32) * zoom};
}

TEST(EditorTools, AHeldButtonPaintsEveryCellCrossedAsOneStep) {
    EditorRig rig;
    const SDL_FPoint from = CellCentre(1, 2), to = CellCentre(4, 2);
    rig.Send(ButtonDown(SDL_BUTTON_LEFT, from.x, from.y));
    // One motion event jumps three cells: none is left out.
    rig.Send(Motion(to.x, to.y, SDL_BUTTON_LMASK));
    rig.Send(ButtonUp(SDL_BUTTON_LEFT, to.x, to.y));
    const std::vector<PlacedTile> want{
        {"grass", 1, 2, false}, {"grass", 2, 2, false}, {"grass", 3, 2, false}, {"grass", 4, 2, false}};
    EXPECT_EQ(TilesOf(rig.tiles), want);
    EXPECT_EQ(rig.editor.history().UndoSteps(), 1u);
    // Moving without the button paints nothing.
    rig.Send(Motion(CellCentre(6, 6).x, CellCentre(6, 6).y));
    EXPECT_EQ(rig.tiles.Tiles.size(), 4u);
    rig.Key(SDL_SCANCODE_Z);  // Z alone is no undo
    rig.Send(KeyDownWith(SDL_SCANCODE_Z, SDL_KMOD_CTRL));
    EXPECT_TRUE(rig.tiles.Tiles.empty());
}

TEST(EditorTools, AtEveryZoomTheClickLandsInTheCellDrawnUnderThePointer) {
    struct Case {
        int minusPresses;
        float zoom;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0.5f}, Case{2, 0.25f}}) {
        EditorRig rig;
        rig.tiles.Place("dirt", 300, 0, false);  // wide enough for 1/4 to be a step of its own
        for (int i = 0; i < c.minusPresses; ++i) EXPECT_TRUE(rig.Key(SDL_SCANCODE_MINUS));
        EXPECT_EQ(rig.editor.Zoom(), c.zoom);
        const SDL_FPoint at = CellCentre(7, 3, c.zoom);
        rig.Click(SDL_BUTTON_LEFT, at.x, at.y);
        EXPECT_EQ(rig.tiles.FirstInCell(7, 3), 1u) << "zoom " << c.zoom;
        EXPECT_EQ(rig.editor.PointerCell(), (std::pair<std::int64_t, std::int64_t>{7, 3}));
        rig.Send(KeyDownWith(SDL_SCANCODE_0, SDL_KMOD_CTRL));
        EXPECT_EQ(rig.editor.Zoom(), 1.0f);
    }
}

TEST(EditorTools, ZoomStopsAtTheWholeLevelAndAtOneAndSaysSo) {
    EditorRig rig;
    rig.tiles.Place("dirt", 204, 0, false);  // 205 columns
    for (int i = 0; i < 3; ++i) rig.Key(SDL_SCANCODE_MINUS);
    EXPECT_FLOAT_EQ(rig.editor.Zoom(), 1280.0f / (205 * 64)) << "the whole level fits the canvas";
    EXPECT_EQ(rig.editor.CameraX(), 0);
    rig.Key(SDL_SCANCODE_MINUS);
    ASSERT_TRUE(rig.editor.Notice());
    EXPECT_NE(rig.editor.Notice()->first.find("whole level"), std::string::npos);
    for (int i = 0; i < 4; ++i) rig.Key(SDL_SCANCODE_EQUALS);
    EXPECT_EQ(rig.editor.Zoom(), 1.0f);
    ASSERT_TRUE(rig.editor.Notice());
    EXPECT_NE(rig.editor.Notice()->first.find("1:1"), std::string::npos);
}

TEST(EditorTools, TheEyedropperSelectsAsThePickerDoes) {
    EditorRig rig;
    rig.tiles.Place("water", 2, 2, true);
    rig.entities.Place("slime_idle", 3, 2, false);
    SDL_SetModState(SDL_KMOD_ALT);
    rig.Click(SDL_BUTTON_LEFT, CellCentre(2, 2));
    rig.Click(SDL_BUTTON_LEFT, CellCentre(3, 2));
    rig.Click(SDL_BUTTON_LEFT, CellCentre(9, 9));  // nothing there
    SDL_SetModState(SDL_KMOD_NONE);
    EXPECT_EQ(rig.out,
              "editor: selected \"water\" (tab=0 flipped=true)\n"
              "editor: selected \"slime_idle\" (tab=2 flipped=false)\n");
    EXPECT_EQ(rig.editor.selectedTab(), 2);
    EXPECT_EQ(rig.editor.selectedIdx(), 1);
    ASSERT_TRUE(rig.editor.Notice()) << "an empty cell says so";
    EXPECT_EQ(rig.tiles.Tiles.size(), 1u) << "a pick places nothing";
    rig.Click(SDL_BUTTON_LEFT, CellCentre(5, 5));
    EXPECT_EQ(rig.entities.FirstInCell(5, 5), 1u);
}

TEST(EditorTools, CopyAndPasteWithTheKeysAndEscapeInItsOrder) {
    EditorRig rig;
    rig.tiles.Place("dirt", 1, 1, true);
    rig.Key(SDL_SCANCODE_R);
    EXPECT_EQ(rig.editor.ToolName(), "Select");
    rig.Send(ButtonDown(SDL_BUTTON_LEFT, CellCentre(1, 1).x, CellCentre(1, 1).y));
    rig.Send(ButtonUp(SDL_BUTTON_LEFT, CellCentre(1, 1).x, CellCentre(1, 1).y));
    ASSERT_TRUE(rig.editor.Selection());
    rig.Send(KeyDownWith(SDL_SCANCODE_C, SDL_KMOD_CTRL));
    rig.Send(Motion(CellCentre(3, 1).x, CellCentre(3, 1).y));
    rig.Send(KeyDownWith(SDL_SCANCODE_V, SDL_KMOD_CTRL));
    EXPECT_EQ(rig.editor.ToolName(), "Paste");
    rig.Send(KeyDownWith(SDL_SCANCODE_V, SDL_KMOD_CTRL));
    EXPECT_EQ(rig.editor.ToolName(), "Select") << "placed, the tool before comes back";
    const std::vector<PlacedTile> want{{"dirt", 1, 1, true}, {"dirt", 3, 1, true}};
    EXPECT_EQ(TilesOf(rig.tiles), want);

    // Escape: a paste under way first, then the selection; then the menu's.
    rig.Send(KeyDownWith(SDL_SCANCODE_V, SDL_KMOD_CTRL));
    EXPECT_TRUE(rig.editor.Leave());
    EXPECT_EQ(rig.editor.ToolName(), "Select");
    EXPECT_TRUE(rig.editor.Leave());
    EXPECT_FALSE(rig.editor.Selection());
    EXPECT_FALSE(rig.editor.Leave());
    EXPECT_EQ(rig.tiles.Tiles.size(), 2u);

    // Delete and paste with nothing to act on change nothing and say so.
    EditorRig empty;
    empty.Key(SDL_SCANCODE_DELETE);
    EXPECT_TRUE(empty.editor.Notice());
    empty.Send(KeyDownWith(SDL_SCANCODE_V, SDL_KMOD_CTRL));
    EXPECT_EQ(empty.editor.ToolName(), "Brush");
    EXPECT_EQ(empty.editor.history().UndoSteps(), 0u);
}

TEST(EditorTools, ColumnsGoInAndOutAtThePointer) {
    EditorRig rig;
    rig.tiles.Place("grass", 2, 5, false);
    rig.tiles.Place("dirt", 4, 5, false);
    rig.Send(Motion(CellCentre(3, 0).x, CellCentre(3, 0).y));
    rig.Send(KeyDownWith(SDL_SCANCODE_INSERT, SDL_KMOD_CTRL));
    std::vector<PlacedTile> want{{"grass", 2, 5, false}, {"dirt", 5, 5, false}};
    EXPECT_EQ(TilesOf(rig.tiles), want);
    rig.Send(KeyDownWith(SDL_SCANCODE_DELETE, SDL_KMOD_CTRL));
    rig.Send(KeyDownWith(SDL_SCANCODE_DELETE, SDL_KMOD_CTRL));
    want = {{"grass", 2, 5, false}, {"dirt", 3, 5, false}};
    EXPECT_EQ(TilesOf(rig.tiles), want);
    EXPECT_EQ(rig.editor.history().UndoSteps(), 3u);
}

// What the tools draw: at 1/2 the cursor cell is the half-size cell under
// the pointer, the selection is outlined, and the HUD names the tool.
TEST(EditorTools, TheCursorAndTheSelectionAreDrawnWhereTheyAct) {
    using testing_support::RGBA;
    testing_support::OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    // Nothing to place: no see-through item over the cursor cell.
    EditorRig rig({testing_support::Tab("Tiles", {}), testing_support::Tab("Characters", {"hero"}),
                   testing_support::Tab("Enemies", {"frog"})});
    rig.tiles.Place("dirt", 300, 0, false);
    rig.Key(SDL_SCANCODE_MINUS);
    rig.editor.SetCameraX(0);
    rig.Key(SDL_SCANCODE_R);
    rig.Send(ButtonDown(SDL_BUTTON_LEFT, CellCentre(2, 2, 0.5f).x, CellCentre(2, 2, 0.5f).y));
    rig.Send(Motion(CellCentre(3, 4, 0.5f).x, CellCentre(3, 4, 0.5f).y, SDL_BUTTON_LMASK));
    rig.Send(ButtonUp(SDL_BUTTON_LEFT, CellCentre(3, 4, 0.5f).x, CellCentre(3, 4, 0.5f).y));
    ASSERT_EQ(rig.editor.Selection(), (CellBox{2, 2, 3, 4}));
    rig.Send(Motion(CellCentre(7, 3, 0.5f).x, CellCentre(7, 3, 0.5f).y));
    const RGBA black{0, 0, 0, 255};
    canvas.Clear(black);
    ASSERT_TRUE(rig.editor.Render(renderer));
    canvas.ReadBack();
    const auto yellowish = [](RGBA c) { return c.r > 40 && c.g > 40 && c.b < 10; };
    // Cell (7, 3) at 1/2 covers canvas x 224..255, y 96..127.
    EXPECT_TRUE(yellowish(canvas.At(240, 112)));
    EXPECT_TRUE(yellowish(canvas.At(226, 98)));
    EXPECT_FALSE(yellowish(canvas.At(221, 112))) << "the cell at 1 would reach here";
    EXPECT_FALSE(yellowish(canvas.At(240, 131)));
    // The selection's outline, white outside: cells (2..3, 2..4) are x 64..127, y 64..159.
    EXPECT_EQ(canvas.At(64, 100), (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(canvas.At(127, 100), (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(canvas.At(100, 159), (RGBA{255, 255, 255, 255}));
    EXPECT_NE(canvas.At(100, 100), (RGBA{255, 255, 255, 255}));
    // The HUD's tool panel at the top right, in the face grey of the picker.
    EXPECT_EQ(rig.editor.ToolName(), "Select");
    EXPECT_EQ(canvas.At(1272, 12), (RGBA{192, 192, 192, 255}));
}

}  // namespace
}  // namespace cloudhop
