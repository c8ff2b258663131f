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
    struct Case {
        float x, y;
        int result, page;
    };
    const Case cases[] = {
        {640, 288, MainMenu::StartChosen, 0},  {400, 252, MainMenu::StartChosen, 0},
        {880, 288, MainMenu::NothingChosen, 0}, {640, 324, MainMenu::NothingChosen, 0},
        {640, 378, MainMenu::SelectLevelChosen, MainMenu::LevelsPage}, {640, 468, MainMenu::NothingChosen, 1},
        {10, 10, MainMenu::NothingChosen, 0},
    };
    for (const Case& c : cases) {
        MainMenu m = NewMainMenu();
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(m.Update(Click(c.x, c.y)), c.result);
        EXPECT_EQ(m.page(), c.page);
    }
}

TEST_F(MainMenuTest, FirstButtonReadsResumeOnceAGameStarted) {
    EXPECT_EQ(menu.buttonLabels()[0], "Start New");
    EXPECT_EQ(menu.Update(Click(640, 288)), MainMenu::StartChosen);
    EXPECT_EQ(menu.buttonLabels()[0], "Resume");
    EXPECT_EQ(menu.Update(Click(640, 288)), MainMenu::StartChosen);
    menu.SetGameStarted(false);
    EXPECT_EQ(menu.buttonLabels()[0], "Start New");
}

TEST_F(MainMenuTest, OnlyLeftClicksAndMotionCount) {
    EXPECT_EQ(menu.Update(Click(640, 288, SDL_BUTTON_RIGHT)), MainMenu::NothingChosen);
    EXPECT_EQ(menu.Update(Click(640, 288, SDL_BUTTON_MIDDLE)), MainMenu::NothingChosen);
    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.scancode = SDL_SCANCODE_RETURN;
    EXPECT_EQ(menu.Update(key), MainMenu::NothingChosen);
    EXPECT_FALSE(menu.gameStarted());
}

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

    menu.Update(Click(410, 260));
    ASSERT_TRUE(menu.Render(renderer));
    canvas.ReadBack();
    EXPECT_EQ(canvas.At(412, 256), black);
    EXPECT_EQ(canvas.At(423, 267), black);
    EXPECT_EQ(canvas.At(411, 255), face);
    SetSoundsEnabled(false);
}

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

// The level page: one button per level, five to a page, then New Level,
// the page arrows when there are more pages, and Back.
std::vector<LevelPage::Level> Levels(int n) {
    std::vector<LevelPage::Level> levels;
    for (int i = 0; i < n; ++i) levels.push_back({"Level " + std::to_string(i + 1), false, ""});
    return levels;
}

SDL_Event GamepadButton(SDL_GamepadButton button) {
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    e.gbutton.button = static_cast<Uint8>(button);
    e.gbutton.down = true;
    return e;
}

TEST_F(MainMenuTest, SelectLevelOpensTheLevelPageAndBackLeavesIt) {
    menu.levelPage().SetLevels(Levels(4));
    EXPECT_EQ(menu.Update(Click(640, 378)), MainMenu::SelectLevelChosen);
    ASSERT_EQ(menu.page(), MainMenu::LevelsPage);
    EXPECT_EQ(menu.Update(Click(830, 492)), MainMenu::NothingChosen);
    EXPECT_EQ(menu.page(), MainMenu::MainPage);
    menu.Update(Click(640, 378));
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_ESCAPE)), MainMenu::NothingChosen);
    EXPECT_EQ(menu.page(), MainMenu::MainPage) << "Escape is Back";
}

TEST_F(MainMenuTest, ClickingALevelChoosesItAndStartsAGame) {
    menu.levelPage().SetLevels(Levels(4));
    menu.Update(Click(640, 378));
    const SDL_FRect second = LevelPage::LevelButton(1);
    EXPECT_EQ(menu.Update(Click(second.x + 10, second.y + 10)), MainMenu::LevelChosen);
    EXPECT_EQ(menu.chosenLevel(), 1);
    EXPECT_TRUE(menu.gameStarted());
    EXPECT_EQ(menu.page(), MainMenu::MainPage) << "play comes back to the main page";

    menu.Update(Click(640, 378));
    const SDL_FRect fifth = LevelPage::LevelButton(4);
    EXPECT_EQ(menu.Update(Click(fifth.x + 10, fifth.y + 10)), MainMenu::NothingChosen) << "only four levels";
    EXPECT_EQ(menu.Update(Click(LevelPage::NewLevelButton.x + 1, LevelPage::NewLevelButton.y + 1)),
              MainMenu::NewLevelChosen);
}

TEST_F(MainMenuTest, KeyboardAndGamepadWalkThePageAndChoose) {
    menu.levelPage().SetLevels(Levels(12));
    menu.Update(Click(640, 378));
    LevelPage& page = menu.levelPage();
    page.Focus(0);
    menu.Update(KeyDown(SDL_SCANCODE_DOWN));
    menu.Update(GamepadButton(SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    EXPECT_EQ(page.focus(), 2);
    menu.Update(KeyDown(SDL_SCANCODE_RIGHT));
    EXPECT_EQ(page.page(), 1) << "right turns the page";
    EXPECT_EQ(page.focus(), 7) << "on the same row";
    menu.Update(KeyDown(SDL_SCANCODE_PAGEDOWN));
    EXPECT_EQ(page.focus(), 11) << "the last page has two levels";
    menu.Update(KeyDown(SDL_SCANCODE_DOWN));
    EXPECT_EQ(page.focus(), LevelPage::FocusNewLevel);
    menu.Update(KeyDown(SDL_SCANCODE_RIGHT));
    EXPECT_EQ(page.focus(), LevelPage::FocusPrevious);
    EXPECT_EQ(menu.Update(KeyDown(SDL_SCANCODE_RETURN)), MainMenu::NothingChosen);
    EXPECT_EQ(page.page(), 1) << "the arrow button turned back";
    menu.Update(KeyDown(SDL_SCANCODE_UP));
    EXPECT_EQ(page.focus(), 9);
    EXPECT_EQ(menu.Update(GamepadButton(SDL_GAMEPAD_BUTTON_SOUTH)), MainMenu::LevelChosen);
    EXPECT_EQ(menu.chosenLevel(), 9);
}

TEST_F(MainMenuTest, ABrokenLevelCannotBeChosenAndSaysWhy) {
    auto levels = Levels(2);
    levels[1].error = "levels/b/level.json: json: unexpected end";
    menu.levelPage().SetLevels(levels);
    menu.Update(Click(640, 378));
    const SDL_FRect second = LevelPage::LevelButton(1);
    EXPECT_EQ(menu.Update(Click(second.x + 10, second.y + 10)), MainMenu::NothingChosen);
    EXPECT_EQ(menu.page(), MainMenu::LevelsPage);
    EXPECT_EQ(menu.levelPage().caption(), levels[1].error);
    EXPECT_EQ(menu.levelPage().label(1), "2. Level 2 (broken)");
    menu.Update(Motion(second.x + 10, LevelPage::LevelButton(0).y + 10));
    EXPECT_EQ(menu.levelPage().caption(), "Choose a level");
}

// A reason too long for the caption keeps its file and position first and
// is cut after a whole word.
TEST_F(MainMenuTest, ALongReasonIsCutAtAWord) {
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
    menu.Update(Motion(10, 10));
    ASSERT_TRUE(menu.Render(renderer));
    canvas.ReadBack();
    const SDL_FRect won = LevelPage::LevelButton(1);
    const SDL_FRect plain = LevelPage::LevelButton(0);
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
    EXPECT_EQ(canvas.At(static_cast<int>(LevelPage::NextButton.x + 20), static_cast<int>(LevelPage::NextButton.y + 5)),
              face)
        << "no page arrows for one page";
    EXPECT_EQ(menu.levelPage().caption(), "Choose a level");
    menu.levelPage().SetLevels(Levels(6));
    EXPECT_EQ(menu.levelPage().caption(), "Choose a level (page 1 of 2)");
}

}  // namespace
}  // namespace cloudhop
