/*
 * Tests of the editor's input handling and saving through EditorRig: events go in by Send, Click,
 * Key and Pick, and outcomes are read from the editor's accessors, the rig's TileMap and
 * EntityMap, and rig.out, which collects the lines the editor prints. World clicks map to 64-pixel
 * cells on a 1280 x 720 canvas offset by the camera; with the picker open, clicks go to its tab
 * strip, eight-column item grid and scrollbar instead. Return writes both map files and reports
 * each on its own line. The EditorRecovery fixture swaps in a clock and reopens rigs on one folder
 * to follow recovery files across runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "world/base/commons.hpp"
#include "game/editor/editor.hpp"
#include "support/captured_output.hpp"
#include "support/editor_rig.hpp"
#include "support/fixtures.hpp"

namespace cloudhop {
namespace {

using testing_support::EditorRig;
using testing_support::ItemCentre;
using testing_support::TabCentre;

class EditorInput : public ::testing::Test {};

// Copies the placed tiles out in the map's order so whole lists can be compared, order included.
std::vector<PlacedTile> TilesOf(const TileMap& map) { return map.Tiles.Items(); }

TEST_F(EditorInput, WhileOnOtherKeysAndMotionAreNotConsumed) {
    EditorRig rig;
        // Send and Key return whether the editor consumed the event; A, P and plain motion are
        // left for the game.
        EXPECT_FALSE(rig.Key(SDL_SCANCODE_A));
    EXPECT_FALSE(rig.Key(SDL_SCANCODE_P));
    EXPECT_FALSE(rig.Send(testing_support::Motion(300.5f, 400.25f)));
    // Motion is recorded even though it is not consumed.
    EXPECT_EQ(rig.editor.mouseX(), 300.5f);
    EXPECT_EQ(rig.editor.mouseY(), 400.25f);
}

TEST_F(EditorInput, LeftClickPlacesTheSelectedTileInTheCellUnderThePointer) {
    struct Case {
        float x, y, cameraX;
        std::int64_t gridX, gridY;
    };
    // The cell is floor((x + camera) / 64), floor(y / 64): 63.9 stays in column 0 while y 64
    // starts row 1; 30 + 6400.5 = 6430.5 falls in column 100; the bottom-right pixel (1279, 719)
    // is cell (19, 11).
    const Case cases[] = {
        {10, 10, 0, 0, 0},
        {10, 10, 100, 1, 0},
        {63.9f, 64, 0, 0, 1},
        {1279, 719, 0, 19, 11},
        {30, 200, 6400.5f, 100, 3},
        {0, 719.9f, 0, 0, 11},
    };
    for (const Case& c : cases) {
        EditorRig rig;
                rig.editor.SetCameraX(c.cameraX);
        EXPECT_TRUE(rig.Click(SDL_BUTTON_LEFT, c.x, c.y));
        // A fresh rig has "grass" selected, unmirrored.
        const std::vector<PlacedTile> want{{"grass", c.gridX, c.gridY, false}};
        EXPECT_EQ(TilesOf(rig.tiles), want) << c.x << "," << c.y << " camera " << c.cameraX;
        EXPECT_TRUE(rig.entities.Entities.empty());
        EXPECT_EQ(rig.editor.mouseX(), c.x);
        EXPECT_EQ(rig.editor.mouseY(), c.y);
        // World clicks print nothing; only picker selections and saves write lines.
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
    // (130, 200) is cell (2, 3); its tile becomes mirrored "water" while its place in the list and
    // the other two tiles stay.
    rig.Click(SDL_BUTTON_LEFT, 130, 200);
    const std::vector<PlacedTile> want{{"dirt", 0, 0, false}, {"water", 2, 3, true}, {"dirt", 5, 5, false}};
    EXPECT_EQ(TilesOf(rig.tiles), want);
}

TEST_F(EditorInput, WithAnEntityTabSelectedLeftClickPlacesAnEntity) {
    EditorRig rig;
    rig.Pick(2, 1);  // "slime_idle"
    // The second placement in cell (2, 3) replaces the slime rather than adding another entity;
    // (700, 10) is cell (10, 0). Tiles stay untouched throughout.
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
    EditorRig rig({testing_support::Tab("Tiles", {}), testing_support::Tab("Characters", {"hero"}),
                   testing_support::Tab("Enemies", {"frog"})});
        // The click is still consumed though the Tiles tab is empty.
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
    // A right click clears the entity in the cell whatever tab is selected, and the tile only with
    // a Tiles item selected; a middle click removes nothing. Cell (3, 3) is never clicked and
    // keeps both.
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
    // The last argument builds the rig without an entity map.
    EditorRig rig(testing_support::ThreeTabs(), dir.File("level.json"), dir.File("entities.json"), false);
    rig.tiles.Place("grass", 2, 3, false);
    rig.Pick(2, 0);
    // An enemy is selected, so this left click has nowhere to place it.
    rig.Click(SDL_BUTTON_LEFT, 10, 10);
    rig.Click(SDL_BUTTON_RIGHT, 130, 200);
    EXPECT_EQ(rig.tiles.Tiles.size(), 1u) << "with an enemy selected the tile stays";
    rig.out.clear();
    rig.Key(SDL_SCANCODE_RETURN);
    // Return then writes and reports only the tilemap, and no entities file appears.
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
    // A right click on an item that is not selected selects it mirrored, on the selected item it
    // toggles the mirror; either way the picker stays open and nothing prints. Left or middle
    // click selects, closes the picker and prints one line; on the selected item it keeps the
    // mirror flag, on another item the flag is cleared.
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
    // Picking never places anything.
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
    // Each case starts in tab 1, so a click that misses every tab shows as tab 1 staying active.
    // Tab 0 ends at 336 + 197.33 = 533.33, so 533.3 stays in it and 533.4 is tab 1; 927.9 is still
    // tab 2.
    for (const Case& c : cases) {
        EditorRig rig;
        rig.OpenPicker();
        rig.Click(SDL_BUTTON_LEFT, TabCentre(1));
        ASSERT_EQ(rig.editor.activeTab(), 1);
        EXPECT_TRUE(rig.Click(c.button, c.x, c.y));
        EXPECT_EQ(rig.editor.activeTab(), c.wantTab) << c.x << "," << c.y;
        // Tab-strip clicks, hits or misses, leave the picker open and the selection in tab 0, and
        // print nothing.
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
    // Column is floor((x - 355) / 70) and row floor((y - 130) / 70), with the left and top margins
    // counting as 0: 914.9 gives column 7 and 200 row 1, item 15; 619.9 gives row 6, item 48. From
    // x 915 or y 620 to the window's edge a click selects nothing and keeps the picker open.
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
        // A selecting click closes the picker; a click in a band leaves it open.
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
    // Each point is off every item: outside the window, on the scrollbar column, or on a cell past
    // the four tiles the rig's Tiles tab holds.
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
        // Such clicks close the picker and change nothing else: selection, mirror flag and maps
        // keep their starting values.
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
    // Rows are ceil(names / 8) and seven show, so the scroll runs from 0 to rows - 7: 57 names
    // make 8 rows and a limit of 1, 200 make 25 rows and a limit of 18. Negative wheel y scrolls
    // down; fractions are cut toward zero (-2.5 gives 2), and values as large as 1e30 clamp to the
    // limits.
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
        // Tab 1 is the one scrolled, so tab 0's scroll shows that each tab keeps its own.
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
    // The scroll clamps to 18 rows, so the first visible item is 18 * 8 = 144.
    rig.Send(testing_support::Wheel(0, -100));
    rig.Click(SDL_BUTTON_LEFT, ItemCentre(0, 0));
    EXPECT_EQ(rig.out, "editor: selected \"item_144\" (tab=0 flipped=false)\n");
    rig.OpenPicker();
    // Column 7 of the seventh visible row: 144 + 6 * 8 + 7 = 199, the last of the 200 names.
    rig.Click(SDL_BUTTON_LEFT, ItemCentre(7, 0).x, ItemCentre(48, 0).y);
    EXPECT_EQ(rig.editor.selectedIdx(), 199);
}

TEST_F(EditorInput, ViewWheelMovesTheCameraByWholeCells) {
    struct Case {
        float cameraX, x, y;
        Sint32 integerX;
        float want;
    };
    // The camera moves 64 pixels per unit of fine horizontal wheel and stops at 0; the integer
    // tick count is used only when the fine amount is 0. 0.5 with 7 ticks gives 32, and 10000 + 40
    // * 64 = 12560.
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
    // (130, 200) is cell (2, 3) and (700, 10) cell (10, 0); the mirror flag is written to the file
    // and read back.
    rig.Pick(0, 3, SDL_BUTTON_RIGHT);  // "box", mirrored
    rig.Key(SDL_SCANCODE_I);
    rig.Click(SDL_BUTTON_LEFT, 130, 200);
    rig.Pick(2, 0);
    rig.Click(SDL_BUTTON_LEFT, 700, 10);
    rig.out.clear();

    EXPECT_TRUE(rig.Key(SDL_SCANCODE_RETURN));
    // The lines give the file names without their folder.
    EXPECT_EQ(rig.out, "editor: tilemap saved to level.json\neditor: entities saved to entities.json\n");

    // Fresh maps loaded from disk prove the files hold what was placed.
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
        // Paths under "plain" need it to be a folder, so their writes fail while the other path is
        // ordinary.
        const std::string tilePath = dir.File(c.tileFails ? "plain/level.json" : "level.json");
        const std::string entityPath = dir.File(c.entityFails ? "plain/entities.json" : "entities.json");
        EditorRig rig(testing_support::ThreeTabs(), tilePath, entityPath);
                rig.Click(SDL_BUTTON_LEFT, 10, 10);
        EXPECT_TRUE(rig.Key(SDL_SCANCODE_RETURN));

        const std::string tileLine = c.tileFails ? "editor: tilemap save failed: " : "editor: tilemap saved to level.json\n";
        const std::string entityLine =
            c.entityFails ? "editor: entitymap save failed: " : "editor: entities saved to entities.json\n";
        // The tilemap line always comes first. With no newline, find gives npos and the + 1 wraps
        // to 0, which the next assertion catches.
        const size_t split = rig.out.find('\n') + 1;
        ASSERT_NE(split, 0u) << rig.out;
        const std::string first = rig.out.substr(0, split);
        const std::string second = rig.out.substr(split);
        // rfind(x, 0) == 0 tests that the line starts with x; failure lines carry an error text
        // after the prefix.
        EXPECT_EQ(first.rfind(tileLine, 0), 0u) << first;
        EXPECT_EQ(second.rfind(entityLine, 0), 0u) << second;
        if (c.tileFails) {
            EXPECT_NE(first.find("plain/level.json"), std::string::npos) << first;
        }
        if (c.entityFails) {
            EXPECT_NE(second.find("plain/entities.json"), std::string::npos) << second;
        }
        EXPECT_EQ(second.back(), '\n');
        // A failed write leaves no file at the ordinary path, and the other save is not skipped.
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
    // With no output set the editor prints to standard output, captured here from just before
    // Return until Restore.
    rig.editor.SetOutput(nullptr);
    rig.Click(SDL_BUTTON_LEFT, 10, 10);
    testing_support::CapturedOutput out(stdout);
    EXPECT_TRUE(rig.Key(SDL_SCANCODE_RETURN));
    const std::string text = out.Text();
    out.Restore();

    // The failure names the path it tried to open: the level path followed by ".tmp-" and more.
    const std::string failed = "editor: tilemap save failed: open " + tilePath + ".tmp-";
    EXPECT_EQ(text.rfind(failed, 0), 0u) << text;
    // The system's error text ends the failure line, and the entity save's line follows it.
    EXPECT_TRUE(text.ends_with(": not a directory\neditor: entities saved to entities.json\n")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

// The bars around the canvas (a window of another shape than 16:9) show
// nothing: clicks and hover there act on no cell, and the picker stays open.
TEST_F(EditorInput, ClicksAndHoverOffTheCanvasDoNothing) {
    // Points just past each side of the 1280 x 720 canvas, including negative fractions.
    const SDL_FPoint off[] = {{-10, 5}, {-70, 700}, {1280, 10}, {10, -1}, {10, 720}, {-0.5f, -0.5f}};
    for (const SDL_FPoint p : off) {
        EditorRig rig;
        // Click returns false: the event is left unconsumed, nothing is placed and no history step
        // is recorded.
        EXPECT_FALSE(rig.Click(SDL_BUTTON_LEFT, p)) << p.x << "," << p.y;
        EXPECT_FALSE(rig.Click(SDL_BUTTON_RIGHT, p));
        EXPECT_TRUE(rig.tiles.Tiles.empty());
        EXPECT_EQ(rig.editor.history().UndoSteps(), 0u);
        rig.Send(testing_support::Motion(p.x, p.y));
        EXPECT_EQ(rig.editor.PointerCell(), std::nullopt);
        // With the picker open, such a click is not a click outside it, so the picker stays open.
        rig.OpenPicker();
        EXPECT_FALSE(rig.Click(SDL_BUTTON_LEFT, p));
        EXPECT_TRUE(rig.editor.pickerOpen()) << "a click off the canvas is no click outside the picker";
    }
    EditorRig rig;
    rig.Send(testing_support::Motion(1279.5f, 719.5f));
    // The canvas's far corner at fractional 1279.5, 719.5 is still cell (19, 11).
    EXPECT_EQ(rig.editor.PointerCell(), (std::pair<std::int64_t, std::int64_t>{19, 11}));
}

// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo; the keys alone do nothing.
TEST_F(EditorInput, UndoAndRedoKeys) {
    using testing_support::KeyDownWith;
    EditorRig rig;
    rig.Click(SDL_BUTTON_LEFT, 10, 10);
    rig.Click(SDL_BUTTON_LEFT, 10, 10);  // the same tile again: no step
    rig.Click(SDL_BUTTON_LEFT, 100, 10);
    rig.Click(SDL_BUTTON_RIGHT, 10, 10);
    // The repeated click on the same tile adds no step, so two placements and one removal make
    // three.
    EXPECT_EQ(rig.editor.history().UndoSteps(), 3u);
    const std::vector<PlacedTile> last{{"grass", 1, 0, false}};
    const std::vector<PlacedTile> both{{"grass", 0, 0, false}, {"grass", 1, 0, false}};

    // Z and Y without Ctrl are left unconsumed and change nothing.
    EXPECT_FALSE(rig.Key(SDL_SCANCODE_Z));
    EXPECT_FALSE(rig.Key(SDL_SCANCODE_Y));
    EXPECT_EQ(TilesOf(rig.tiles), last);
    EXPECT_TRUE(rig.Send(KeyDownWith(SDL_SCANCODE_Z, SDL_KMOD_LCTRL)));
    EXPECT_EQ(TilesOf(rig.tiles), both);
    // Either Ctrl key works.
    EXPECT_TRUE(rig.Send(KeyDownWith(SDL_SCANCODE_Z, SDL_KMOD_RCTRL)));
    EXPECT_TRUE(rig.Send(KeyDownWith(SDL_SCANCODE_Z, SDL_KMOD_LCTRL)));
    EXPECT_TRUE(rig.tiles.Tiles.empty());
    // An undo with nothing left is still consumed.
    EXPECT_TRUE(rig.Send(KeyDownWith(SDL_SCANCODE_Z, SDL_KMOD_LCTRL)));  // nothing left
    EXPECT_TRUE(rig.Send(KeyDownWith(SDL_SCANCODE_Y, SDL_KMOD_LCTRL)));
    // Ctrl+Shift+Z redoes just as Ctrl+Y does.
    EXPECT_TRUE(rig.Send(KeyDownWith(SDL_SCANCODE_Z, static_cast<SDL_Keymod>(SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT))));
    EXPECT_EQ(TilesOf(rig.tiles), both);
    EXPECT_TRUE(rig.Send(KeyDownWith(SDL_SCANCODE_Y, SDL_KMOD_LCTRL)));
    EXPECT_EQ(TilesOf(rig.tiles), last);
    EXPECT_EQ(rig.out, "") << "undo and redo print nothing";
}

TEST_F(EditorInput, KeysScrollTheView) {
    struct Case {
        float cameraX;
        SDL_Scancode key;
        float want;
    };
    // The rig's level ends with a tile in column 59 (right edge 3840).
    const Case cases[] = {
        {0, SDL_SCANCODE_RIGHT, 64},       {100, SDL_SCANCODE_RIGHT, 164}, {64, SDL_SCANCODE_LEFT, 0},
        {30, SDL_SCANCODE_LEFT, 0},        {0, SDL_SCANCODE_LEFT, 0},      {0, SDL_SCANCODE_PAGEDOWN, 1280},
        {2000, SDL_SCANCODE_PAGEUP, 720},  {500, SDL_SCANCODE_PAGEUP, 0},  {3000, SDL_SCANCODE_HOME, 0},
        {0, SDL_SCANCODE_END, 3840 - 1280}, {9000, SDL_SCANCODE_END, 3840 - 1280},
        {0, SDL_SCANCODE_UP, 0},           {0, SDL_SCANCODE_DOWN, 0},
    };
    // Right and Left move one cell, PageDown and PageUp the 1280-pixel canvas width, clamped at 0.
    // End puts the right edge of the last occupied column at the canvas's right edge: column 59
    // ends at 3840, so the camera goes to 2560 from either side; the tile in column -4 does not
    // change that. Up and Down leave the camera alone.
    for (const Case& c : cases) {
        EditorRig rig;
        rig.tiles.Place("grass", 59, 10, false);
        rig.tiles.Place("grass", -4, 10, false);
        rig.editor.SetCameraX(c.cameraX);
        rig.Key(c.key);
        EXPECT_EQ(rig.editor.CameraX(), c.want) << "from " << c.cameraX << " key " << c.key;
    }
    // An auto-repeated press counts as a press: one cell each.
    EditorRig rig;
    // The second argument marks every press after the first as auto-repeated.
    for (int i = 0; i < 5; ++i) rig.Send(testing_support::KeyDown(SDL_SCANCODE_RIGHT, i > 0));
    EXPECT_EQ(rig.editor.CameraX(), 320);
    rig.Key(SDL_SCANCODE_END);
    // With nothing placed, End's target 0 - 1280 is clamped to 0.
    EXPECT_EQ(rig.editor.CameraX(), 0) << "an empty level ends at its start";
    rig.entities.Place("frog_idle", 40, 0, false);
    rig.Key(SDL_SCANCODE_END);
    // The rightmost placement, an entity in column 40, ends at 41 * 64 = 2624, so End gives 1344.
    EXPECT_EQ(rig.editor.CameraX(), 41 * 64 - 1280) << "placements count too";
}

TEST_F(EditorInput, ShiftMakesTheWheelScrollSideways) {
    struct Case {
        float y;
        bool shift, picker;
        float wantCamera;
        std::int64_t wantScroll;
    };
    // With Shift, each unit of vertical wheel moves the camera one cell, negative y to the right:
    // 100 + 2 * 64 = 228, 100 - 64 = 36. Without Shift the view stays; with the picker open the
    // wheel scrolls its tab 2 rows and the camera stays at 100.
    const Case cases[] = {
        {-2, true, false, 228, 0},  // towards the user: right
        {1, true, false, 36, 0},
        {3, true, false, 0, 0},     // stops at the left edge
        {-2, false, false, 100, 0}, // no Shift: the view stays
        {-2, true, true, 100, 2},   // the picker keeps the vertical wheel
    };
    for (const Case& c : cases) {
        std::vector<PickerTab> tabs = testing_support::ThreeTabs();
        tabs[0] = testing_support::Tab("Tiles", testing_support::NumberedNames(200));
        EditorRig rig(std::move(tabs));
        rig.editor.SetCameraX(100);
        if (c.picker) rig.OpenPicker();
        // The modifier state is global to SDL, so it is reset after each send to keep later cases
        // unaffected.
        SDL_SetModState(c.shift ? SDL_KMOD_LSHIFT : SDL_KMOD_NONE);
        EXPECT_TRUE(rig.Send(testing_support::Wheel(0, c.y)));
        SDL_SetModState(SDL_KMOD_NONE);
        EXPECT_EQ(rig.editor.CameraX(), c.wantCamera) << c.y << (c.shift ? " shift" : "");
        EXPECT_EQ(rig.editor.tabs()[0].scroll, c.wantScroll);
    }
}

TEST_F(EditorInput, MiddleDragScrollsTheView) {
    using testing_support::ButtonUp;
    using testing_support::Motion;
    EditorRig rig;
    // The drag keeps the camera and pointer from when the middle button went down: camera = 640 +
    // (600 - x), clamped at 0, so x 500 gives 740 and x 1250 would give -10, so 0.
    rig.editor.SetCameraX(640);
    const SDL_MouseButtonFlags held = SDL_BUTTON_MMASK;
    EXPECT_TRUE(rig.Click(SDL_BUTTON_MIDDLE, 600, 300));
    rig.Send(Motion(500, 310, held));
    EXPECT_EQ(rig.editor.CameraX(), 740) << "the level follows the hand";
    rig.Send(Motion(1250, 300, held));
    EXPECT_EQ(rig.editor.CameraX(), 0) << "and stops at its left edge";
    // The clamp does not move the anchor: 640 + (600 + 100) = 1340; motion off the canvas still
    // drags.
    rig.Send(Motion(-100, 300, held));  // off the canvas the drag goes on
    EXPECT_EQ(rig.editor.CameraX(), 1340);
    // The release is consumed and ends the drag, so the next held motion leaves the camera at
    // 1340.
    EXPECT_TRUE(rig.Send(ButtonUp(SDL_BUTTON_MIDDLE, -100, 300)));
    rig.Send(Motion(600, 300, held));
    EXPECT_EQ(rig.editor.CameraX(), 1340);
    // A drag neither places tiles nor records history.
    EXPECT_TRUE(rig.tiles.Tiles.empty());
    EXPECT_EQ(rig.editor.history().UndoSteps(), 0u);

    // A release while the editor was away: the next move without the
    // button ends the drag.
    rig.Click(SDL_BUTTON_MIDDLE, 600, 300);
    // This motion carries no held buttons, so the drag ends before the next held motion arrives.
    rig.Send(Motion(590, 300));
    rig.Send(Motion(500, 300, held));
    EXPECT_EQ(rig.editor.CameraX(), 1340);
}

// Return's outcome shows on screen for a few seconds, besides the lines.
TEST_F(EditorInput, SavesShowTheirOutcomeForAFewSeconds) {
    // The clock hands back nanoseconds; the notice lasts NoticeNs from the save.
    std::uint64_t now = 1'000'000'000;
    testing::TempDir dir;
    testing::WriteText(dir.File("plain"), "x");
    for (bool fails : {false, true}) {
        // dir.File("") plus "/level.json" gives an ordinary path in the folder; "plain" is a file,
        // so paths under it fail.
        const std::string folder = dir.File(fails ? "plain" : "");
        EditorRig rig(testing_support::ThreeTabs(), folder + "/level.json", folder + "/entities.json");
        rig.editor.SetClock([&] { return now; });
        rig.Click(SDL_BUTTON_LEFT, 10, 10);
        EXPECT_TRUE(rig.editor.Unsaved());
        EXPECT_EQ(rig.editor.Notice(), std::nullopt);
        rig.Key(SDL_SCANCODE_RETURN);
        auto notice = rig.editor.Notice();
        ASSERT_TRUE(notice);
        // The second member of the notice flags a failure.
        EXPECT_EQ(notice->second, fails);
        if (fails) {
            EXPECT_EQ(notice->first.rfind("Save failed: ", 0), 0u) << notice->first;
            EXPECT_NE(notice->first.find("plain/level.json"), std::string::npos) << notice->first;
            EXPECT_TRUE(rig.editor.Unsaved());
        } else {
            EXPECT_EQ(notice->first, "Saved level.json and entities.json");
            EXPECT_FALSE(rig.editor.Unsaved());
        }
        // One nanosecond short of NoticeNs the notice remains; at exactly NoticeNs it is gone.
        now += Editor::NoticeNs - 1;
        EXPECT_TRUE(rig.editor.Notice());
        now += 1;
        EXPECT_EQ(rig.editor.Notice(), std::nullopt);
    }
}

// One of the two files written: the files match no state the history
// knows, so the level counts as unsaved until a whole save.
TEST_F(EditorInput, HalfASaveLeavesTheLevelUnsaved) {
    testing::TempDir dir;
    testing::WriteText(dir.File("plain"), "x");
    // Only the entities file fails here, so the level file is written and the entities file is
    // not.
    EditorRig rig(testing_support::ThreeTabs(), dir.File("level.json"), dir.File("plain/entities.json"));
    rig.Click(SDL_BUTTON_LEFT, 10, 10);
    rig.Key(SDL_SCANCODE_RETURN);
    // After half a save, neither the current state nor, after undo, the loaded one counts as
    // saved.
    EXPECT_TRUE(rig.editor.Unsaved());
    rig.Send(testing_support::KeyDownWith(SDL_SCANCODE_Z, SDL_KMOD_LCTRL));
    EXPECT_TRUE(rig.editor.Unsaved());
}

// The recovery files: written a few seconds after the first edit they do
// not hold, removed by Return, and read back by the next run.
class EditorRecovery : public ::testing::Test {
protected:
    // Builds the first rig as soon as the fixture exists; tests may replace it through Reopen or
    // directly.
    EditorRecovery() { Reopen(); }

    // A new rig on the same two files stands in for a new run of the game. Load succeeds when the
    // files do not exist yet, as at the start of each test.
    void Reopen() {
        rig = std::make_unique<EditorRig>(testing_support::ThreeTabs(), dir.File("level.json"),
                                          dir.File("entities.json"));
        EXPECT_TRUE(rig->tiles.Load());
        EXPECT_TRUE(rig->entities.Load());
        // The clock reads the fixture's now, so At decides the time the editor sees.
        rig->editor.SetClock([this] { return now; });
    }
    void At(double seconds) {
        now = static_cast<std::uint64_t>(seconds * 1e9);
        // Poll gives the editor its chance to autosave at the new time; FinishRecovery follows so
        // the file checks after At see the result.
        rig->editor.Poll();
        rig->editor.FinishRecovery();
    }
    std::string Recovered(const char* name) { return testing::ReadText(dir.File(std::string(name) + ".recovery")); }
    bool Exists(const char* name) { return std::filesystem::exists(dir.File(name)); }
    // Makes the recovery files newer than the level files, as after a crash.
    void AgeLevelFiles() {
        // Sixty seconds back makes any recovery file written during the test the newer one.
        const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60);
        for (const char* name : {"level.json", "entities.json"}) {
            if (Exists(name)) std::filesystem::last_write_time(dir.File(name), past);
        }
    }

    testing::TempDir dir;
    std::uint64_t now = 0;
    std::unique_ptr<EditorRig> rig;
};

TEST_F(EditorRecovery, WrittenAFewSecondsAfterTheFirstUnwrittenEdit) {
    // The edit at 0 starts a three-second wait: at 2.9 nothing is written, at 3.0 both recovery
    // files hold exactly what the maps encode.
    At(0);
    rig->Click(SDL_BUTTON_LEFT, 10, 10);
    At(2.9);
    EXPECT_FALSE(Exists("level.json.recovery"));
    EXPECT_FALSE(Exists("level.json")) << "the level files are Return's alone";
    At(3.0);
    ASSERT_TRUE(Exists("level.json.recovery"));
    EXPECT_EQ(Recovered("level.json"), *rig->tiles.Encode());
    EXPECT_EQ(Recovered("entities.json"), *rig->entities.Encode());

    // Editing on and on still reaches the files every few seconds.
    for (double t : {4.0, 5.0, 6.0}) {
        // Clicks at 4, 5 and 6 s land in new columns, each an edit; the first after the write at 3
        // s comes at 4 s, so by 7 s it must be written even though edits keep arriving.
        At(t);
        rig->Click(SDL_BUTTON_LEFT, 10 + 64.0f * static_cast<float>(t), 10);
    }
    At(7.0);
    EXPECT_EQ(Recovered("level.json"), *rig->tiles.Encode()) << "edits keep coming, yet the one at 4 s is in by 7 s";
    EXPECT_EQ(rig->out, "") << "autosaving prints nothing while it works";

    // Return saves the level and removes both recovery files; nothing is unsaved after it, so
    // At(20) writes none.
    rig->Key(SDL_SCANCODE_RETURN);
    rig->editor.FinishRecovery();
    EXPECT_FALSE(Exists("level.json.recovery"));
    EXPECT_FALSE(Exists("entities.json.recovery"));
    EXPECT_TRUE(Exists("level.json"));
    At(20);
    EXPECT_FALSE(Exists("level.json.recovery")) << "nothing unsaved, nothing to recover";
}

TEST_F(EditorRecovery, EveryWayOutWritesAtOnce) {
    rig->Click(SDL_BUTTON_LEFT, 10, 10);
    // Writes the recovery files without waiting for the delay.
    rig->editor.SaveRecoveryNow();
    rig->editor.FinishRecovery();
    EXPECT_EQ(Recovered("level.json"), *rig->tiles.Encode());
}

// Undone back to the saved level, the edits are no longer wanted: their
// recovery files go, or the next run would bring the edits back.
TEST_F(EditorRecovery, UndoingBackToTheSavedLevelRemovesThem) {
    At(0);
    rig->Click(SDL_BUTTON_LEFT, 10, 10);
    At(3.0);
    ASSERT_TRUE(Exists("level.json.recovery"));
    // Undo returns to the level as loaded, which counts as saved.
    rig->Send(testing_support::KeyDownWith(SDL_SCANCODE_Z, SDL_KMOD_LCTRL));
    ASSERT_FALSE(rig->editor.Unsaved());
    rig->editor.SaveRecoveryNow();  // as when the game ends
    rig->editor.FinishRecovery();
    EXPECT_FALSE(Exists("level.json.recovery"));
    EXPECT_FALSE(Exists("entities.json.recovery"));

    // Redo makes the edit unsaved again, so the next due autosave writes it.
    rig->Send(testing_support::KeyDownWith(SDL_SCANCODE_Y, SDL_KMOD_LCTRL));
    At(10.0);
    EXPECT_EQ(Recovered("level.json"), *rig->tiles.Encode()) << "redone, the edit is unsaved again";
}

// The next run loads the recovered edits over the saved level as one step:
// undo gives back the saved level, and Return saves them and removes the
// recovery files.
TEST_F(EditorRecovery, TheNextRunRestoresThemOverTheSavedLevel) {
    // This first edit is saved by Return, so savedLevel and savedEntities hold one tile; the later
    // edits live only in memory and the recovery files.
    rig->Click(SDL_BUTTON_LEFT, 10, 10);
    rig->Key(SDL_SCANCODE_RETURN);
    const std::string savedLevel = testing::ReadText(dir.File("level.json"));
    const std::string savedEntities = testing::ReadText(dir.File("entities.json"));
    rig->Click(SDL_BUTTON_LEFT, 200, 200);
    rig->Pick(2, 0);
    rig->Click(SDL_BUTTON_LEFT, 300, 300);
    rig->editor.SaveRecoveryNow();
    const std::string editedLevel = *rig->tiles.Encode();
    const std::string editedEntities = *rig->entities.Encode();
    rig.reset();  // the game ends without a save
    // The level files must be older than the recovery files for those to be restored.
    AgeLevelFiles();

    Reopen();
    // CheckRecovery alone leaves the maps as they are; the restore happens on Enter, with one line
    // per file.
    rig->editor.CheckRecovery();
    EXPECT_EQ(*rig->tiles.Encode(), savedLevel) << "nothing changes before edit mode";
    rig->editor.Enter();
    EXPECT_EQ(rig->out, "editor: restored unsaved edits from " + dir.File("level.json.recovery") +
                            "\neditor: restored unsaved edits from " + dir.File("entities.json.recovery") + "\n");
    EXPECT_EQ(*rig->tiles.Encode(), editedLevel);
    EXPECT_EQ(*rig->entities.Encode(), editedEntities);
    EXPECT_TRUE(rig->editor.Unsaved());
    // The restore is one undo step: a single undo brings back both saved files' contents.
    rig->Send(testing_support::KeyDownWith(SDL_SCANCODE_Z, SDL_KMOD_LCTRL));
    EXPECT_EQ(*rig->tiles.Encode(), savedLevel);
    EXPECT_EQ(*rig->entities.Encode(), savedEntities);
    EXPECT_FALSE(rig->editor.Unsaved());
    rig->Send(testing_support::KeyDownWith(SDL_SCANCODE_Y, SDL_KMOD_LCTRL));

    rig->out.clear();
    // A second Enter restores nothing and prints nothing.
    rig->editor.Enter();  // only once
    EXPECT_EQ(rig->out, "");
    rig->Key(SDL_SCANCODE_RETURN);
    rig->editor.FinishRecovery();
    EXPECT_EQ(testing::ReadText(dir.File("level.json")), editedLevel);
    EXPECT_FALSE(Exists("level.json.recovery"));
    EXPECT_FALSE(Exists("entities.json.recovery"));
}

TEST_F(EditorRecovery, OldRecoveryFilesAreNotRestored) {
    rig->Click(SDL_BUTTON_LEFT, 10, 10);
    rig->editor.SaveRecoveryNow();
    rig->editor.FinishRecovery();
    rig.reset();
    // Both level files were saved after the recovery files were written.
    const auto future = std::filesystem::file_time_type::clock::now() + std::chrono::seconds(60);
    // Both level files get a time a minute ahead, newer than the recovery files, so these are not
    // restored: no lines, the "{}" contents load as an empty level, and nothing counts as unsaved.
    for (const char* name : {"level.json", "entities.json"}) {
        testing::WriteText(dir.File(name), "{}");
        std::filesystem::last_write_time(dir.File(name), future);
    }
    Reopen();
    rig->editor.CheckRecovery();
    rig->editor.Enter();
    EXPECT_EQ(rig->out, "");
    EXPECT_TRUE(rig->tiles.Tiles.empty());
    EXPECT_FALSE(rig->editor.Unsaved());
}

// A recovery file that cannot be read: one line, the level as saved, and the
// file left exactly as it is, by the autosave and by Return too.
TEST_F(EditorRecovery, AnUnreadableRecoveryFileIsReportedAndLeftAlone) {
    // Neither recovery file holds a readable map.
    testing::WriteText(dir.File("level.json.recovery"), "{\"tiles\": [oops");
    // Older than a save, too: it is still someone's work.
    testing::WriteText(dir.File("entities.json.recovery"), "{\"entities\": 7}");
    testing::WriteText(dir.File("entities.json"), "{}");
    // The entities recovery file is older than the saved entities file, yet it is still read and
    // reported rather than skipped.
    std::filesystem::last_write_time(dir.File("entities.json.recovery"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60));
    Reopen();
    rig->editor.CheckRecovery();
    rig->editor.Enter();
    const std::string line = "editor: cannot restore unsaved edits from " + dir.File("level.json.recovery") + ": ";
    EXPECT_EQ(rig->out.rfind(line, 0), 0u) << rig->out;
    const std::string second = "editor: cannot restore unsaved edits from " + dir.File("entities.json.recovery") + ": ";
    EXPECT_NE(rig->out.find(second), std::string::npos) << rig->out;
    // One line for each file; the maps stay as saved.
    EXPECT_EQ(std::count(rig->out.begin(), rig->out.end(), '\n'), 2) << "one line each";
    EXPECT_TRUE(rig->tiles.Tiles.empty());
    EXPECT_FALSE(rig->editor.Unsaved());
    const auto notice = rig->editor.Notice();
    ASSERT_TRUE(notice);
    // The notice names the level recovery file and is flagged as a failure.
    EXPECT_EQ(*notice, std::make_pair(std::string("Autosave off until level.json.recovery is moved away"), true));

    // An edit, the timed autosave, the immediate one and Return all leave both unreadable files
    // exactly as written.
    rig->Click(SDL_BUTTON_LEFT, 10, 10);
    At(10);
    rig->editor.SaveRecoveryNow();
    rig->editor.FinishRecovery();
    rig->Key(SDL_SCANCODE_RETURN);
    rig->editor.FinishRecovery();
    EXPECT_EQ(Recovered("level.json"), "{\"tiles\": [oops");
    EXPECT_EQ(Recovered("entities.json"), "{\"entities\": 7}");
    // Return still writes the level itself.
    EXPECT_TRUE(Exists("level.json")) << "the save itself goes ahead";

    // Once they are moved away the autosave works again.
    std::filesystem::rename(dir.File("level.json.recovery"), dir.File("kept"));
    std::filesystem::rename(dir.File("entities.json.recovery"), dir.File("kept too"));
    // With both moved aside, the next immediate write makes a recovery file again.
    rig->Click(SDL_BUTTON_LEFT, 100, 10);
    rig->editor.SaveRecoveryNow();
    rig->editor.FinishRecovery();
    EXPECT_EQ(Recovered("level.json"), *rig->tiles.Encode());
}

// A folder that cannot be written: a clear line, the edits stay in memory,
// and the next way out tries again.
TEST_F(EditorRecovery, AFailedAutosaveIsReportedAndTriedAgain) {
    testing::WriteText(dir.File("plain"), "x");
    // "plain" is a file, so nothing under it can be written: neither level nor recovery files.
    rig = std::make_unique<EditorRig>(testing_support::ThreeTabs(), dir.File("plain/level.json"),
                                      dir.File("plain/entities.json"));
    rig->editor.SetClock([this] { return now; });
    rig->Click(SDL_BUTTON_LEFT, 10, 10);
    // Five seconds after the edit an autosave is tried; its failure prints one line naming the
    // recovery path and raises an error notice.
    At(5);
    const std::string line = "editor: autosave failed: ";
    EXPECT_EQ(rig->out.rfind(line, 0), 0u) << rig->out;
    EXPECT_NE(rig->out.find("plain/level.json.recovery"), std::string::npos) << rig->out;
    ASSERT_TRUE(rig->editor.Notice());
    EXPECT_TRUE(rig->editor.Notice()->second);
    rig->out.clear();
    // The immediate write tries again and prints again, and the edit is still in memory.
    rig->editor.SaveRecoveryNow();
    rig->editor.FinishRecovery();
    EXPECT_EQ(rig->out.rfind(line, 0), 0u) << rig->out;
    EXPECT_EQ(rig->tiles.Tiles.size(), 1u);
}

}  // namespace
}  // namespace cloudhop
