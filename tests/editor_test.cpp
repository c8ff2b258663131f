/*
 * Tests drive the level editor through an EditorRig, which feeds it SDL events, key presses and
 * picker clicks and captures what it prints. They then compare the tile map, entity map,
 * selection, camera and printed lines with expected values. A world click turns the pointer
 * position plus the camera offset into a grid cell and places or removes the selected item. Picker
 * clicks choose tabs, items and mirroring, the wheel scrolls the picker or moves the camera, and
 * Return saves both maps. Table-driven tests build a fresh rig for each case, so no state carries
 * over between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/commons.hpp"
#include "engine/editor.hpp"
#include "support/captured_output.hpp"
#include "support/editor_rig.hpp"
#include "world/fixtures.hpp"

namespace cloudhop {
namespace {

using testing_support::EditorRig;
using testing_support::ItemCentre;
using testing_support::TabCentre;

class EditorInput : public ::testing::Test {};

// Copies the placed tiles out so that whole lists, in the order Items gives them, compare with one
// EXPECT_EQ.
std::vector<PlacedTile> TilesOf(const TileMap& map) { return map.Tiles.Items(); }

// Unbound keys and pointer motion report not consumed, yet motion still updates the stored pointer
// position, fractions included.
TEST_F(EditorInput, WhileOnOtherKeysAndMotionAreNotConsumed) {
    EditorRig rig;
        EXPECT_FALSE(rig.Key(SDL_SCANCODE_A));
    EXPECT_FALSE(rig.Key(SDL_SCANCODE_P));
    EXPECT_FALSE(rig.Send(testing_support::Motion(300.5f, 400.25f)));
    EXPECT_EQ(rig.editor.mouseX(), 300.5f);
    EXPECT_EQ(rig.editor.mouseY(), 400.25f);
}

TEST_F(EditorInput, LeftClickPlacesTheSelectedTileInTheCellUnderThePointer) {
    struct Case {
        float x, y, cameraX;
        std::int64_t gridX, gridY;
    };
    // The cell is (pointer + camera) / 64, truncated: 10 + 100 = 110 gives column 1; 30 + 6400.5
    // gives 100.47, so 100, and 200 / 64 = 3.125 gives row 3; -70 / 64 = -1.09 gives -1. A fresh
    // rig has "grass" selected, unmirrored.
    const Case cases[] = {
        {10, 10, 0, 0, 0},
        {10, 10, 100, 1, 0},
        {63.9f, 64, 0, 0, 1},
        {1279, 719, 0, 19, 11},
        {30, 200, 6400.5f, 100, 3},
        {-10, 5, 0, 0, 0},  // the quotient rounds toward zero
        {-70, 700, 0, -1, 10},
    };
    for (const Case& c : cases) {
        EditorRig rig;
                rig.editor.SetCameraX(c.cameraX);
        EXPECT_TRUE(rig.Click(SDL_BUTTON_LEFT, c.x, c.y));
        const std::vector<PlacedTile> want{{"grass", c.gridX, c.gridY, false}};
        EXPECT_EQ(TilesOf(rig.tiles), want) << c.x << "," << c.y << " camera " << c.cameraX;
        EXPECT_TRUE(rig.entities.Entities.empty());
        EXPECT_EQ(rig.editor.mouseX(), c.x);
        EXPECT_EQ(rig.editor.mouseY(), c.y);
        EXPECT_EQ(rig.out, "") << "a world click prints nothing";
    }
}

TEST_F(EditorInput, LeftClickOnAnOccupiedCellReplacesItsTileInPlace) {
    EditorRig rig;
    rig.tiles.Place("dirt", 0, 0, false);
    rig.tiles.Place("grass", 2, 3, false);
    rig.tiles.Place("dirt", 5, 5, false);
    rig.Pick(0, 2, SDL_BUTTON_RIGHT);  // "water", mirrored
    rig.Key(SDL_SCANCODE_I);
    rig.Click(SDL_BUTTON_LEFT, 130, 200);
    // The replaced tile keeps its place in the middle of the list.
    const std::vector<PlacedTile> want{{"dirt", 0, 0, false}, {"water", 2, 3, true}, {"dirt", 5, 5, false}};
    EXPECT_EQ(TilesOf(rig.tiles), want);
}

TEST_F(EditorInput, WithAnEntityTabSelectedLeftClickPlacesAnEntity) {
    EditorRig rig;
    // A placement in an occupied cell replaces the entity there, so the slime at (2, 3) becomes a
    // frog. (700, 10) is cell (10, 0), since 700 / 64 = 10.9.
    rig.Pick(2, 1);  // "slime_idle"
    rig.Click(SDL_BUTTON_LEFT, 130, 200);
    rig.Pick(2, 0);  // "frog_idle", replacing it
    rig.Click(SDL_BUTTON_LEFT, 130, 200);
    rig.Pick(1, 1);  // "pal_idle" in another cell
    rig.Click(SDL_BUTTON_LEFT, 700, 10);
    const std::vector<PlacedEntity> want{{"frog_idle", 2, 3, false}, {"pal_idle", 10, 0, false}};
    EXPECT_EQ(rig.entities.Entities, want);
    EXPECT_TRUE(rig.tiles.Tiles.empty());
}

TEST_F(EditorInput, LeftClickWithNothingToPlaceDoesNothing) {
    // The Tiles tab is empty, so the default selection, index 0 of tab 0, names nothing; the click
    // is consumed but places nothing.
    EditorRig rig({testing_support::Tab("Tiles", {}), testing_support::Tab("Characters", {"hero"}),
                   testing_support::Tab("Enemies", {"frog"})});
        EXPECT_TRUE(rig.Click(SDL_BUTTON_LEFT, 100, 100));
    EXPECT_TRUE(rig.tiles.Tiles.empty());
    EXPECT_TRUE(rig.entities.Entities.empty());
}

TEST_F(EditorInput, RightClickRemovesTheEntityAndWithATileSelectedTheTile) {
    struct Case {
        int selectTab;
        Uint8 button;
        bool tileLeft, entityLeft;
    };
    // The click hits cell (2, 3) only. A right-click always removes the entity there, and it also
    // removes the tile only when a tile tab is selected. A middle click removes nothing but is
    // still consumed.
    const Case cases[] = {
        {0, SDL_BUTTON_RIGHT, false, false},
        {1, SDL_BUTTON_RIGHT, true, false},
        {2, SDL_BUTTON_RIGHT, true, false},
        {0, SDL_BUTTON_MIDDLE, true, true},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.tiles.Place("grass", 2, 3, false);
        rig.tiles.Place("dirt", 3, 3, false);
        rig.entities.Place("frog_idle", 2, 3, false);
        rig.entities.Place("frog_idle", 3, 3, false);
        rig.Pick(c.selectTab, 0);
        EXPECT_TRUE(rig.Click(c.button, 130, 200));
        std::vector<PlacedTile> tiles{{"dirt", 3, 3, false}};
        if (c.tileLeft) tiles.insert(tiles.begin(), {"grass", 2, 3, false});
        std::vector<PlacedEntity> entities{{"frog_idle", 3, 3, false}};
        if (c.entityLeft) entities.insert(entities.begin(), {"frog_idle", 2, 3, false});
        EXPECT_EQ(TilesOf(rig.tiles), tiles) << "tab " << c.selectTab << " button " << int(c.button);
        EXPECT_EQ(rig.entities.Entities, entities) << "tab " << c.selectTab << " button " << int(c.button);
    }
}

TEST_F(EditorInput, WithoutAnEntityMapEntitiesAreSkipped) {
    testing::TempDir dir;
    // The last argument leaves the rig without an entity map. Placing or removing an enemy then
    // does nothing, and Return saves only the tilemap and creates no entities file.
    EditorRig rig(testing_support::ThreeTabs(), dir.File("level.json"), dir.File("entities.json"), false);
    rig.tiles.Place("grass", 2, 3, false);
    rig.Pick(2, 0);
    rig.Click(SDL_BUTTON_LEFT, 10, 10);
    rig.Click(SDL_BUTTON_RIGHT, 130, 200);
    EXPECT_EQ(rig.tiles.Tiles.size(), 1u) << "with an enemy selected the tile stays";
    rig.out.clear();
    rig.Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(rig.out, "editor: tilemap saved to level.json\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("entities.json")));
}

TEST_F(EditorInput, PickerClicksSelectMirrorAndPrint) {
    struct Step {
        int tab;
        std::int64_t index;
        Uint8 button;
        std::int64_t wantIdx, wantTab;
        bool wantFlipped, wantOpen;
        const char* wantLine;
    };
    // A right-click on an item other than the selection selects it mirrored, and on the selected
    // item it flips the flag; the picker stays open and nothing is printed. A left or middle click
    // selects, closes the picker and prints a line. It keeps the flag on the selected item and
    // clears it on any other item, and tab plus index identify the item.
    const Step steps[] = {
        {0, 2, SDL_BUTTON_RIGHT, 2, 0, true, true, ""},   // another item: selected mirrored
        {0, 2, SDL_BUTTON_RIGHT, 2, 0, false, true, ""},  // the same again: unmirrored
        {0, 2, SDL_BUTTON_RIGHT, 2, 0, true, true, ""},
        {0, 2, SDL_BUTTON_LEFT, 2, 0, true, false, "editor: selected \"water\" (tab=0 flipped=true)\n"},
        {0, 1, SDL_BUTTON_LEFT, 1, 0, false, false, "editor: selected \"dirt\" (tab=0 flipped=false)\n"},
        {0, 1, SDL_BUTTON_RIGHT, 1, 0, true, true, ""},
        // Same index in another tab is another item: the flag goes.
        {1, 1, SDL_BUTTON_LEFT, 1, 1, false, false, "editor: selected \"pal_idle\" (tab=1 flipped=false)\n"},
        {2, 2, SDL_BUTTON_MIDDLE, 2, 2, false, false, "editor: selected \"bee_fly\" (tab=2 flipped=false)\n"},
    };
    EditorRig rig;
    for (const Step& s : steps) {
        rig.out.clear();
        rig.Pick(s.tab, s.index, s.button);
        SCOPED_TRACE(::testing::Message() << "tab " << s.tab << " index " << s.index << " button " << int(s.button));
        EXPECT_EQ(rig.editor.selectedIdx(), s.wantIdx);
        EXPECT_EQ(rig.editor.selectedTab(), s.wantTab);
        EXPECT_EQ(rig.editor.placeFlipped(), s.wantFlipped);
        EXPECT_EQ(rig.editor.pickerOpen(), s.wantOpen);
        EXPECT_EQ(rig.out, s.wantLine);
    }
    EXPECT_TRUE(rig.tiles.Tiles.empty());
    EXPECT_TRUE(rig.entities.Entities.empty());
}

TEST_F(EditorInput, TabStripClicksChooseTheTabUnderThePointer) {
    struct Case {
        float x, y;
        Uint8 button;
        std::int64_t wantTab;
    };
    // Tabs are 592 / 3 wide from x 336; the strip is 87 <= y < 111.
    const Case cases[] = {
        {336, 99, SDL_BUTTON_LEFT, 0},
        {533.3f, 87, SDL_BUTTON_LEFT, 0},
        {533.4f, 110.9f, SDL_BUTTON_LEFT, 1},
        {927.9f, 99, SDL_BUTTON_RIGHT, 2},
        {335.9f, 99, SDL_BUTTON_LEFT, 1},  // left of the tabs
        {928, 99, SDL_BUTTON_LEFT, 1},     // right of the tabs, above the scrollbar
        {20, 99, SDL_BUTTON_LEFT, 1},
        {1200, 99, SDL_BUTTON_RIGHT, 1},
    };
    // Each tab is 592 / 3 = 197.33 wide, so tab 0 ends at 533.33: 533.3 hits tab 0 and 533.4 hits
    // tab 1. Either button picks a tab. A strip click outside the tabs leaves tab 1 active, and no
    // strip click changes the selection or closes the picker.
    for (const Case& c : cases) {
        EditorRig rig;
        rig.OpenPicker();
        rig.Click(SDL_BUTTON_LEFT, TabCentre(1));
        ASSERT_EQ(rig.editor.activeTab(), 1);
        EXPECT_TRUE(rig.Click(c.button, c.x, c.y));
        EXPECT_EQ(rig.editor.activeTab(), c.wantTab) << c.x << "," << c.y;
        EXPECT_TRUE(rig.editor.pickerOpen()) << c.x << "," << c.y;
        EXPECT_EQ(rig.editor.selectedTab(), 0);
        EXPECT_EQ(rig.out, "");
    }
}

TEST_F(EditorInput, ContentClicksFindTheItemAndTheMarginBandsSelectNothing) {
    struct Case {
        float x, y;
        bool selects;
        std::int64_t wantIdx;
    };
    // The grid has 8 columns, so x 914.9 in the second row is index 8 + 7 = 15, and y 619.9 is the
    // seventh row, index 48. The right band from x 915 and the bottom band from y 620 select
    // nothing but, unlike a miss outside the window, keep the picker open.
    const Case cases[] = {
        {914.9f, 200, true, 15},  // last column, second row
        {400, 619.9f, true, 48},  // seventh row
        {340, 200, true, 8},      // left margin: column 0
        {360, 112, true, 0},      // top margin: row 0, same item again
        {915, 200, false, 0},     // right band
        {927.9f, 140, false, 0},
        {400, 620, false, 0},     // bottom band
        {400, 632.9f, false, 0},
        {920, 625, false, 0},
    };
    for (const Case& c : cases) {
        EditorRig rig({testing_support::Tab("Tiles", testing_support::NumberedNames(200)),
                       testing_support::Tab("Characters", {"hero"}), testing_support::Tab("Enemies", {"frog"})});
        rig.OpenPicker();
        EXPECT_TRUE(rig.Click(SDL_BUTTON_LEFT, c.x, c.y));
        EXPECT_EQ(rig.editor.pickerOpen(), !c.selects) << c.x << "," << c.y;
        EXPECT_EQ(rig.editor.selectedIdx(), c.wantIdx) << c.x << "," << c.y;
        const std::string line =
            c.selects ? "editor: selected \"item_" + std::to_string(c.wantIdx) + "\" (tab=0 flipped=false)\n" : "";
        EXPECT_EQ(rig.out, line);
    }
}

TEST_F(EditorInput, ClicksOffTheItemsOnlyCloseThePicker) {
    struct Case {
        float x, y;
        Uint8 button;
    };
    // Whatever the button, a click outside the window, in the scrollbar column or on an empty cell
    // closes the picker. Nothing else changes except the recorded pointer position.
    const Case cases[] = {
        {100, 300, SDL_BUTTON_LEFT},     // outside the window
        {640, 650, SDL_BUTTON_RIGHT},    // below it
        {640, 50, SDL_BUTTON_LEFT},      // above it
        {935, 300, SDL_BUTTON_LEFT},     // scrollbar column
        {943.9f, 111, SDL_BUTTON_RIGHT},
        {335, 300, SDL_BUTTON_LEFT},     // just left of the window
        {ItemCentre(5).x, ItemCentre(5).y, SDL_BUTTON_LEFT},   // a cell past the 4 tiles
        {ItemCentre(9).x, ItemCentre(9).y, SDL_BUTTON_RIGHT},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.OpenPicker();
        EXPECT_TRUE(rig.Click(c.button, c.x, c.y));
        EXPECT_FALSE(rig.editor.pickerOpen()) << c.x << "," << c.y;
        EXPECT_EQ(rig.editor.selectedIdx(), 0);
        EXPECT_EQ(rig.editor.selectedTab(), 0);
        EXPECT_FALSE(rig.editor.placeFlipped());
        EXPECT_TRUE(rig.tiles.Tiles.empty()) << "nothing is placed";
        EXPECT_TRUE(rig.entities.Entities.empty());
        EXPECT_EQ(rig.editor.mouseX(), c.x);
        EXPECT_EQ(rig.out, "");
    }
}

TEST_F(EditorInput, PickerWheelScrollsTheActiveTabWithinItsRows) {
    struct Case {
        int names;
        std::vector<float> wheel;
        std::int64_t wantScroll;
    };
    // Deepest scroll is ceil(names / 8) - 7. 56 names cannot scroll, 57 reach 1, and 200 reach 25
    // - 7 = 18. Each notch down scrolls a row, and fractions are truncated, so -2.5 moves 2.
    // Results clamp to 0 and the deepest row, even at ±1e30.
    const Case cases[] = {
        {56, {-1}, 0},
        {56, {-10}, 0},
        {57, {-5}, 1},
        {200, {-100}, 18},
        {200, {-100, 3}, 15},
        {200, {-0.9f}, 0},  // fractions are dropped
        {200, {-2.5f}, 2},
        {200, {1}, 0},
        {0, {-1}, 0},
        {200, {-1e30f}, 18},
        {200, {-100, 1e30f}, 0},
    };
    for (const Case& c : cases) {
        EditorRig rig({testing_support::Tab("Tiles", {"grass"}),
                       testing_support::Tab("Many", testing_support::NumberedNames(c.names)),
                       testing_support::Tab("Enemies", {"frog"})});
        rig.OpenPicker();
        rig.Click(SDL_BUTTON_LEFT, TabCentre(1));
        for (float y : c.wheel) EXPECT_TRUE(rig.Send(testing_support::Wheel(0, y)));
        EXPECT_EQ(rig.editor.tabs()[1].scroll, c.wantScroll) << c.names << " names";
        EXPECT_EQ(rig.editor.tabs()[0].scroll, 0) << "each tab keeps its own scroll";
        EXPECT_TRUE(rig.editor.pickerOpen());
        EXPECT_EQ(rig.editor.CameraX(), 0) << "the view stays while the picker is open";
    }
}

TEST_F(EditorInput, ItemIndexCountsTheScrolledRows) {
    EditorRig rig({testing_support::Tab("Tiles", testing_support::NumberedNames(200)),
                   testing_support::Tab("Characters", {"hero"}), testing_support::Tab("Enemies", {"frog"})});
    rig.OpenPicker();
    rig.Send(testing_support::Wheel(0, -100));
    // At scroll 18 the top-left cell is item 18 * 8 = 144. Column 7 of the seventh visible row is
    // row 24, so its index is 24 * 8 + 7 = 199, the last name.
    rig.Click(SDL_BUTTON_LEFT, ItemCentre(0, 0));
    EXPECT_EQ(rig.out, "editor: selected \"item_144\" (tab=0 flipped=false)\n");
    rig.OpenPicker();
    rig.Click(SDL_BUTTON_LEFT, ItemCentre(7, 0).x, ItemCentre(48, 0).y);
    EXPECT_EQ(rig.editor.selectedIdx(), 199);
}

TEST_F(EditorInput, ViewWheelMovesTheCameraByWholeCells) {
    struct Case {
        float cameraX, x, y;
        Sint32 integerX;
        float want;
    };
    // The horizontal amount moves the camera 64 per unit: 100 - 64 = 36, and 100 - 192 clamps at
    // 0. A nonzero fine amount wins over the integer ticks, so 0.5 gives 32. When the fine amount
    // is zero the ticks count, so 2 gives 128, and a vertical-only wheel changes nothing.
    const Case cases[] = {
        {0, 1, 0, 0, 64},
        {100, -1, 0, 0, 36},
        {100, -3, 0, 0, 0},  // stops at the left edge
        {0, 0, 0, 2, 128},   // no fine amount: whole ticks
        {0, 0.5f, 0, 7, 32},
        {10000, 40, 0, 0, 12560},
        {64, 0, 3, 0, 64},   // purely vertical
    };
    for (const Case& c : cases) {
        EditorRig rig;
                rig.editor.SetCameraX(c.cameraX);
        EXPECT_TRUE(rig.Send(testing_support::Wheel(c.x, c.y, c.integerX)));
        EXPECT_EQ(rig.editor.CameraX(), c.want) << c.cameraX << " by " << c.x << "/" << c.integerX;
    }
}

TEST_F(EditorInput, ReturnSavesBothFiles) {
    testing::TempDir dir;
    EditorRig rig(testing_support::ThreeTabs(), dir.File("level.json"), dir.File("entities.json"));
    // The saved files are loaded into fresh maps to show that both were written, with the
    // mirroring flag kept.
    rig.Pick(0, 3, SDL_BUTTON_RIGHT);  // "box", mirrored
    rig.Key(SDL_SCANCODE_I);
    rig.Click(SDL_BUTTON_LEFT, 130, 200);
    rig.Pick(2, 0);
    rig.Click(SDL_BUTTON_LEFT, 700, 10);
    rig.out.clear();

    EXPECT_TRUE(rig.Key(SDL_SCANCODE_RETURN));
    EXPECT_EQ(rig.out, "editor: tilemap saved to level.json\neditor: entities saved to entities.json\n");

    TileMap tiles(dir.File("level.json"));
    ASSERT_TRUE(tiles.Load());
    EXPECT_EQ(TilesOf(tiles), (std::vector<PlacedTile>{{"box", 2, 3, true}}));
    EntityMap entities(dir.File("entities.json"));
    ASSERT_TRUE(entities.Load());
    EXPECT_EQ(entities.Entities, (std::vector<PlacedEntity>{{"frog_idle", 10, 0, false}}));
}

TEST_F(EditorInput, FailedSavesArePrintedAndTheOtherFileIsStillWritten) {
    struct Case {
        bool tileFails, entityFails;
    };
    const Case cases[] = {{true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        testing::TempDir dir;
        // A path through a plain file cannot be written, whoever runs the test.
        testing::WriteText(dir.File("plain"), "x");
        // A path through the plain file makes that save fail while the other save still writes.
        // The tilemap line always comes first.
        const std::string tilePath = dir.File(c.tileFails ? "plain/level.json" : "level.json");
        const std::string entityPath = dir.File(c.entityFails ? "plain/entities.json" : "entities.json");
        EditorRig rig(testing_support::ThreeTabs(), tilePath, entityPath);
                rig.Click(SDL_BUTTON_LEFT, 10, 10);
        EXPECT_TRUE(rig.Key(SDL_SCANCODE_RETURN));

        const std::string tileLine = c.tileFails ? "editor: tilemap save failed: " : "editor: tilemap saved to level.json\n";
        const std::string entityLine =
            c.entityFails ? "editor: entitymap save failed: " : "editor: entities saved to entities.json\n";
        // Only a failure line's prefix is checked, because the error text after it varies. With no
        // newline, npos + 1 wraps to 0 and the assertion stops the case.
        const size_t split = rig.out.find('\n') + 1;
        ASSERT_NE(split, 0u) << rig.out;
        const std::string first = rig.out.substr(0, split);
        const std::string second = rig.out.substr(split);
        EXPECT_EQ(first.rfind(tileLine, 0), 0u) << first;
        EXPECT_EQ(second.rfind(entityLine, 0), 0u) << second;
        if (c.tileFails) {
            EXPECT_NE(first.find("plain/level.json"), std::string::npos) << first;
        }
        if (c.entityFails) {
            EXPECT_NE(second.find("plain/entities.json"), std::string::npos) << second;
        }
        EXPECT_EQ(second.back(), '\n');
        EXPECT_EQ(std::filesystem::exists(dir.File("level.json")), !c.tileFails);
        EXPECT_EQ(std::filesystem::exists(dir.File("entities.json")), !c.entityFails);
        EXPECT_EQ(rig.tiles.Tiles.size(), 1u) << "the map in memory is kept";
        }
}

// The lines as the editor prints them by itself: on standard output,
// flushed at once, the failure with the whole error.
TEST_F(EditorInput, SaveLinesGoToStandardOutputAtOnce) {
    testing::TempDir dir;
    testing::WriteText(dir.File("plain"), "x");
    const std::string tilePath = dir.File("plain/level.json");
    EditorRig rig(testing_support::ThreeTabs(), tilePath, dir.File("entities.json"));
    // With no output set, the editor writes to standard output. Capture starts after the click, so
    // it holds just the two save lines.
    rig.editor.SetOutput(nullptr);
    rig.Click(SDL_BUTTON_LEFT, 10, 10);
    testing_support::CapturedOutput out(stdout);
    EXPECT_TRUE(rig.Key(SDL_SCANCODE_RETURN));
    const std::string text = out.Text();
    out.Restore();

    // The failing open is of a temporary file named by the target path plus ".tmp-", refused as
    // "not a directory" because its parent is a plain file.
    const std::string failed = "editor: tilemap save failed: open " + tilePath + ".tmp-";
    EXPECT_EQ(text.rfind(failed, 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(": not a directory\neditor: entities saved to entities.json\n")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

}  // namespace
}  // namespace cloudhop
