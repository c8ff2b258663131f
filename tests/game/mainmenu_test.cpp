/*
 * Checks the main menu through Update, fed synthetic mouse, keyboard and gamepad events, and
 * through Render onto an offscreen canvas whose pixels are read back. The main page has three
 * buttons whose tops sit 90 pixels apart from y 252, spanning x 400 to 879; the settings page
 * holds the sound switch and Back; the level page lists levels five to a page. The sound switch
 * lives in the global settings, so SetUp installs fresh settings with sound off for every test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/level/settings.hpp"
#include "game/platform/sound.hpp"
#include "game/screens/mainmenu.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/sdl_events.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;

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

TEST_F(MainMenuTest, MainPageButtons) {
    using Choice = MainMenu::Choice;
    using Page = MainMenu::Page;
    struct Case {
        float x, y;
        Choice result;
        Page page;
    };
    // Edges of the first button: its top-left pixel (400, 252) counts, x 880 and the gap at y 324
    // do not. The second button opens the level page and reports SelectLevel; the third opens
    // settings yet reports Nothing.
    const Case cases[] = {
        {640, 288, Choice::Start, Page::Main},         {400, 252, Choice::Start, Page::Main},
        {880, 288, Choice::Nothing, Page::Main},       {640, 324, Choice::Nothing, Page::Main},
        {640, 378, Choice::SelectLevel, Page::Levels}, {640, 468, Choice::Nothing, Page::Settings},
        {10, 10, Choice::Nothing, Page::Main},
    };
    for (const Case& c : cases) {
        // A fresh menu per case, because a hit changes the page and the started flag.
        MainMenu m = NewMainMenu();
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(m.Update(Click(c.x, c.y)), c.result);
        EXPECT_EQ(m.page(), c.page);
    }
}

TEST_F(MainMenuTest, FirstButtonReadsResumeOnceAGameStarted) {
    EXPECT_EQ(menu.buttonLabels()[0], "Start New");
    // Choosing Start marks the game started, which turns the label to Resume;
    // SetGameStarted(false) turns it back.
    EXPECT_EQ(menu.Update(Click(640, 288)), MainMenu::Choice::Start);
    EXPECT_EQ(menu.buttonLabels()[0], "Resume");
    EXPECT_EQ(menu.Update(Click(640, 288)), MainMenu::Choice::Start);
    menu.SetGameStarted(false);
    EXPECT_EQ(menu.buttonLabels()[0], "Start New");
}

TEST_F(MainMenuTest, OnlyLeftClicksAndMotionCount) {
    EXPECT_EQ(menu.Update(Click(640, 288, SDL_BUTTON_RIGHT)), MainMenu::Choice::Nothing);
    EXPECT_EQ(menu.Update(Click(640, 288, SDL_BUTTON_MIDDLE)), MainMenu::Choice::Nothing);
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_A)), MainMenu::Choice::Nothing) << "a key the menu has no use for";
    // Still not started, so none of the three was taken for a click on Start.
    EXPECT_FALSE(menu.gameStarted());
}

TEST_F(MainMenuTest, HoverFollowsMotionOnItsOwnPageOnly) {
    menu.Update(Motion(640, 468));
    // Hover indices count the main page's buttons from 0, so 2 is the third, Settings.
    EXPECT_EQ(menu.hovered(), 2);
    menu.Update(Click(640, 468));
    ASSERT_EQ(menu.page(), MainMenu::Page::Settings);
    // On the settings page motion only moves the Back hover; the main page's index is left alone.
    menu.Update(Motion(800, 490));
    EXPECT_TRUE(menu.backHovered());
    EXPECT_EQ(menu.hovered(), 2) << "main-page hover keeps its value";
    menu.Update(Click(800, 490));
    EXPECT_EQ(menu.page(), MainMenu::Page::Main);
    EXPECT_EQ(menu.hovered(), 2) << "stays until the mouse moves";
    menu.Update(Motion(10, 10));
    EXPECT_EQ(menu.hovered(), -1);
    EXPECT_TRUE(menu.backHovered());
}

TEST_F(MainMenuTest, BackButtonEdges) {
    using Page = MainMenu::Page;
    struct Case {
        float x, y;
        Page page;
    };
    // Back spans x 780 to 879: x 880 and 779 miss, and y 511 is still inside.
    for (const Case& c : {Case{880, 472, Page::Settings}, Case{879, 511, Page::Main}, Case{780, 472, Page::Main},
                          Case{779, 480, Page::Settings}}) {
        MainMenu m = NewMainMenu();
        m.Update(Click(640, 468));
        m.Update(Click(c.x, c.y));
        EXPECT_EQ(m.page(), c.page) << c.x << "," << c.y;
    }
}

TEST_F(MainMenuTest, CheckBoxFlipsTheSoundSwitch) {
    menu.Update(Click(640, 468));
    EXPECT_FALSE(IsSoundsEnabled());
    // Clicks at (410, 260) and (427, 271) both land in the box and each flips the switch; x 428
    // misses.
    menu.Update(Click(410, 260));
    EXPECT_TRUE(IsSoundsEnabled());
    menu.Update(Click(427, 271));
    EXPECT_FALSE(IsSoundsEnabled());
    menu.Update(Click(428, 260));
    EXPECT_FALSE(IsSoundsEnabled()) << "right edge is outside";
}

TEST_F(MainMenuTest, SettingsPageDrawsTheCheckMarkWhenSoundIsOn) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    menu.Update(Click(640, 468));
    ASSERT_TRUE(menu.Render(renderer));
    canvas.ReadBack();
    const RGBA black{0, 0, 0, 255};
    const RGBA face{192, 192, 192, 255};
    // (408, 252) is on the box's black frame; the inside stays button face while sound is off.
    EXPECT_EQ(canvas.At(408, 252), black);
    EXPECT_EQ(canvas.At(418, 262), face) << "no mark while sound is off";
    EXPECT_EQ(canvas.At(900, 190), (RGBA{0, 0, 128, 255}));

    menu.Update(Click(410, 260));
    ASSERT_TRUE(menu.Render(renderer));
    canvas.ReadBack();
    // Two black pixels on the check mark and a face-colored one just outside it at (411, 255) pin
    // where the mark is drawn.
    EXPECT_EQ(canvas.At(412, 256), black);
    EXPECT_EQ(canvas.At(423, 267), black);
    EXPECT_EQ(canvas.At(411, 255), face);
    // Turns the global switch back off for the tests that follow.
    SetSoundsEnabled(false);
}

TEST_F(MainMenuTest, MainPageHighlightsTheHoveredButton) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    menu.Update(Motion(640, 378));
    ASSERT_TRUE(menu.Render(renderer));
    canvas.ReadBack();
    // Plain buttons fill with (214, 212, 200); the hovered second button, whose top is at 342,
    // fills with button face and is gray two pixels inside its top-left corner.
    EXPECT_EQ(canvas.At(405, 257), (RGBA{214, 212, 200, 255})) << "plain first button";
    EXPECT_EQ(canvas.At(405, 347), (RGBA{192, 192, 192, 255})) << "highlighted second button";
    EXPECT_EQ(canvas.At(402, 344), (RGBA{128, 128, 128, 255}));
}

// The keyboard works the main and settings pages: Up, Down and Tab move a
// focus over the buttons and the sound switch, round the ends; Return and
// Space choose; Escape goes back a page, and on the main page back to the
// game left, if there is one.
TEST_F(MainMenuTest, TheKeyboardMovesAFocusAndChooses) {
    using Choice = MainMenu::Choice;
    using Page = MainMenu::Page;
    // A reference to the menu's own focus ring, so each check sees its current state.
    const FocusRing& focus = menu.keyboardFocus();
    EXPECT_FALSE(focus.shown());
    // With no game started, Escape on the main page does nothing.
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_ESCAPE)), Choice::Nothing) << "no game to go back to";
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_DOWN)), Choice::Nothing);
    EXPECT_TRUE(focus.shown());
    // The first arrow press only reveals the focus on the first button, without moving it.
    EXPECT_EQ(focus.focus(), 0) << "the first press shows where the focus is";
    // From 1 after the table's first Down: Tab 2, Down wraps to 0, Up wraps to 2, Shift-Tab 1, and
    // Left, unused here, leaves it at 1.
    const struct {
        SDL_Scancode key;
        SDL_Keymod mod;
        int focus;
    } moves[] = {
        {SDL_SCANCODE_DOWN, SDL_KMOD_NONE, 1}, {SDL_SCANCODE_TAB, SDL_KMOD_NONE, 2},
        {SDL_SCANCODE_DOWN, SDL_KMOD_NONE, 0}, {SDL_SCANCODE_UP, SDL_KMOD_NONE, 2},
        {SDL_SCANCODE_TAB, SDL_KMOD_LSHIFT, 1}, {SDL_SCANCODE_LEFT, SDL_KMOD_NONE, 1},
    };
    for (const auto& m : moves) {
        menu.Update(KeyDownWith(m.key, m.mod));
        EXPECT_EQ(focus.focus(), m.focus) << SDL_GetScancodeName(m.key) << " " << m.mod;
    }
    // Down to Settings at 2; Return opens the page and reports Nothing.
    menu.Update(KeyDown(SDL_SCANCODE_DOWN));
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_RETURN)), Choice::Nothing);
    ASSERT_EQ(menu.page(), Page::Settings);
    EXPECT_EQ(focus.focus(), 0) << "the settings page starts at the sound switch";
    menu.Update(KeyDown(SDL_SCANCODE_SPACE));
    EXPECT_TRUE(IsSoundsEnabled());
    // The second argument marks a key repeat, which is ignored.
    menu.Update(KeyDown(SDL_SCANCODE_SPACE, true));
    EXPECT_TRUE(IsSoundsEnabled()) << "a held key chooses once";
    menu.Update(KeyDown(SDL_SCANCODE_RETURN));
    EXPECT_FALSE(IsSoundsEnabled());
    // Round from the first control to the last, Back.
    menu.Update(KeyDownWith(SDL_SCANCODE_TAB, SDL_KMOD_LSHIFT));
    // Keypad Enter chooses like Return.
    menu.Update(KeyDown(SDL_SCANCODE_KP_ENTER));
    ASSERT_EQ(menu.page(), Page::Main) << "Back";
    EXPECT_EQ(focus.focus(), 2) << "back on Settings, where the page was opened";
    menu.Update(KeyDown(SDL_SCANCODE_RETURN));
    ASSERT_EQ(menu.page(), Page::Settings);
    menu.Update(KeyDown(SDL_SCANCODE_ESCAPE));
    EXPECT_EQ(menu.page(), Page::Main) << "Escape goes back a page";

    // Up twice from Settings, 2 to 1 to 0, reaches Start.
    menu.Update(KeyDown(SDL_SCANCODE_UP));
    menu.Update(KeyDown(SDL_SCANCODE_UP));
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_SPACE)), Choice::Start);
    EXPECT_TRUE(menu.gameStarted());
    menu.Reopen();
    EXPECT_EQ(focus.focus(), 0) << "back from play on Resume";
    // With a game started, Escape returns Start to go back to it; a repeat does not, so an Escape
    // held from play cannot bounce straight back.
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_ESCAPE)), Choice::Start) << "Escape goes back to the game";
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_ESCAPE, true)), Choice::Nothing)
        << "the Escape held down from play does not";
}

// The focus is drawn as a classic desktop draws it, a dotted outline inside
// the button or round the check box and its words; until a key is pressed
// the pages look as they always did.
TEST_F(MainMenuTest, TheFocusIsADottedOutlineShownOnceTheKeyboardIsUsed) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    // Counts black pixels along the top row of r after reading the canvas back.
    const auto dots = [&](const SDL_FRect& r) {
        canvas.ReadBack();
        int black = 0;
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
            black += canvas.At(x, static_cast<int>(r.y)) == RGBA{0, 0, 0, 255};
        }
        return black;
    };
    // Three focusable controls on the main page, one per button; focus is the rectangle the
    // outline is drawn on.
    const auto controls = menu.controls();
    ASSERT_EQ(controls.size(), 3u);
    const SDL_FRect first = controls[0].focus;
    EXPECT_EQ(first.x, 404);
    EXPECT_EQ(first.y, 256);
    ASSERT_TRUE(menu.Render(renderer));
    EXPECT_EQ(dots(first), 0) << "no focus shown for the mouse";
    menu.Update(KeyDown(SDL_SCANCODE_TAB));
    ASSERT_TRUE(menu.Render(renderer));
    // Half the width black: the dots alternate along the edge.
    EXPECT_EQ(dots(first), static_cast<int>(first.w) / 2) << "every other pixel of the top edge";
    EXPECT_EQ(canvas.At(404, 258), (RGBA{0, 0, 0, 255})) << "the dots keep one checkerboard round the corner";
    EXPECT_EQ(canvas.At(404, 257), (RGBA{214, 212, 200, 255}));

    // Tab showed the focus on the first button; Up wraps to Settings and Return opens it.
    menu.Update(KeyDown(SDL_SCANCODE_UP));
    menu.Update(KeyDown(SDL_SCANCODE_RETURN));
    ASSERT_EQ(menu.page(), MainMenu::Page::Settings);
    // The sound switch's focus rectangle reaches left of the box at 408 and past x 544.
    const SDL_FRect sound = menu.controls()[0].focus;
    ASSERT_TRUE(menu.Render(renderer));
    EXPECT_EQ(dots(sound), static_cast<int>(sound.w) / 2);
    EXPECT_LT(sound.x, 408) << "round the box";
    EXPECT_GT(sound.x + sound.w, 440 + 8 * 13) << "and the words beside it";
}

// The level page: one button per level, five to a page, then New Level,
// the page arrows when there are more pages, and Back.
std::vector<LevelPage::Level> Levels(int n) {
    // n playable levels named from Level 1 upwards, none won.
    std::vector<LevelPage::Level> levels;
    for (int i = 0; i < n; ++i) levels.push_back({"Level " + std::to_string(i + 1), false, ""});
    return levels;
}

TEST_F(MainMenuTest, SelectLevelOpensTheLevelPageAndBackLeavesIt) {
    menu.levelPage().SetLevels(Levels(4));
    // Levels are set before the page opens; (830, 492) then hits the level page's Back.
    EXPECT_EQ(menu.Update(Click(640, 378)), MainMenu::Choice::SelectLevel);
    ASSERT_EQ(menu.page(), MainMenu::Page::Levels);
    EXPECT_EQ(menu.Update(Click(830, 492)), MainMenu::Choice::Nothing);
    EXPECT_EQ(menu.page(), MainMenu::Page::Main);
    menu.Update(Click(640, 378));
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_ESCAPE)), MainMenu::Choice::Nothing);
    EXPECT_EQ(menu.page(), MainMenu::Page::Main) << "Escape is Back";
}

TEST_F(MainMenuTest, ClickingALevelChoosesItAndStartsAGame) {
    menu.levelPage().SetLevels(Levels(4));
    menu.Update(Click(640, 378));
    const SDL_FRect second = LevelPage::LevelButton(1);
    // Ten pixels inside the second level's button; chosenLevel counts from 0.
    EXPECT_EQ(menu.Update(Click(second.x + 10, second.y + 10)), MainMenu::Choice::Level);
    EXPECT_EQ(menu.chosenLevel(), 1);
    EXPECT_TRUE(menu.gameStarted());
    EXPECT_EQ(menu.page(), MainMenu::Page::Main) << "play comes back to the main page";

    menu.Update(Click(640, 378));
    const SDL_FRect fifth = LevelPage::LevelButton(4);
    // Only four levels, so the fifth slot takes no click; New Level still does.
    EXPECT_EQ(menu.Update(Click(fifth.x + 10, fifth.y + 10)), MainMenu::Choice::Nothing) << "only four levels";
    EXPECT_EQ(menu.Update(Click(LevelPage::NewLevelButton.x + 1, LevelPage::NewLevelButton.y + 1)),
              MainMenu::Choice::NewLevel);
}

TEST_F(MainMenuTest, KeyboardAndGamepadWalkThePageAndChoose) {
    // Twelve levels make three pages of 5, 5 and 2: levels 0-4, 5-9 and 10-11.
    menu.levelPage().SetLevels(Levels(12));
    menu.Update(Click(640, 378));
    LevelPage& page = menu.levelPage();
    page.Focus(0);
    // A keyboard Down and a gamepad D-pad Down each move one row, 0 to 2.
    menu.Update(KeyDown(SDL_SCANCODE_DOWN));
    menu.Update(GamepadButtonDown(SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    EXPECT_EQ(page.focus(), 2);
    // Right keeps the row: from row 2 on page 0 (level 2) to row 2 on page 1 (level 7).
    menu.Update(KeyDown(SDL_SCANCODE_RIGHT));
    EXPECT_EQ(page.page(), 1) << "right turns the page";
    EXPECT_EQ(page.focus(), 7) << "on the same row";
    // Page Down to the last page, where row 2 does not exist, so the focus lands on its last
    // level, 11.
    menu.Update(KeyDown(SDL_SCANCODE_PAGEDOWN));
    EXPECT_EQ(page.focus(), 11) << "the last page has two levels";
    // Down from the last level reaches New Level, and Right from there the previous-page arrow.
    menu.Update(KeyDown(SDL_SCANCODE_DOWN));
    EXPECT_EQ(page.focus(), LevelPage::FocusNewLevel);
    menu.Update(KeyDown(SDL_SCANCODE_RIGHT));
    EXPECT_EQ(page.focus(), LevelPage::FocusPrevious);
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_RETURN)), MainMenu::Choice::Nothing);
    EXPECT_EQ(page.page(), 1) << "the arrow button turned back";
    // Back on page 1, Up from the arrow lands on its last level, 9.
    menu.Update(KeyDown(SDL_SCANCODE_UP));
    EXPECT_EQ(page.focus(), 9);
    // The gamepad's south button chooses like Return.
    EXPECT_EQ(menu.Update(GamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH)), MainMenu::Choice::Level);
    EXPECT_EQ(menu.chosenLevel(), 9);
}

TEST_F(MainMenuTest, ABrokenLevelCannotBeChosenAndSaysWhy) {
    auto levels = Levels(2);
    // A level with an error is broken: clicking it chooses nothing, keeps the page, and puts the
    // error in the caption.
    levels[1].error = "levels/b/level.json: json: unexpected end";
    menu.levelPage().SetLevels(levels);
    menu.Update(Click(640, 378));
    const SDL_FRect second = LevelPage::LevelButton(1);
    EXPECT_EQ(menu.Update(Click(second.x + 10, second.y + 10)), MainMenu::Choice::Nothing);
    EXPECT_EQ(menu.page(), MainMenu::Page::Levels);
    EXPECT_EQ(menu.levelPage().caption(), levels[1].error);
    EXPECT_EQ(menu.levelPage().label(1), "2. Level 2 (broken)");
    // Hovering the first level puts the default caption back.
    menu.Update(Motion(second.x + 10, LevelPage::LevelButton(0).y + 10));
    EXPECT_EQ(menu.levelPage().caption(), "Choose a level");
}

// A reason too long for the caption keeps its file and position first and
// is cut after a whole word.
TEST_F(MainMenuTest, ALongReasonIsCutAtAWord) {
    // The cut keeps at most 59 characters, ending on a whole word where one fits, and adds an
    // ellipsis. Case 1: the text up to "parsing" is 58 characters and " value" would reach 64.
    // Case 3 has no space, so "levels/" plus 52 x's, 59 characters, is cut mid-word.
    const std::pair<std::string, std::string> cases[] = {
        {"levels/b/level.json:2:13: json: syntax error while parsing value - unexpected ','; expected '[', '{', or a literal",
         "levels/b/level.json:2:13: json: syntax error while parsing..."},
        {"levels/b/entities.json: enemy \"frog_ghost\" at cell (3, 8) has no picture in the enemy sprite sheet",
         "levels/b/entities.json: enemy \"frog_ghost\" at cell (3, 8)..."},
        {"levels/" + std::string(80, 'x') + "/level.json: missing", "levels/" + std::string(52, 'x') + "..."},
    };
    for (const auto& [error, shown] : cases) {
        auto levels = Levels(2);
        levels[1].error = error;
        menu.levelPage().SetLevels(levels);
        // Focusing the broken level shows its reason without any click.
        menu.levelPage().Focus(1);
        EXPECT_EQ(menu.levelPage().caption(), shown);
        EXPECT_LE(menu.levelPage().caption().size(), 62u);
    }
}

TEST_F(MainMenuTest, TheLevelPageMarksWonLevelsAndShowsPagesOnlyWhenNeeded) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    auto levels = Levels(3);
    levels[1].won = true;
    menu.levelPage().SetLevels(levels);
    menu.Update(Click(640, 378));
    // Moving away leaves no level hovered, so the caption shows the default.
    menu.Update(Motion(10, 10));
    ASSERT_TRUE(menu.Render(renderer));
    canvas.ReadBack();
    const SDL_FRect won = LevelPage::LevelButton(1);
    const SDL_FRect plain = LevelPage::LevelButton(0);
    // True if the green (0, 128, 0) appears anywhere in the rightmost 40 pixel columns of button
    // b.
    const auto green = [&](const SDL_FRect& b) {
        for (int x = static_cast<int>(b.x + b.w - 40); x < static_cast<int>(b.x + b.w); ++x) {
            for (int y = static_cast<int>(b.y); y < static_cast<int>(b.y + b.h); ++y) {
                if (canvas.At(x, y) == RGBA{0, 128, 0, 255}) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(green(won));
    EXPECT_FALSE(green(plain));
    const RGBA face{192, 192, 192, 255};
    // Where the next-page arrow would be, plain face shows with a single page.
    EXPECT_EQ(canvas.At(static_cast<int>(LevelPage::NextButton.x + 20), static_cast<int>(LevelPage::NextButton.y + 5)),
              face)
        << "no page arrows for one page";
    EXPECT_EQ(menu.levelPage().caption(), "Choose a level");
    menu.levelPage().SetLevels(Levels(6));
    // Six levels need two pages, so the caption gains the page count.
    EXPECT_EQ(menu.levelPage().caption(), "Choose a level (page 1 of 2)");
}

}  // namespace
}  // namespace cloudhop
