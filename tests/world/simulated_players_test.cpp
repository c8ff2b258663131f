/*
 * Runs the simulated player profiles over tiny levels with known trouble spots and checks who
 * clears them and where they die. Play builds a world from a Level and has the solver find a
 * winning route. It then hands that route to SimulatePlayers, whose result holds clears and deaths
 * per profile plus a death map of cells with counts. Later tests check that results repeat and
 * that an unwinnable level clears nobody. Others check that a step budget cuts runs short and that
 * an unseen frog changes no input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tiny_level.hpp"
#include "world/base/commons.hpp"
#include "world/search/level_check.hpp"
#include "world/search/simulated_players.hpp"
#include "world/search/solver.hpp"

// Simulated players on small levels whose troubles are known: who clears
// them, and where they die.
namespace cloudhop {
namespace {

using namespace testing_support;

// This is the number of runs per profile unless a test passes fewer; on the flat level every
// profile must clear all of them.
constexpr int Runs = 40;

struct Played {
    PlayersResult result;
    Replay route;
};

// The route comes from the solver, so a level it cannot win is flagged here before any player
// runs.
Played Play(const Level& level, int runs = Runs) {
    const World start = level.Make();
    const SolveResult solved = Solve(start);
    EXPECT_EQ(solved.outcome, SolveResult::Outcome::Winnable);
    PlayersOptions options;
    options.runs = runs;
    return {SimulatePlayers(start, solved.route, options), solved.route};
}

int Clear(const PlayersResult& r, int profile) { return r.profiles[static_cast<size_t>(profile)].cleared; }
int Deaths(const PlayersResult& r, int profile) { return r.profiles[static_cast<size_t>(profile)].deaths; }
constexpr int Novice = 0;
constexpr int Expert = 2;

// The share of novices' deaths in the given columns.
double ShareIn(const PlayersResult& r, std::int64_t fromX, std::int64_t toX) {
    int in = 0;
    // cell.first is the column, and both ends of the range count. With 10 novice deaths, 9 of them
    // in columns 4 to 7 give 0.9.
    for (const DeathCount& d : r.deathMap) {
        if (d.cell.first >= fromX && d.cell.first <= toX) in += d.count;
    }
    // No deaths gives 0 rather than a division by zero, which fails any share test above 0.
    return r.NoviceDeaths() == 0 ? 0 : static_cast<double>(in) / r.NoviceDeaths();
}

// Open air with the exit in column 12 of row 4, over a solid floor in row 5.
const Level Flat{
    {"..............", "..............", "..............", "..............", "............E.", "##############"}};

TEST(SimulatedPlayers, EveryoneWalksAFlatLevel) {
    const Played flat = Play(Flat);
    for (int p = 0; p < ProfileCount; ++p) {
        EXPECT_EQ(Clear(flat.result, p), Runs) << PlayerProfiles()[static_cast<size_t>(p)].name;
        EXPECT_EQ(Deaths(flat.result, p), 0) << PlayerProfiles()[static_cast<size_t>(p)].name;
    }
    EXPECT_TRUE(flat.result.deathMap.empty());
}

// Limit finds the widest gap a plain run-up and jump still crosses. Four pixels narrower, it stays
// winnable, and experts must still clear it more often than novices.
TEST(SimulatedPlayers, TheWidestGapCostsNovicesMoreThanExperts) {
    const int widest = Limit(64, 320, [](int width) { return SomeRunUpWins(Gap(width)); });
    const Played gap = Play(Gap(widest - 4));
    EXPECT_GT(Clear(gap.result, Expert), Clear(gap.result, Novice));
    EXPECT_GT(Deaths(gap.result, Novice), Deaths(gap.result, Expert));
    EXPECT_GT(gap.result.NoviceDeaths(), 0);
    // They fall into the gap, columns 4 to 7.
    EXPECT_GT(ShareIn(gap.result, 4, 7), 0.9);
}

TEST(SimulatedPlayers, DeathsShowWhereTheTroubleIs) {
    struct Case {
        const char* what;
        Level level;
        std::int64_t fromX, toX;  // where most novices die
        double share;
    };
    const Case cases[] = {
        {"a one-cell ledge between spikes",
         Level{{"................", "................", "................", "................", "..........E.....",
                "#####...#...####", "#####^^^#^^^####"}},
         5, 11, 0.8},
        {"a ladder out of a pit where frogs hop",
         Level{{"......................", "......................", "......................",
                "..............H.....E.", "####..........H#######", "####..........H#######",
                "####..........H#######", "######################"},
               {{11, 6}, {13, 6}}},
         4, 14, 0.8},
        {"a frog walking to a ladder's top",
         Level{{"....................", "....................", "....................", ".........H........E.",
                ".........H##########", ".........H..........", ".........H..........", "####################"},
               {{11, 3}, {15, 3}}},
         8, 12, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Played played = Play(c.level);
        EXPECT_GT(played.result.NoviceDeaths(), 0);
        EXPECT_GT(ShareIn(played.result, c.fromX, c.toX), c.share);
    }
}

TEST(SimulatedPlayers, AFrogOnTheOnlyLandingCostsMoreThanOneBesideIt) {
    // A gap onto a three-cell island, then on to the exit.
    const std::vector<std::string> rows{"....................", "....................", "....................",
                                        "....................", "..................E.", "#####..###..########",
                                        "#####~~###~~########"};
    // Row 5 has ground to column 4, a two-cell gap, an island in columns 7 to 9, another gap, then
    // ground, with water under both gaps. The first frog stands mid-island, the second on the far
    // ground.
    const Played onLanding = Play(Level{rows, {{8, 4}}});
    const Played beside = Play(Level{rows, {{15, 4}}});
    EXPECT_GT(Deaths(onLanding.result, Novice), Deaths(beside.result, Novice));
}

TEST(SimulatedPlayers, SameSeedSameAnswerAndUnwinnableLevelsClearNobody) {
    const Level gap = Gap(192);
    // Same level, run count and default options, so equal counts show the runs are repeatable.
    const Played once = Play(gap, 10);
    const Played again = Play(gap, 10);
    for (int p = 0; p < ProfileCount; ++p) {
        EXPECT_EQ(Clear(once.result, p), Clear(again.result, p));
        EXPECT_EQ(Deaths(once.result, p), Deaths(again.result, p));
    }
    ASSERT_EQ(once.result.deathMap.size(), again.result.deathMap.size());

    // A wall in column 4, from row 1 down to the floor, cuts the start off from the exit, so the
    // solver finds no route.
    const Level walled{{"..........", "....#.....", "....#.....", "....#.....", "....#...E.", "##########"}};
    CheckOptions options;
    options.players = 5;
    const LevelCheck check = CheckLevel(walled.Make(), options);
    ASSERT_FALSE(check.Winnable());
    ASSERT_TRUE(check.players);
    for (const ProfileOutcome& p : check.players->profiles) EXPECT_EQ(p.ClearPercent(), 0);
    EXPECT_NE(DescribeCheck(check).find("check: players: novice 0%, average 0%, expert 0% clear within 10 tries\n"),
              std::string::npos)
        << DescribeCheck(check);
}

TEST(SimulatedPlayers, AHugeCrowdedLevelStopsAtTheBudgetAndSaysSo) {
    std::vector<std::string> rows(5, std::string(300, '.'));
    rows[4][297] = 'E';
    rows.push_back(std::string(300, '#'));
    Level crowded{rows};
    // There are 200 frogs on the walking row, columns 60 to 259, of a 300-column level.
    for (std::int64_t x = 60; x < 260; ++x) crowded.frogs.emplace_back(x, 4);
    const World start = crowded.Make();
    // The way as a player would walk it, not searched: the level is too
    // crowded for the solver too.
    Replay walk;
    // The route is 20 steps of holding right for each of the 300 columns.
    walk.Inputs.assign(300 * 20, PlayerInput{R});
    PlayersOptions options;
    options.runs = 3;
    // With 3 runs and a budget of 20000 steps, at least one run must stop at the budget.
    // DescribeCheck reports this even when players is the only part set.
    options.stepBudget = 20000;
    const PlayersResult result = SimulatePlayers(start, walk, options);
    EXPECT_GT(result.CutShort(), 0);
    LevelCheck check;
    check.players = result;
    EXPECT_NE(DescribeCheck(check).find("players' runs stopped at their budget of steps"), std::string::npos)
        << DescribeCheck(check);
}

TEST(SimulatedPlayers, AFoeOffScreenChangesNothingUntilItIsSeen) {
    // A long walk with a frog far ahead: the same keys, step for step, as
    // without it, until it comes onto the screen.
    std::string ground(60, '#');
    std::vector<std::string> rows(5, std::string(60, '.'));
    rows[4][57] = 'E';
    rows.push_back(ground);
    const Level without{rows};
    const Level with{rows, {{45, 4}}};
    const World start = without.Make();
    const SolveResult solved = Solve(start);
    ASSERT_EQ(solved.outcome, SolveResult::Outcome::Winnable);
    const PlayerProfile& novice = PlayerProfiles()[0];
    // Both runs get the same frog-free route, the novice profile and the same last argument 7.
    const SimulatedRun a = PlaySimulated(without.Make(), solved.route, novice, 7);
    const SimulatedRun b = PlaySimulated(with.Make(), solved.route, novice, 7);
    // The step at which the frog first shows on the screen in `with`.
    World world = with.Make();
    // Replays b's inputs in a fresh copy of the frog level until the frog's x is left of CameraX
    // plus LogicalWidth; seen counts the steps before that.
    size_t seen = 0;
    for (; seen < b.inputs.size(); ++seen) {
        const auto& frogs = world.frogs();
        if (!frogs.empty() && frogs[0].Body.X < world.CameraX() + LogicalWidth) break;
        world.Step(b.inputs[seen]);
    }
    // More than 30 hidden steps keeps the compared prefix from being trivial, and a must have at
    // least that many inputs.
    ASSERT_GT(seen, 30u);
    ASSERT_LE(seen, a.inputs.size());
    EXPECT_TRUE(std::equal(a.inputs.begin(), a.inputs.begin() + static_cast<std::ptrdiff_t>(seen), b.inputs.begin()));
}

}  // namespace
}  // namespace cloudhop
