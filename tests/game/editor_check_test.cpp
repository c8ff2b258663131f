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

// The editor's check that the level as designed can be won: K and Return
// start it in the background, its answer is printed and shown, and its
// route is drawn until the next edit.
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

    // Polls as the frame loop does until the check has answered.
    void AwaitAnswer() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (rig.editor.Checking() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rig.editor.Poll();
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
    ASSERT_EQ(rig.out.rfind("solve: winnable in ", 0), 0u) << rig.out;
    EXPECT_EQ(rig.out, rig.editor.CheckLine() + "\n");
    EXPECT_FALSE(rig.editor.Route().empty());
    // The route ends at the exit sign, in column 8.
    EXPECT_GT(rig.editor.Route().back().first, 8 * 64 - 40);
}

TEST_F(EditorCheck, ALevelThatCannotBeWonSaysSoAndDrawsNoRoute) {
    Level(Walled);
    rig.Key(SDL_SCANCODE_K);
    AwaitAnswer();
    EXPECT_EQ(rig.out.rfind("solve: no route found; furthest point (", 0), 0u) << rig.out;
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
                            "solve: no route found; furthest point (",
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
    EXPECT_EQ(rig.out.rfind("solve: spawn frog at (3,3): ", 0), 0u) << rig.out;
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

}  // namespace
}  // namespace cloudhop
