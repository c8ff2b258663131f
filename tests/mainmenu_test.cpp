/*
 * Tests MainMenu's event handling and drawing. Update takes one SDL event and returns which choice
 * was made. It also moves between the main page (0) and the settings page (1), tracks the hovered
 * button on each page and flips the global sound switch. SetUp turns sounds off before each test
 * because the switch is shared. Rendering is checked by reading pixels back from an offscreen
 * canvas.
 */
#include <gtest/gtest.h>

#include "engine/settings.hpp"
#include "engine/sound.hpp"
#include "levels/mainmenu.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/sdl_events.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;

// Left button unless told otherwise, since only left clicks count.
SDL_Event Click(float x, float y, Uint8 button = SDL_BUTTON_LEFT) {
    return ButtonDown(button, x, y);
}

class MainMenuTest : public testing::Test {
protected:
    void SetUp() override {
        auto settings = std::make_shared<Settings>();
        settings->SoundsEnabled = false;
        SetSettings(settings);
    }
    MainMenu menu = NewMainMenu();
};

// The main buttons are 480 by 72 at x 400 to 879, with centres at y 288, 378 and 468. The first
// starts the game and the second selects a level. The third opens the settings page without
// returning a choice. x 880 and y 324 fall outside the first button.
TEST_F(MainMenuTest, MainPageButtons) {
    struct Case {
        float x, y;
        int result, page;
    };
    const Case cases[] = {
        {640, 288, MainMenu::StartChosen, 0},  {400, 252, MainMenu::StartChosen, 0},
        {880, 288, MainMenu::NothingChosen, 0}, {640, 324, MainMenu::NothingChosen, 0},
        {640, 378, MainMenu::SelectLevelChosen, 0}, {640, 468, MainMenu::NothingChosen, 1},
        {10, 10, MainMenu::NothingChosen, 0},
    };
    for (const Case& c : cases) {
        MainMenu m = NewMainMenu();
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(m.Update(Click(c.x, c.y)), c.result);
        EXPECT_EQ(m.page(), c.page);
    }
}

// Choosing Start marks the game as started, which relabels the first button "Resume". Clicking it
// again still returns StartChosen.
TEST_F(MainMenuTest, FirstButtonReadsResumeOnceAGameStarted) {
    EXPECT_EQ(menu.buttonLabels()[0], "Start New");
    EXPECT_EQ(menu.Update(Click(640, 288)), MainMenu::StartChosen);
    EXPECT_EQ(menu.buttonLabels()[0], "Resume");
    EXPECT_EQ(menu.Update(Click(640, 288)), MainMenu::StartChosen);
    menu.SetGameStarted(false);
    EXPECT_EQ(menu.buttonLabels()[0], "Start New");
}

// Right and middle clicks and key presses all return NothingChosen and do not mark the game
// started.
TEST_F(MainMenuTest, OnlyLeftClicksAndMotionCount) {
    EXPECT_EQ(menu.Update(Click(640, 288, SDL_BUTTON_RIGHT)), MainMenu::NothingChosen);
    EXPECT_EQ(menu.Update(Click(640, 288, SDL_BUTTON_MIDDLE)), MainMenu::NothingChosen);
    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.scancode = SDL_SCANCODE_RETURN;
    EXPECT_EQ(menu.Update(key), MainMenu::NothingChosen);
    EXPECT_FALSE(menu.gameStarted());
}

// Motion updates only the hover state of the page being shown. Main-page hover therefore keeps
// index 2 while settings is open and after returning. Moving to (10, 10) clears it to -1, but the
// back hover stays set because that page is not shown.
TEST_F(MainMenuTest, HoverFollowsMotionOnItsOwnPageOnly) {
    menu.Update(Motion(640, 468));
    EXPECT_EQ(menu.hovered(), 2);
    menu.Update(Click(640, 468));
    ASSERT_EQ(menu.page(), 1);
    menu.Update(Motion(800, 490));
    EXPECT_TRUE(menu.backHovered());
    EXPECT_EQ(menu.hovered(), 2) << "main-page hover keeps its value";
    menu.Update(Click(800, 490));
    EXPECT_EQ(menu.page(), 0);
    EXPECT_EQ(menu.hovered(), 2) << "stays until the mouse moves";
    menu.Update(Motion(10, 10));
    EXPECT_EQ(menu.hovered(), -1);
    EXPECT_TRUE(menu.backHovered());
}

// The back button covers x 780 to 879 and y 472 to 511. A click inside returns to page 0; at x 880
// or 779 the menu stays on page 1.
TEST_F(MainMenuTest, BackButtonEdges) {
    struct Case {
        float x, y;
        int page;
    };
    for (const Case& c : {Case{880, 472, 1}, Case{879, 511, 0}, Case{780, 472, 0}, Case{779, 480, 1}}) {
        MainMenu m = NewMainMenu();
        m.Update(Click(640, 468));
        m.Update(Click(c.x, c.y));
        EXPECT_EQ(m.page(), c.page) << c.x << "," << c.y;
    }
}

// The check box covers x 408 to 427. Each click inside flips the switch, and x 428 is outside.
TEST_F(MainMenuTest, CheckBoxFlipsTheSoundSwitch) {
    menu.Update(Click(640, 468));
    EXPECT_FALSE(IsSoundsEnabled());
    menu.Update(Click(410, 260));
    EXPECT_TRUE(IsSoundsEnabled());
    menu.Update(Click(427, 271));
    EXPECT_FALSE(IsSoundsEnabled());
    menu.Update(Click(428, 260));
    EXPECT_FALSE(IsSoundsEnabled()) << "right edge is outside";
}

// On the settings page the box border is black at (408, 252), and the title bar shows navy at
// (900, 190). With sound off the box centre is Face.
TEST_F(MainMenuTest, SettingsPageDrawsTheCheckMarkWhenSoundIsOn) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    menu.Update(Click(640, 468));
    ASSERT_TRUE(menu.Render(renderer));
    canvas.ReadBack();
    const RGBA black{0, 0, 0, 255};
    const RGBA face{192, 192, 192, 255};
    EXPECT_EQ(canvas.At(408, 252), black);
    EXPECT_EQ(canvas.At(418, 262), face) << "no mark while sound is off";
    EXPECT_EQ(canvas.At(900, 190), (RGBA{0, 0, 128, 255}));

    // Turning sound on draws the mark: black at (412, 256) and (423, 267), with (411, 255) left as
    // Face.
    menu.Update(Click(410, 260));
    ASSERT_TRUE(menu.Render(renderer));
    canvas.ReadBack();
    EXPECT_EQ(canvas.At(412, 256), black);
    EXPECT_EQ(canvas.At(423, 267), black);
    EXPECT_EQ(canvas.At(411, 255), face);
    // The sound switch is global, so it is turned off again for later tests.
    SetSoundsEnabled(false);
}

// Hovering the second button (top at y 342) draws it highlighted: grey ring at two pixels in, Face
// inside. The first button stays plain, with a ButtonFace interior.
TEST_F(MainMenuTest, MainPageHighlightsTheHoveredButton) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    menu.Update(Motion(640, 378));
    ASSERT_TRUE(menu.Render(renderer));
    canvas.ReadBack();
    EXPECT_EQ(canvas.At(405, 257), (RGBA{214, 212, 200, 255})) << "plain first button";
    EXPECT_EQ(canvas.At(405, 347), (RGBA{192, 192, 192, 255})) << "highlighted second button";
    EXPECT_EQ(canvas.At(402, 344), (RGBA{128, 128, 128, 255}));
}

}  // namespace
}  // namespace cloudhop
