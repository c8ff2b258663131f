#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "game/editor/editor.hpp"
#include "world/level/entity.hpp"
#include "game/platform/input.hpp"
#include "world/level/level_index.hpp"
#include "world/level/tile.hpp"
#include "game/screens/level1.hpp"
#include "game/screens/screens.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/sdl_events.hpp"
#include "support/fixtures.hpp"

// The real screens over a folder of levels: choosing levels, winning them,
// and making new ones from the menu.
namespace cloudhop {
namespace {

using namespace testing_support;
using testing::ReadText;
using testing::WriteText;

constexpr SDL_FPoint SelectLevel{640, 378};
constexpr SDL_FPoint StartButton{640, 288};

SDL_FPoint Centre(const SDL_FRect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

class LevelSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string data = std::string(CLOUDHOP_SOURCE_DIR) + "/data/";
        for (const char* name : {"level.json", "entities.json", "settings.json"}) {
            std::filesystem::copy_file(data + name, dir.File(name));
        }
        // Two more levels: a copy of the starting level and one that is broken.
        std::filesystem::create_directories(dir.Path() / "levels" / "walk");
        std::filesystem::create_directories(dir.Path() / "levels" / "broken");
        WriteText(dir.File("levels/walk/level.json"), *StarterLevelJson());
        WriteText(dir.File("levels/broken/level.json"), "{\"tiles\": 7}");
        WriteText(dir.File("levels/index.json"),
                  R"({"version": 1, "levels": [{"folder": "walk", "title": "A Walk"}, {"folder": "broken"}]})");
        files = LevelFiles::In(dir.Path().string());
        files.progress = dir.File("user/progress.json");
        start();
    }
    void TearDown() override { screens->Release(); }

    void start() {
        if (screens) screens->Release();
        screens = std::make_unique<Screens>(keys, files);
        ASSERT_TRUE(screens->Startup(canvas.renderer()));
    }
    void Click(SDL_FPoint p) { ASSERT_TRUE(screens->Event(ButtonDown(SDL_BUTTON_LEFT, p.x, p.y))); }
    void Key(SDL_Scancode key) { ASSERT_TRUE(screens->Event(KeyDown(key))); }
    void Step() { ASSERT_TRUE(screens->Step()); }
    void ChooseLevel(int index) {
        Click(SelectLevel);
        Click(Centre(LevelPage::LevelButton(index)));
    }
    // Holds right until the exit is reached.
    void ReachTheExitWalkingRight() {
        keys.Press(PlayerInput::Right);
        for (int i = 0; i < 60 * 30 && !screens->level()->InVictory(); ++i) screens->Step();
        keys.ReleaseAll();
        ASSERT_TRUE(screens->level()->InVictory());
    }
    // Wins, lets the victory play out and answers "Menu".
    void WinByWalkingRight() {
        ReachTheExitWalkingRight();
        for (int i = 0; i < 60 * 11 && !screens->victoryPanel()->asking(); ++i) screens->Step();
        ASSERT_TRUE(screens->victoryPanel()->asking());
        Key(SDL_SCANCODE_ESCAPE);
        ASSERT_EQ(screens->mode(), Screens::Mode::Menu);
    }

    testing::TempDir dir;
    LevelFiles files;
    OffscreenCanvas canvas;
    ScriptedInput keys;
    std::unique_ptr<Screens> screens;
};

TEST_F(LevelSelectTest, ListsTheLevelsAndPlaysTheOneChosen) {
    ASSERT_EQ(screens->levels().size(), 3u);
    EXPECT_EQ(screens->levels()[1].title, "A Walk");
    EXPECT_EQ(screens->levels()[2].title, "broken");
    EXPECT_FALSE(screens->levels()[2].error.empty());

    ChooseLevel(1);
    ASSERT_EQ(screens->mode(), Screens::Mode::Play);
    EXPECT_EQ(screens->currentLevel(), 1u);
    EXPECT_EQ(screens->tilemap()->Path(), dir.File("levels/walk/level.json"));
    EXPECT_EQ(screens->entityMap()->path, dir.File("levels/walk/entities.json"));
    EXPECT_EQ(screens->level()->world().Tiles().Tiles.size(), screens->tilemap()->Tiles.size());
    EXPECT_TRUE(screens->Draw());

    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(screens->menu().buttonLabels()[0], "Resume");
    ChooseLevel(2);
    EXPECT_EQ(screens->mode(), Screens::Mode::Menu) << "a broken level is not played";
    EXPECT_EQ(screens->currentLevel(), 1u);
}

// A level file big enough to take a while is announced over the page on the
// next frame and read on the one after.
TEST_F(LevelSelectTest, ABigLevelChosenShowsTheLoadingNoticeFirst) {
    // Padded with spaces: as big as a huge level to the file system, quick to read.
    WriteText(dir.File("levels/walk/level.json"), *StarterLevelJson() + std::string(Screens::SlowLevelBytes, ' '));
    Click(SelectLevel);
    Step();
    EXPECT_EQ(screens->menu().levelPage().levels()[1].rating, "") << "too big to check while the page shows";
    Click(Centre(LevelPage::LevelButton(1)));
    EXPECT_TRUE(screens->loading());
    EXPECT_EQ(screens->mode(), Screens::Mode::Menu);
    EXPECT_NE(screens->currentLevel(), 1u);
    ASSERT_TRUE(screens->Draw());
    canvas.ReadBack();
    EXPECT_EQ(canvas.At(410, 290), (RGBA{0, 0, 128, 255})) << "the notice's title bar";
    EXPECT_EQ(canvas.At(370, 250), (RGBA{192, 192, 192, 255})) << "the level page under it";
    ASSERT_TRUE(screens->Draw());
    EXPECT_FALSE(screens->loading());
    EXPECT_EQ(screens->mode(), Screens::Mode::Play);
    EXPECT_EQ(screens->currentLevel(), 1u);
}

// The page shows each level's difficulty under its title once the check
// has worked it out in the background, and nothing for a broken level.
TEST_F(LevelSelectTest, ThePageShowsEachLevelsDifficultyOnceWorkedOut) {
    // Short levels, so that the checks end soon.
    WriteText(dir.File("level.json"), *StarterLevelJson());
    WriteText(dir.File("entities.json"), *StarterEntitiesJson());
    start();
    Step();
    EXPECT_EQ(screens->menu().levelPage().levels()[0].rating, "")
        << "no level is read for it before the page shows";

    Click(SelectLevel);
    Step();
    const LevelPage& page = screens->menu().levelPage();
    EXPECT_EQ(page.levels()[0].rating, "difficulty ...");
    EXPECT_EQ(page.levels()[2].rating, "") << "a broken level has none";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((page.levels()[0].rating == "difficulty ..." || page.levels()[1].rating == "difficulty ...") &&
           std::chrono::steady_clock::now() < until) {
        screens->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(std::regex_match(page.levels()[0].rating, std::regex("difficulty [0-9]+, novices [0-9]+%"))) << page.levels()[0].rating;
    EXPECT_EQ(page.levels()[1].rating, page.levels()[0].rating) << "the same walk";
    EXPECT_EQ(page.levels()[2].rating, "");
    EXPECT_FALSE(screens->Still()) << "the page is drawn again with it";

    // Drawn in grey under the title, inside the row's button.
    // A frame for each row's picture, then the page stands still.
    for (int frame = 0; frame < 5 && !screens->Still(); ++frame) ASSERT_TRUE(screens->Draw());
    EXPECT_TRUE(screens->Still());
    canvas.ReadBack();
    const SDL_FRect row = LevelPage::LevelButton(0);
    int grey = 0;
    for (int y = static_cast<int>(row.y + row.h / 2 + 2); y < static_cast<int>(row.y + row.h - 2); ++y) {
        for (int x = static_cast<int>(row.x + 100); x < static_cast<int>(row.x + row.w - 40); ++x) {
            if (canvas.At(x, y) == RGBA{96, 96, 96, 255}) ++grey;
        }
    }
    EXPECT_GT(grey, 40);
}

// What play could not make keeps a level from starting, never the game:
// the page shows it broken, naming the file, and the other levels play.
TEST_F(LevelSelectTest, ALevelPlayCannotMakeIsBrokenAndTheGameGoesOn) {
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        size_t broken;  // the level shown broken
    };
    const Case cases[] = {
        {"an enemy without a picture in a folder level", "levels/walk/entities.json",
         R"({"entities": [{"type": "frog_ghost", "grid_x": 3, "grid_y": 8}]})", 1},
        {"an enemy without a picture in the first level", "entities.json",
         R"({"entities": [{"type": "bee_ghost", "grid_x": 3, "grid_y": 4}]})", 0},
        {"a first level that does not read", "level.json", "{\"tiles\": [", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool existed = std::filesystem::exists(dir.File(c.file));
        const std::string before = ReadText(dir.File(c.file));
        WriteText(dir.File(c.file), c.text);
        start();
        ASSERT_EQ(screens->levels().size(), 3u);
        EXPECT_TRUE(screens->levels()[c.broken].error.starts_with(dir.File(c.file) + ":"))
            << screens->levels()[c.broken].error;
        ChooseLevel(static_cast<int>(c.broken));
        EXPECT_EQ(screens->mode(), Screens::Mode::Menu) << "a broken level is not played";
        Key(SDL_SCANCODE_ESCAPE);
        Click(StartButton);
        EXPECT_EQ(screens->mode(), Screens::Mode::Play) << "Start New goes on with a level that plays";
        EXPECT_NE(screens->currentLevel(), c.broken);
        EXPECT_EQ(ReadText(dir.File(c.file)), c.text) << "nothing wrote over it";
        if (existed) {
            WriteText(dir.File(c.file), before);
        } else {
            std::filesystem::remove(dir.File(c.file));
        }
    }
}

// Unsaved edits that would place an enemy play cannot make are held as an
// unreadable recovery file is: told, kept, never restored, and the editor
// opens as often as it is asked.
TEST_F(LevelSelectTest, ARecoveryFilePlayCannotMakeIsKeptNotRestored) {
    const std::string recovery = dir.File("levels/walk/entities.json.recovery");
    const std::string text = R"({"entities": [{"type": "snail_ghost", "grid_x": 3, "grid_y": 8}]})";
    WriteText(recovery, text);
    start();
    ChooseLevel(1);
    ASSERT_EQ(screens->mode(), Screens::Mode::Play);
    for (int i = 0; i < 3; ++i) {
        Key(SDL_SCANCODE_1);
        EXPECT_EQ(screens->mode(), i % 2 == 0 ? Screens::Mode::Edit : Screens::Mode::Play);
        EXPECT_TRUE(screens->Draw());
    }
    EXPECT_TRUE(screens->entityMap()->Entities.empty()) << "not restored";
    EXPECT_EQ(ReadText(recovery), text);
}

TEST_F(LevelSelectTest, AWinIsMarkedAndStartNewGoesOnWithTheNextLevel) {
    ChooseLevel(1);
    WinByWalkingRight();
    EXPECT_TRUE(screens->progress().Won(dir.File("levels/walk/level.json"))) << "a folder of its own: absolute keys";
    EXPECT_TRUE(screens->menu().levelPage().levels()[1].won);
    EXPECT_NE(ReadText(files.progress).find(dir.File("levels/walk/level.json")), std::string::npos);

    // A restart reads the mark back; Start New skips nothing but won levels.
    start();
    EXPECT_TRUE(screens->menu().levelPage().levels()[1].won);
    Click(StartButton);
    EXPECT_EQ(screens->currentLevel(), 0u) << "the first level is not won yet";
}

TEST_F(LevelSelectTest, StartNewSkipsWonLevels) {
    std::filesystem::create_directories(dir.Path() / "user");
    WriteText(files.progress, R"({"version": 1, "won": [")" + dir.File("level.json") + R"("]})");
    start();
    Click(StartButton);
    EXPECT_EQ(screens->currentLevel(), 1u);
    EXPECT_EQ(screens->mode(), Screens::Mode::Play);

    WriteText(files.progress, R"({"version": 1, "won": [")" + dir.File("level.json") + R"(", ")" +
                                  dir.File("levels/walk/level.json") + R"("]})");
    start();
    Click(StartButton);
    EXPECT_EQ(screens->currentLevel(), 0u) << "all won (the broken one aside): back to the first";
}

// A victory moves on: skipped with Return it asks, and Return again starts
// the next level not won (round the end of the list, past a broken one).
TEST_F(LevelSelectTest, TheVictoryGoesOnWithTheNextLevelNotWon) {
    ChooseLevel(1);
    ReachTheExitWalkingRight();
    Key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(screens->victoryPanel()->asking());
    EXPECT_TRUE(screens->progress().Won(dir.File("levels/walk/level.json"))) << "the win is kept once the question comes";
    ASSERT_EQ(screens->victoryPanel()->buttons().size(), 2u);
    Key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(screens->mode(), Screens::Mode::Play);
    EXPECT_EQ(screens->currentLevel(), 0u);
    EXPECT_EQ(screens->tilemap()->Path(), dir.File("level.json"));
    EXPECT_EQ(screens->level()->world().StepCount(), 0) << "from its beginning";
    EXPECT_EQ(screens->victoryPanel(), nullptr);
    EXPECT_EQ(screens->menu().buttonLabels()[0], "Resume");

    // With every level won the question offers only the menu.
    WriteText(files.progress, R"({"version": 1, "won": [")" + dir.File("level.json") + R"(", ")" +
                                  dir.File("levels/walk/level.json") + R"("]})");
    start();
    ChooseLevel(1);
    ReachTheExitWalkingRight();
    Click({5, 5});
    ASSERT_TRUE(screens->victoryPanel()->asking());
    ASSERT_EQ(screens->victoryPanel()->buttons().size(), 1u);
    Key(SDL_SCANCODE_SPACE);
    EXPECT_EQ(screens->mode(), Screens::Mode::Menu);
}

// New Level makes a folder, lists it, and opens it in the editor; the
// editor saves it to its own files.
TEST_F(LevelSelectTest, NewLevelOpensInTheEditorAndSavesToItsOwnFiles) {
    const std::string firstLevel = ReadText(dir.File("level.json"));
    Click(SelectLevel);
    Click(Centre(LevelPage::NewLevelButton));
    ASSERT_EQ(screens->mode(), Screens::Mode::Edit);
    ASSERT_EQ(screens->levels().size(), 4u);
    EXPECT_EQ(screens->levels()[3].folder, "level-4");
    EXPECT_EQ(screens->levels()[3].title, "Level 4");
    EXPECT_EQ(screens->currentLevel(), 3u);
    EXPECT_NE(ReadText(dir.File("levels/index.json")).find("\"level-4\""), std::string::npos);

    std::vector<std::string> lines;
    screens->editor()->SetOutput([&](const std::string& line) { lines.push_back(line); });
    const size_t tiles = screens->tilemap()->Tiles.size();
    Click({5 * 64 + 10, 5 * 64 + 10});
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(ReadText(dir.File("level.json")), firstLevel) << "the first level is untouched";

    TileMap saved(dir.File("levels/level-4/level.json"));
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.Tiles.size(), tiles + 1);

    start();
    ASSERT_EQ(screens->levels().size(), 4u);
    EXPECT_EQ(screens->levels()[3].title, "Level 4");
    EXPECT_TRUE(screens->levels()[3].error.empty());
}

}  // namespace
}  // namespace cloudhop
