#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "world/base/commons.hpp"
#include "game/editor/editor.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "world/play/world.hpp"
#include "support/editor_rig.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/tiny_world.hpp"
#include "support/fixtures.hpp"

// The editor's check of the level as designed: K and Return start it in
// the background, its answer is printed and shown, and its route, the
// reachable cells, the problems and its panel are drawn until the next edit.
namespace cloudhop {
namespace {

using testing_support::EditorRig;

const std::vector<std::string> Flat = {"..........", "..........", "..........", "..........", "........E.",
                                       "##########"};
const std::vector<std::string> Walled = {"..........", "..........", "......####", "......#E.#", "......#..#",
                                         "##########"};

class EditorCheck : public ::testing::Test {
protected:
    void SetUp() override {
        rig.tiles.SetSettings(testing_support::TinySettings());
        rig.tiles.SetPhysicsSheet(testing_support::TinyTileSheet());
        rig.editor.SetWorldMaker([this]() -> Result<World> {
            ++worldsMade;
            auto art = LoadPlayerArt(*testing_support::TinyCharacterSheet());
            if (!art) return Fail(art.error());
            return World::New(rig.tiles, rig.entities.Entities, WorldArt{*art}, enemyArt);
        });
    }

    void Level(const std::vector<std::string>& rows) { testing_support::Build(rig.tiles, rows); }

    // Polls as the frame loop does until the check, and the simulated
    // players after it, have answered.
    void AwaitAnswer() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        do {
            while (rig.editor.Checking() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            rig.editor.Poll();
        } while (rig.editor.Checking() && std::chrono::steady_clock::now() < until);
    }

    EditorRig rig{testing_support::ThreeTabs(), "unused-level.json", "unused-entities.json"};
    enemies::EnemyArtCache enemyArt{testing_support::TinyEnemySheet()};
    int worldsMade = 0;
};

TEST_F(EditorCheck, KChecksTheLevelAndShowsTheAnswerAndTheRoute) {
    Level(Flat);
    EXPECT_TRUE(rig.Key(SDL_SCANCODE_K));
    EXPECT_EQ(worldsMade, 1);
    EXPECT_EQ(rig.editor.CheckLine(), "checking...");
    AwaitAnswer();
    EXPECT_FALSE(rig.editor.Checking());
    ASSERT_EQ(rig.out.rfind("check: winnable in ", 0), 0u) << rig.out;
    EXPECT_EQ(rig.out.substr(0, rig.out.find('\n') + 1), rig.editor.CheckLine() + "\n");
    EXPECT_NE(rig.out.find("check: 0 problems\n"), std::string::npos) << rig.out;
    // Then the simulated players' lines: everyone walks a flat level.
    EXPECT_TRUE(rig.out.ends_with("check: players: novice 100%, average 100%, expert 100% clear within 10 tries\n"
                                  "check: deaths: none\n"))
        << rig.out;
    EXPECT_FALSE(rig.editor.Route().empty());
    // The route ends at the exit sign, in column 8.
    EXPECT_GT(rig.editor.Route().back().first, 8 * 64 - 40);
}

TEST_F(EditorCheck, ALevelThatCannotBeWonSaysSoAndDrawsNoRoute) {
    Level(Walled);
    rig.Key(SDL_SCANCODE_K);
    AwaitAnswer();
    EXPECT_EQ(rig.out.rfind("check: no route found; furthest point (", 0), 0u) << rig.out;
    EXPECT_EQ(rig.editor.CheckLine(), rig.out.substr(0, rig.out.find('\n')));
    EXPECT_TRUE(rig.editor.Route().empty());
}

TEST_F(EditorCheck, ReturnSavesThenChecksAndAnUnwinnableLevelIsStillSaved) {
    testing::TempDir dir;
    rig.tiles.SetPath(dir.File("level.json"));
    rig.entities.path = dir.File("entities.json");
    Level(Walled);
    rig.Key(SDL_SCANCODE_RETURN);
    AwaitAnswer();
    EXPECT_EQ(rig.out.rfind("editor: tilemap saved to level.json\neditor: entities saved to entities.json\n"
                            "check: no route found; furthest point (",
                            0),
              0u)
        << rig.out;
    EXPECT_FALSE(testing::ReadText(dir.File("level.json")).empty());
}

TEST_F(EditorCheck, AnEditClearsTheAnswerAndStopsACheckThatIsRunning) {
    Level(Flat);
    rig.Key(SDL_SCANCODE_K);
    AwaitAnswer();
    ASSERT_FALSE(rig.editor.Route().empty());
    rig.Pick(0, 0);
    rig.Click(SDL_BUTTON_LEFT, 64 * 3 + 10, 64 * 2 + 10);
    EXPECT_TRUE(rig.editor.Route().empty());
    EXPECT_EQ(rig.editor.CheckLine(), "");

    rig.out.clear();
    rig.Key(SDL_SCANCODE_K);
    rig.Click(SDL_BUTTON_RIGHT, 64 * 3 + 10, 64 * 2 + 10);
    EXPECT_FALSE(rig.editor.Checking());
    rig.editor.Poll();
    EXPECT_EQ(rig.out, "") << "a check of edits since changed must not answer";
    EXPECT_EQ(rig.editor.CheckLine(), "");
}

TEST_F(EditorCheck, AWorldThatCannotBeMadeIsReported) {
    Level(Flat);
    rig.entities.Entities.push_back({"frog_missing", 3, 3, false});
    rig.Key(SDL_SCANCODE_K);
    EXPECT_FALSE(rig.editor.Checking());
    EXPECT_EQ(rig.out.rfind("check: spawn frog at (3,3): ", 0), 0u) << rig.out;
    EXPECT_EQ(rig.editor.CheckLine() + "\n", rig.out);
}

TEST_F(EditorCheck, WithoutAWorldMakerNothingIsChecked) {
    EditorRig plain;
    EXPECT_TRUE(plain.Key(SDL_SCANCODE_K));
    EXPECT_FALSE(plain.editor.Checking());
    plain.editor.Poll();
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.editor.CheckLine(), "");
}

TEST_F(EditorCheck, TheRouteIsDrawnWhereTheLevelIsShownAlsoWhenScrolled) {
    // A long walk, so that the route goes on beyond the first screen.
    std::vector<std::string> rows(6, std::string(40, '.'));
    rows[5] = std::string(40, '#');
    rows[4][37] = 'E';
    Level(rows);
    rig.Key(SDL_SCANCODE_K);
    AwaitAnswer();
    const auto& route = rig.editor.Route();
    ASSERT_GT(route.size(), 600u);

    testing_support::OffscreenCanvas canvas;
    SDLRenderer renderer{canvas.renderer()};
    // Every sixth point has a mark; take one far along the route.
    const auto [x, y] = route[599];
    ASSERT_GT(x, static_cast<float>(LogicalWidth));
    const float camera = x - 300;
    rig.editor.SetCameraX(camera);
    ASSERT_TRUE(rig.editor.Render(renderer));
    canvas.ReadBack();
    const auto mark = canvas.At(static_cast<int>(x - camera), static_cast<int>(y));
    EXPECT_GT(mark.r, 200) << mark;
    EXPECT_LT(mark.g, 100) << mark;

    // An edit takes the route away.
    rig.Pick(0, 0);
    rig.Click(SDL_BUTTON_LEFT, 10, 10);
    canvas.Clear({0, 0, 0, 255});
    ASSERT_TRUE(rig.editor.Render(renderer));
    canvas.ReadBack();
    EXPECT_LT(canvas.At(static_cast<int>(x - camera), static_cast<int>(y)).r, 100);
}

// A coin shut in a box of ground floating over the floor, the exit far
// right: one problem, at (5, 3).
std::vector<std::string> CoinInABox(size_t columns) {
    std::vector<std::string> rows(8, std::string(columns, '.'));
    rows[2].replace(4, 3, "###");
    rows[3].replace(4, 3, "#o#");
    rows[4].replace(4, 3, "###");
    rows[6][columns - 3] = 'E';
    rows[7] = std::string(columns, '#');
    return rows;
}

class EditorCheckDrawing : public EditorCheck {
protected:
    void SetUp() override {
        EditorCheck::SetUp();
        Settings settings = testing_support::TinySettings();
        settings.NoCollisionTiles.push_back("coin_gold");
        rig.tiles.SetSettings(settings);
    }

    testing_support::RGBA Drawn(int x, int y) {
        canvas.Clear({0, 0, 0, 255});
        EXPECT_TRUE(rig.editor.Render(renderer));
        canvas.ReadBack();
        return canvas.At(x, y);
    }

    testing_support::OffscreenCanvas canvas;
    SDLRenderer renderer{canvas.renderer()};
};

TEST_F(EditorCheckDrawing, TheReachableCellsAreTintedTheWalledInCoinRingedAndThePanelListsIt) {
    Level(CoinInABox(12));
    rig.Key(SDL_SCANCODE_K);
    AwaitAnswer();
    ASSERT_NE(rig.out.find("check: unreachable coin at (5, 3)\n"), std::string::npos) << rig.out;
    ASSERT_EQ(rig.editor.Check().Problems().size(), 1u);
    EXPECT_TRUE(rig.editor.Check().Failed());

    // The floor's top row, where the player walks, is tinted green; the air
    // high above the start is not.
    const auto walked = Drawn(2 * 64 + 20, 6 * 64 + 40);
    EXPECT_GT(walked.g, 30) << walked;
    EXPECT_GT(walked.g, walked.r + 15) << walked;
    EXPECT_EQ(Drawn(1 * 64 + 20, 0 * 64 + 20), (testing_support::RGBA{0, 0, 0, 255}));
    // The ring round the coin's cell, centred on (352, 224), cuts the row
    // through its middle about 43 pixels either side; the coin's cell itself
    // is neither ringed nor tinted.
    const auto ringLeft = Drawn(352 - 43, 224);
    EXPECT_GT(ringLeft.r, 180) << ringLeft;
    EXPECT_LT(ringLeft.g, 80) << ringLeft;
    EXPECT_GT(Drawn(352 + 43, 224).r, 180);
    EXPECT_EQ(Drawn(352, 224), (testing_support::RGBA{0, 0, 0, 255}));
    // The panel at the top right: a title bar in navy, the face grey, and a
    // line in the problems' dark red somewhere in it.
    EXPECT_EQ(Drawn(LogicalWidth - 100, 38), (testing_support::RGBA{0, 0, 128, 255}));
    EXPECT_EQ(Drawn(LogicalWidth - 10, 60), (testing_support::RGBA{192, 192, 192, 255}));
    int red = 0;
    for (int y = 50; y < 200; ++y) {
        for (int x = LogicalWidth - 360; x < LogicalWidth - 8; ++x) {
            const auto c = canvas.At(x, y);
            if (c.r == 128 && c.g == 0 && c.b == 0) ++red;
        }
    }
    EXPECT_GT(red, 50) << "the problem's line";

    // An edit: the drawing is stale and goes, panel and all.
    rig.Pick(0, 0);
    rig.Click(SDL_BUTTON_LEFT, 64 * 9 + 10, 64 * 1 + 10);
    EXPECT_FALSE(rig.editor.Check().Answer());
    EXPECT_EQ(Drawn(352 - 43, 224), (testing_support::RGBA{0, 0, 0, 255}));
    EXPECT_EQ(Drawn(2 * 64 + 20, 6 * 64 + 40), (testing_support::RGBA{0, 0, 0, 255}));
    EXPECT_EQ(Drawn(LogicalWidth - 100, 38), (testing_support::RGBA{0, 0, 0, 255}));
}

TEST_F(EditorCheckDrawing, NBringsTheNextProblemIntoViewAndEscapeClosesTheAnswer) {
    EXPECT_TRUE(rig.Key(SDL_SCANCODE_N));
    ASSERT_TRUE(rig.editor.Notice());
    EXPECT_EQ(rig.editor.Notice()->first, "No check to show: K checks the level");

    // Two boxed coins, far apart on a long level.
    std::vector<std::string> rows = CoinInABox(60);
    rows[2].replace(40, 3, "###");
    rows[3].replace(40, 3, "#o#");
    rows[4].replace(40, 3, "###");
    Level(rows);
    rig.Key(SDL_SCANCODE_K);
    AwaitAnswer();
    ASSERT_EQ(rig.editor.Check().Problems().size(), 2u) << rig.out;
    const float middle = LogicalWidth / 2.0f;
    rig.Key(SDL_SCANCODE_N);
    EXPECT_EQ(rig.editor.CameraX(), 0) << "the first coin is near the left end: the view stops there";
    rig.Key(SDL_SCANCODE_N);
    EXPECT_EQ(rig.editor.CameraX(), 41 * 64 + 32 - middle);
    EXPECT_EQ(rig.editor.Check().Shown(), 1u);
    // Drawn where the view now is: the ring round the second coin.
    EXPECT_GT(Drawn(static_cast<int>(middle) - 43, 224).r, 180);
    rig.Key(SDL_SCANCODE_N);
    EXPECT_EQ(rig.editor.Check().Shown(), 0u) << "after the last, the first again";

    // Escape takes the answer away before it goes to the menu.
    EXPECT_TRUE(rig.editor.Leave());
    EXPECT_FALSE(rig.editor.Check().Answer());
    EXPECT_FALSE(rig.editor.Leave());
}

}  // namespace
}  // namespace cloudhop
