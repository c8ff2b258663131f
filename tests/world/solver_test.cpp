#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "world/search/replay.hpp"
#include "world/search/solver.hpp"
#include "world/play/world.hpp"
#include "support/tiny_world.hpp"

// The solver on small hand-built levels whose answers are known, and on the
// shipped level. Limits (the widest gap, the highest ledge) are measured on
// the real rules first, so that the cases sit exactly at them whatever the
// movement constants are.
namespace cloudhop {
namespace {

using namespace testing_support;

constexpr std::uint8_t R = PlayerInput::Right;
constexpr std::uint8_t U = PlayerInput::Up;
constexpr std::uint8_t D = PlayerInput::Down;

// A level from rows of text, with extra tile art and frogs, made into
// worlds as often as needed.
struct Level {
    std::vector<std::string> rows;
    std::vector<std::pair<std::int64_t, std::int64_t>> frogs = {};
    std::map<char, std::string> legend = {};
    std::vector<SpritePtr> art = {};
    std::function<void(Settings&)> classes = {};

    World Make() const {
        Settings settings = TinySettings();
        if (classes) classes(settings);
        std::vector<SpritePtr> sprites;
        const auto tiles = TinyTileSheet();
        for (const auto& [name, sprite] : tiles->Sprites) sprites.push_back(sprite);
        sprites.insert(sprites.end(), art.begin(), art.end());
        TileMap map("unused-level.json");
        map.SetSettings(settings);
        map.SetPhysicsSheet(SheetOf(sprites));
        Build(map, rows, legend);
        std::vector<PlacedEntity> placements;
        for (auto [x, y] : frogs) placements.push_back({"frog_idle", x, y, false});
        enemies::EnemyArtCache enemyArt(TinyEnemySheet());
        auto player = LoadPlayerArt(*TinyCharacterSheet());
        EXPECT_TRUE(player);
        auto world = World::New(map, placements, WorldArt{*player}, enemyArt);
        EXPECT_TRUE(world) << world.error().Message();
        return std::move(*world);
    }
};

// Whether some plain run-up and jump wins: duck-walk a few steps once
// landed, which places the run-up finer than a walking step (ducking and
// walking steps together reach every point two thirds of a pixel apart),
// hold right for a number of steps, on past the edge for a late jump, then
// hold right and up until the level is won or the player is lost.
bool SomeRunUpWins(const Level& level) {
    World landed = level.Make();
    while (!landed.player().Body.OnGround && landed.StepCount() < 100) landed.Step(PlayerInput{});
    for (int duck = 0; duck < 5; ++duck) {
        World runUp = landed;
        for (int i = 0; i < duck; ++i) runUp.Step(PlayerInput{static_cast<std::uint8_t>(R | D)});
        for (int walk = 0; walk < 80; ++walk) {
            World world = runUp;
            for (int i = 0; i < 150; ++i) {
                world.Step(PlayerInput{static_cast<std::uint8_t>(R | U)});
                if (world.WonAtStep() > 0) return true;
                if (world.player().IsDead() || world.player().Body.Y > world.Tiles().BottomBound()) break;
            }
            runUp.Step(PlayerInput{R});
        }
    }
    return false;
}

// The largest value in [low, high] for which `wins` holds, given that it
// holds at `low`, fails at `high` and turns only once.
int Limit(int low, int high, const std::function<bool(int)>& wins) {
    EXPECT_TRUE(wins(low));
    EXPECT_FALSE(wins(high));
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (wins(mid) ? low : high) = mid;
    }
    return low;
}

// A gap of `width` pixels between ground that ends at x = 256 and ground
// that starts again `width` pixels further, with the exit beyond it.
Level Gap(int width) {
    const int cells = width / 64;
    const int part = width % 64;
    std::string ground = "####" + std::string(static_cast<size_t>(cells), '.') + (part > 0 ? "f" : "#") + "#####";
    // Water a cell down, so that a fall into the gap ends soon.
    const int pooled = cells + (part > 0 ? 1 : 0);
    std::string pool = "####" + std::string(static_cast<size_t>(pooled), '~') + std::string(ground.size() - 4 - static_cast<size_t>(pooled), '#');
    std::string exit(ground.size(), '.');
    exit[exit.size() - 2] = 'E';
    const std::string far = "far_" + std::to_string(part);
    return Level{{std::string(ground.size(), '.'), std::string(ground.size(), '.'), std::string(ground.size(), '.'),
                  std::string(ground.size(), '.'), exit, ground, pool},
                 {},
                 {{'f', far}},
                 {SolidFromColumn(far, part)}};
}

// A wall from x = 256 on whose top is `height` pixels above the ground,
// with the exit on it.
Level Ledge(int height) {
    const int surface = 320 - height;
    const int topRow = surface / 64;
    const std::string name = "top_" + std::to_string(surface % 64);
    std::vector<std::string> rows(6, "..........");
    rows[5] = "##########";
    for (int row = topRow; row < 5; ++row) rows[static_cast<size_t>(row)] = row == topRow ? "....tttttt" : "....######";
    rows[static_cast<size_t>((surface - 1) / 64)][7] = 'E';
    return Level{rows, {}, {{'t', name}}, {SolidSprite(name, 64, 64, surface % 64)}};
}

void ExpectWinningRoute(const Level& level, const SolveResult& result) {
    ASSERT_EQ(result.outcome, SolveResult::Outcome::Winnable) << SolveHeadline(result);
    const auto steps = static_cast<std::int64_t>(result.route.Inputs.size());
    EXPECT_EQ(result.trail.size(), result.route.Inputs.size());
    World world = level.Make();
    for (const PlayerInput input : result.route.Inputs) {
        world.Step(input);
        ASSERT_FALSE(world.Events().Has(WorldEvent::Died)) << "the route dies at step " << world.StepCount();
    }
    EXPECT_EQ(world.WonAtStep(), steps);
    EXPECT_EQ(RunReplay(level.Make(), result.route).wonAtStep, steps);
}

void ExpectNoRoute(const SolveResult& result) {
    EXPECT_EQ(result.outcome, SolveResult::Outcome::NoRoute) << SolveHeadline(result) << "\n"
                                                             << EncodeReplay(result.route);
    EXPECT_TRUE(result.exhausted) << "the budget ran out after " << result.nodes << " nodes";
}

TEST(Solver, WalksAFlatLevelAsFastAsHoldingRight) {
    const Level level{{"..........", "..........", "..........", "..........", "........E.", "##########"}};
    World held = level.Make();
    while (held.WonAtStep() == 0 && held.StepCount() < 1000) held.Step(PlayerInput{R});
    ASSERT_GT(held.WonAtStep(), 0);
    const SolveResult result = Solve(level.Make());
    ExpectWinningRoute(level, result);
    EXPECT_EQ(static_cast<std::int64_t>(result.route.Inputs.size()), held.WonAtStep());
    EXPECT_EQ(SolveHeadline(result), "solve: winnable in " + std::to_string(held.WonAtStep()) + " steps");
}

TEST(Solver, CrossesTheWidestGapAndNotAPixelMore) {
    const int widest = Limit(64, 320, [](int width) { return SomeRunUpWins(Gap(width)); });
    std::printf("widest gap: %d px\n", widest);
    ExpectWinningRoute(Gap(widest), Solve(Gap(widest).Make()));
    ExpectNoRoute(Solve(Gap(widest + 1).Make()));
}

TEST(Solver, ClimbsTheHighestLedgeAndNotAPixelMore) {
    const int highest = Limit(64, 191, [](int height) { return SomeRunUpWins(Ledge(height)); });
    std::printf("highest ledge: %d px\n", highest);
    ExpectWinningRoute(Ledge(highest), Solve(Ledge(highest).Make()));
    ExpectNoRoute(Solve(Ledge(highest + 1).Make()));
}

// A special block that is clear while unused and solid once bumped, in a
// corridor whose low ceiling every jump, even the shortest hop, hits: a jump
// with the body beside the block bumps it and leaves the player stuck inside
// it. A raised floor further on must be jumped onto.
Level Gate(int column) {
    std::string corridor = "........llllE.";
    corridor[static_cast<size_t>(column)] = 'G';
    auto ceiling = std::make_shared<Sprite>(*SolidSprite("ceiling", 64, 64, 46)->FlipV());
    ceiling->Name = "ceiling";
    return Level{{"##############", "cccccccccccccc", corridor, "##############"},
                 {},
                 {{'G', "gate_active"}, {'c', "ceiling"}},
                 {SolidSprite("gate_active", 64, 64), SolidSprite("gate", 64, 64), ceiling},
                 [](Settings& s) {
                     s.SpecialBlockTiles.push_back("gate");
                     s.NoCollisionTiles.push_back("gate_active");
                 }};
}

TEST(Solver, AnswersTheTableOfSmallLevels) {
    struct Case {
        const char* what;
        Level level;
        bool winnable;
    };
    const Case cases[] = {
        {"a wall that needs the ladder",
         {{"..........", "......H.E.", "......H###", "......H###", "......H###", "##########"}},
         true},
        {"the same wall without the ladder",
         {{"..........", "........E.", ".......###", ".......###", ".......###", "##########"}},
         false},
        {"a corridor with a frog to stomp or wait out",
         {{"##############", "..............", "............E.", "##############"}, {{8, 2}}},
         true},
        {"water to jump",
         {{"..........", "..........", "..........", "..........", "........E.", "####~~####"}},
         true},
        {"a gate to walk under, not jump under", Gate(5), true},
        {"a gate that every jump onto the raised floor bumps", Gate(7), false},
        {"an exit walled in",
         {{"..............", "..............", "......#####...", "......#.E.#...", "......#...#...",
           "##############"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SolveResult result = Solve(c.level.Make());
        if (c.winnable) {
            ExpectWinningRoute(c.level, result);
        } else {
            ExpectNoRoute(result);
        }
    }
}

TEST(Solver, ALevelWithoutAnExitHasNoRoute) {
    const Level level{{"..........", "..........", "..........", "..........", "..........", "##########"}};
    const SolveResult result = Solve(level.Make());
    ExpectNoRoute(result);
    EXPECT_EQ(SolveHeadline(result), "solve: no route found; furthest point (100, 100)");
}

TEST(Solver, SaysHowFarItGotAndWhenItsBudgetRanOut) {
    const Level level = Gap(400);
    SolveOptions small;
    small.nodeBudget = 50;
    const SolveResult cut = Solve(level.Make(), small);
    EXPECT_EQ(cut.outcome, SolveResult::Outcome::NoRoute);
    EXPECT_FALSE(cut.exhausted);
    EXPECT_EQ(cut.nodes, 50);
    EXPECT_NE(DescribeSolve(cut).find("budget of 50 nodes"), std::string::npos) << DescribeSolve(cut);

    const SolveResult full = Solve(level.Make());
    ExpectNoRoute(full);
    // The furthest point is where the best jump comes down, well out over
    // the gap (256 to 656) and short of its far side.
    EXPECT_GT(full.furthestX, 256.0f + 150.0f);
    EXPECT_LT(full.furthestX + 40.0f, 656.0f);
    EXPECT_EQ(DescribeSolve(full), SolveHeadline(full) + "\n");
}

TEST(Solver, TheSameLevelAndBudgetGiveTheSameAnswer) {
    const Level level{{"##############", "..............", "............E.", "##############"}, {{8, 2}}};
    SolveOptions options;
    options.nodeBudget = 3000;
    const SolveResult a = Solve(level.Make(), options);
    const SolveResult b = Solve(level.Make(), options);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.route, b.route);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(a.states, b.states);
}

TEST(Solver, AStopFromOutsideGivesUpInsteadOfAnswering) {
    std::stop_source stop;
    stop.request_stop();
    SolveOptions options;
    options.stop = stop.get_token();
    const SolveResult result = Solve(Gap(400).Make(), options);
    EXPECT_EQ(result.outcome, SolveResult::Outcome::GaveUp);
    EXPECT_EQ(SolveHeadline(result), "solve: gave up after 0 nodes");
}

TEST(BackgroundSolve, AnswersOnceWhenDoneAndNothingAfterACancel) {
    const Level level{{"..........", "..........", "..........", "..........", "........E.", "##########"}};
    BackgroundSolve check;
    check.Start(level.Make(), {});
    std::optional<SolveResult> result;
    while (!(result = check.Take())) std::this_thread::yield();
    EXPECT_EQ(result->outcome, SolveResult::Outcome::Winnable);
    EXPECT_FALSE(check.Take());
    EXPECT_FALSE(check.Running());

    check.Start(Gap(400).Make(), {});
    check.Cancel();
    EXPECT_FALSE(check.Running());
    EXPECT_FALSE(check.Take());
}

// The shipped level is won under the real rules, and the route found
// replays to the same win.
TEST(ShippedLevelSolve, IsWinnable) {
    auto level = LoadLevel("level.json", "entities.json", "settings.json");
    ASSERT_TRUE(level) << level.error().Message();
    auto world = level->NewWorld();
    ASSERT_TRUE(world);
    const SolveResult result = Solve(*world);
    ASSERT_EQ(result.outcome, SolveResult::Outcome::Winnable) << DescribeSolve(result);
    std::printf("%s (%lld nodes)\n", SolveHeadline(result).c_str(), static_cast<long long>(result.nodes));
    auto again = level->NewWorld();
    ASSERT_TRUE(again);
    EXPECT_EQ(RunReplay(std::move(*again), result.route).wonAtStep,
              static_cast<std::int64_t>(result.route.Inputs.size()));
}

}  // namespace
}  // namespace cloudhop
