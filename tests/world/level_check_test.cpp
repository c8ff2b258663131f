/*
 * Runs CheckLevel and the solver on small levels built from rows of characters, where the right
 * answer is known in advance. Check applies the default options. The tests read each part of the
 * report: the reach (cells, dead ends, touched), unreachable items, needed special moves,
 * difficulty, the text from DescribeCheck and the JSON from CheckJson. The same level must give
 * the same text and JSON twice, and on one thread or two; a stop requested beforehand must make
 * the check give up.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "world/search/level_check.hpp"
#include "support/tiny_level.hpp"

// The whole check on small levels whose answers are known: what the player
// can reach, what the level needs, how hard it is, its dead ends; and the
// solver's former blind spots.
namespace cloudhop {
namespace {

using namespace testing_support;

// Coins, gems and flags are passed through, as the shipped settings have it.
void PassThrough(Settings& s) {
    // Items passes this function to Level as its settings hook.
    for (const char* name : {"coin_gold", "gem_blue", "flag_green"}) s.NoCollisionTiles.push_back(name);
}

// A level with no frogs, no extra tile names or sprites, and PassThrough applied to its settings.
Level Items(std::vector<std::string> rows) { return Level{std::move(rows), {}, {}, {}, PassThrough}; }

// Ten columns with the floor on row 5, so the player stands in row 4; the exit is at (8, 4).
const Level Flat = Items({"..........", "..........", "..........", "..........", "........E.", "##########"});

// A box of ground over a floor; the coin or flag in it, at (5, 3), is shut
// in or, with the box's floor open, reached by a jump into it.
Level Box(char item, bool open) {
    // The item takes column 5, between the box walls at columns 4 and 6. The bottom row of the box
    // is shut, or open at column 5 when open is set.
    std::string inside = "....#.#...";
    inside[5] = item;
    return Items({"..........", "..........", "....###...", inside, open ? "....#.#..." : "....###...", "..........",
                  "........E.", "##########"});
}

LevelCheck Check(const Level& level) { return CheckLevel(level.Make()); }

TEST(LevelCheck, ReportsTheCoinsAndFlagsThePlayerCannotTouch) {
    struct Case {
        const char* what;
        Level level;
        // Each entry is (kind, x, y), compared in the order the report lists them.
        std::vector<std::tuple<TouchKind, std::int64_t, std::int64_t>> unreachable;
    };
    const Case cases[] = {
        {"a coin sealed in a box", Box('o', false), {{TouchKind::Coin, 5, 3}}},
        {"a coin in a box open below", Box('o', true), {}},
        {"a gem sealed in a box", Box('g', false), {{TouchKind::Coin, 5, 3}}},
        {"a flag sealed in a box", Box('F', false), {{TouchKind::Checkpoint, 5, 3}}},
        {"coins in the open, one high in a jump",
         Items({"..........", "..........", "..........", ".....o....", "..o.....E.", "##########"}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelCheck check = Check(c.level);
        ASSERT_TRUE(check.Winnable());
        // Requiring an exhausted reach makes an item truly unreachable, not just unvisited for
        // lack of budget.
        ASSERT_TRUE(check.reach.exhausted);
        std::vector<std::tuple<TouchKind, std::int64_t, std::int64_t>> found;
        for (const UnreachableItem& item : check.unreachable) found.emplace_back(item.kind, item.gridX, item.gridY);
        EXPECT_EQ(found, c.unreachable);
        // These levels have no other problem, so Problems must equal the number of unreachable
        // items.
        EXPECT_EQ(check.Problems(), static_cast<int>(c.unreachable.size()));
    }
}

TEST(LevelCheck, ReachableCellsAreWhereThePlayerStandsOrClimbs) {
    const LevelCheck flat = Check(Flat);
    // The floor's top row from the wall at the left up to the exit.
    for (std::int64_t x = 0; x < 8; ++x) EXPECT_TRUE(std::ranges::binary_search(flat.reach.cells, GridCell{x, 4})) << x;
    // On the flat level every reached cell is in row 4; no jump counts as a cell reached.
    for (const GridCell& cell : flat.reach.cells) EXPECT_EQ(cell.second, 4) << cell.first;
    const LevelCheck ladder = Check(Level{{"..........", "......H.E.", "......H###", "......H###", "......H###",
                                           "......H###", "##########"}});
    EXPECT_TRUE(std::ranges::binary_search(ladder.reach.cells, GridCell{6, 3})) << "climbing the ladder";
    EXPECT_TRUE(std::ranges::binary_search(ladder.reach.cells, GridCell{7, 1})) << "on the wall";
}

TEST(LevelCheck, NamesTheMovesALevelCannotBeWonWithout) {
    // widest is what Limit returns over widths 64 to 320, with SomeRunUpWins of that gap as its
    // test; the last case uses it.
    const int widest = Limit(64, 320, [](int width) { return SomeRunUpWins(Gap(width)); });
    struct Case {
        const char* what;
        Level level;
        SpecialMoves needs;
    };
    const Case cases[] = {
        {"a flat walk", Flat, 0},
        {"a four-cell wall with a ladder",
         Level{{"..........", "......H.E.", "......H###", "......H###", "......H###", "......H###", "##########"}},
         Bit(SpecialMove::Ladder)},
        {"a three-cell stair of one-cell steps",
         Level{{"..........", "........E.", ".......###", "......####", ".....#####", "##########"}},
         0},
        {"a two-cell gap", Gap(128), 0},
        {"the widest gap", Gap(widest), Bit(SpecialMove::LateJump)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelCheck check = Check(c.level);
        ASSERT_TRUE(check.Winnable()) << DescribeCheck(check);
        // needs must be present for a winnable level; it is absent only when there is no route.
        ASSERT_TRUE(check.needs);
        // Compared as names, so a failure prints readable move lists instead of bit masks.
        EXPECT_EQ(SpecialMoveNames(*check.needs), SpecialMoveNames(c.needs));
    }
}

// Ground, a gap of two cells over water, a landing two cells wide, and
// (with spikes) spikes right behind the landing, then ground to the exit.
Level Landing(bool spikes) {
    // Row 5 is open at columns 4 and 5 over water on row 6; the landing is columns 6 and 7. With
    // spikes, they sit at columns 8 and 9 of row 4 and the exit is at column 14; without them the
    // exit is at 13.
    return Level{{"................", "................", "................", "................",
                  spikes ? "........^^....E." : ".............E..", "####..##########", "####~~##########"},
                 {},
                 {},
                 {},
                 [](Settings& s) { s.NoCollisionTiles.push_back("spikes"); }};
}

TEST(LevelCheck, DifficultyOrdersTheObviousCases) {
    const int widest = Limit(64, 320, [](int width) { return SomeRunUpWins(Gap(width)); });
    const auto score = [](const Level& level) {
        const LevelCheck check = Check(level);
        EXPECT_TRUE(check.difficulty) << DescribeCheck(check);
        // -1 stands for a missing difficulty, which the EXPECT above has already reported.
        return check.difficulty ? check.difficulty->score : -1;
    };
    const int flat = score(Flat);
    const int twoCells = score(Gap(128));
    const int nearWidest = score(Gap(widest - 1));
    const int bare = score(Landing(false));
    const int spiked = score(Landing(true));
    std::printf("difficulty: flat %d, two cells %d, widest-1 %d, landing %d, with spikes %d\n", flat, twoCells,
                nearWidest, bare, spiked);
    // Apart from the flat walk at 0, only the order is checked, so new scoring weights pass as
    // long as the obvious cases keep their order.
    EXPECT_EQ(flat, 0);
    EXPECT_LT(flat, twoCells);
    EXPECT_LT(twoCells, nearWidest);
    EXPECT_LT(bare, spiked);
    // The hardest move of the near-widest gap is its jump, at the edge.
    const LevelCheck gap = Check(Gap(widest - 1));
    ASSERT_TRUE(gap.difficulty);
    EXPECT_EQ(gap.difficulty->hardest.cell.second, 4);
    EXPECT_GE(gap.difficulty->hardest.cell.first, 3);
    EXPECT_LE(gap.difficulty->hardest.cell.first, 4);
    // room must stay below 0.5 for the jump at the gap's edge.
    EXPECT_LT(gap.difficulty->hardest.room, 0.5);
}

TEST(LevelCheck, FindsEachDeadEndOnce) {
    struct Case {
        const char* what;
        Level level;
        size_t deadEnds;
    };
    // The pit is columns 4 and 5 open through rows 5 to 7 over a solid row 8: a player who falls
    // in cannot climb out, which is one dead end for the whole pit. A pit that opens onto water or
    // out of the level counts as none, because the fall restarts the level.
    const Case cases[] = {
        {"a flat walk", Flat, 0},
        {"a gap over water: a fall in only starts the level over", Gap(128), 0},
        {"a pit three cells deep",
         Items({"..............", "..............", "..............", "..............", "............E.",
                "####..########", "####..########", "####..########", "##############"}),
         1},
        {"a corner boxed in under the floor, entered by a hole",
         Items({"..............", "..............", "..............", "..............", "............E.",
                "######.#######", "###....#######", "###....#######", "##############"}),
         1},
        {"a flag over a pool",
         Items({"..............", "..............", "..............", "..............", ".....F......E.",
                "####~~~#######", "##############"}),
         1},
        {"a hole with nothing under it: below the level he dies, and starts over",
         Items({"..............", "..............", "..............", "..............", "............E.",
                "####..########"}),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelCheck check = Check(c.level);
        ASSERT_TRUE(check.Winnable()) << DescribeCheck(check);
        // One dead end per region, not per cell: the two-column pit must count once.
        EXPECT_EQ(check.reach.deadEnds.size(), c.deadEnds) << DescribeCheck(check);
    }
}

// The flag sits on a low ceiling, in a pocket behind a wall; only a player
// ducking under the ceiling reaches into its cell, and only by dying
// afterwards (in the pool at the left) does he come back standing on the
// ceiling, from where the exit is a walk.
Level FlagBehindAWall() {
    // A copy of the solid sprite, flipped vertically and renamed "slab", so that 'c' cells can
    // name it.
    auto slab = std::make_shared<Sprite>(*SolidSprite("slab", 64, 64, 46)->FlipV());
    slab->Name = "slab";
    // 'c' places the slab on row 4 at columns 4 and 5, and 'f' places floor_6 on row 5 at columns
    // 1 to 5; column 0 of row 5 is the pool the route dies in.
    return Level{{"....####........", "....####........", "....#...........", "....#F..........",
                  "....cc......E...", "~fffff##########", "################"},
                 {},
                 {{'c', "slab"}, {'f', "floor_6"}},
                 {slab, SolidSprite("floor_6", 64, 64, 6)},
                 PassThrough};
}

// A plain long level of tiny tiles: ground with two-cell gaps over water
// and one-cell steps up and down.
Level LongPlain(int columns) {
    std::vector<std::string> rows(7, std::string(static_cast<size_t>(columns), '.'));
    for (int x = 0; x < columns; ++x) {
        const auto at = static_cast<size_t>(x);
        // Every 16 columns repeat one pattern: water at columns 7 and 8 of row 5, and a block on
        // row 4 at columns 11 to 13 that is a one-cell step up, then down. For 480 columns that is
        // 30 repeats.
        const int part = x % 16;
        rows[6][at] = '#';
        rows[5][at] = part == 7 || part == 8 ? '~' : '#';
        if (part >= 11 && part <= 13) rows[4][at] = '#';
    }
    // The exit sits on row 3 above a block on row 4 in the same column, so the last move is a step
    // up.
    rows[3][static_cast<size_t>(columns - 2)] = 'E';
    rows[4][static_cast<size_t>(columns - 2)] = '#';
    return Level{rows};
}

TEST(LevelCheck, SolvesWhatTheSolverOnceCouldNot) {
    struct Case {
        const char* what;
        Level level;
    };
    const Case cases[] = {
        {"a route through a death after a flag", FlagBehindAWall()},
        {"a plain level of 480 columns", LongPlain(480)},
        {"a corridor with three frogs",
         Level{{"####################", "....................", "..................E.", "####################"},
               {{6, 2}, {10, 2}, {14, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SolveResult result = Solve(c.level.Make());
        ASSERT_EQ(result.outcome, SolveResult::Outcome::Winnable) << DescribeSolve(result);
        // The replay must be won at exactly the route's last input, so the route is both winning
        // and no longer than needed.
        EXPECT_EQ(RunReplay(c.level.Make(), result.route).wonAtStep,
                  static_cast<std::int64_t>(result.route.Inputs.size()));
        // The node count is printed so a change in search effort shows up in the test output.
        std::printf("%s: %s (%lld nodes)\n", c.what, SolveHeadline(result).c_str(),
                    static_cast<long long>(result.nodes));
    }
}

TEST(LevelCheck, PrintsItsLinesInOrderAndTheSameAsJson) {
    // The shut coin box gives exactly one problem: its coin.
    const LevelCheck check = Check(Box('o', false));
    const std::string text = DescribeCheck(check);
    // The whole text must match, so the order of the lines is checked as well as their content.
    const std::regex lines(
        "check: winnable in [0-9]+ steps\n"
        "check: reachable cells [0-9]+\n"
        "check: unreachable coin at \\(5, 3\\)\n"
        "check: needs no special move\n"
        "check: difficulty [0-9]+; hardest move at \\(-?[0-9]+, -?[0-9]+\\)\n"
        "check: 1 problem\n");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
    const auto json = nlohmann::json::parse(CheckJson(check));
    EXPECT_EQ(json["winnable"], true);
    // The JSON must agree with the report fields, not just with the text.
    EXPECT_EQ(json["steps"], check.solve.route.Inputs.size());
    EXPECT_EQ(json["reachableCells"], check.reach.cells.size());
    EXPECT_EQ(json["unreachable"], nlohmann::json::parse(R"([{"kind":"coin","x":5,"y":3}])"));
    EXPECT_EQ(json["needs"], nlohmann::json::array());
    EXPECT_EQ(json["difficulty"], check.difficulty->score);
    EXPECT_EQ(json["deadEnds"], nlohmann::json::array());
    EXPECT_EQ(json["problems"], 1);

    // A second run on the same level must give identical text and JSON.
    const LevelCheck again = Check(Box('o', false));
    EXPECT_EQ(DescribeCheck(again), text);
    EXPECT_EQ(CheckJson(again), CheckJson(check));
}

TEST(LevelCheck, ALevelWithoutAnExitIsOneProblem) {
    // A level without an exit: the floor is row 3 and the player stands in row 2, which is ten
    // cells wide; the coin at (2, 2) is passed through.
    const LevelCheck check = Check(Items({"..........", "..........", "..o.......", "##########"}));
    EXPECT_FALSE(check.Winnable());
    EXPECT_FALSE(check.needs);
    EXPECT_FALSE(check.difficulty);
    // With no route there are no needs and no difficulty, and no dead ends are reported.
    EXPECT_TRUE(check.reach.deadEnds.empty());
    // Not being winnable counts as one problem.
    EXPECT_EQ(check.Problems(), 1);
    EXPECT_EQ(DescribeCheck(check),
              "check: no route found; furthest point (100, 100)\ncheck: reachable cells 10\ncheck: 1 problem\n");
}

TEST(LevelCheck, TheAnswerIsTheSameOnOneCoreOrTwo) {
    struct Case {
        const char* what;
        Level level;
    };
    const Case cases[] = {
        {"a coin sealed in a box", Box('o', false)},
        {"a route through a death after a flag", FlagBehindAWall()},
        {"a pit three cells deep", Items({"..............", "..............", "..............", "..............",
                                          "............E.", "####..########", "####..########", "##############"})},
        {"a corridor with three frogs",
         Level{{"####################", "....................", "..................E.", "####################"},
               {{6, 2}, {10, 2}, {14, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckOptions one;
        one.threads = 1;
        CheckOptions two;
        two.threads = 2;
        const LevelCheck alone = CheckLevel(c.level.Make(), one);
        const LevelCheck beside = CheckLevel(c.level.Make(), two);
        EXPECT_EQ(DescribeCheck(beside), DescribeCheck(alone));
        EXPECT_EQ(CheckJson(beside), CheckJson(alone));
        // The touched sets must match too, not only the printed report.
        EXPECT_EQ(beside.reach.touched, alone.reach.touched);
    }
}

TEST(LevelCheck, AStopFromOutsideGivesUp) {
    std::stop_source stop;
    // The stop is requested before either call, so with either thread count the check must give
    // up.
    stop.request_stop();
    for (const int threads : {1, 2}) {
        CheckOptions options;
        options.stop = stop.get_token();
        options.threads = threads;
        const LevelCheck check = CheckLevel(Flat.Make(), options);
        EXPECT_TRUE(check.gaveUp) << threads;
    }
    BackgroundCheck background;
    // Default options carry no stop request, so this run finishes normally.
    background.Start(Flat.Make(), {});
    std::optional<LevelCheck> result;
    while (!(result = background.Take())) std::this_thread::yield();
    EXPECT_TRUE(result->Winnable());
    EXPECT_EQ(result->Problems(), 0);
}

}  // namespace
}  // namespace cloudhop
