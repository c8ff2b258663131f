#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "world/search/level_check.hpp"
#include "support/tiny_level.hpp"

// The check on a level far beyond the shipped ones: it must end within its
// budgets and say so when one ran out, never run on unbounded.
namespace cloudhop {
namespace {

using namespace testing_support;

TEST(LargeLevelCheck, ThreeHundredColumnsOfTwoHundredFrogsEndWithinTheBudget) {
    constexpr int Columns = 300;
    std::vector<std::string> rows(5, std::string(Columns, '.'));
    rows[4][Columns - 2] = 'E';
    rows.push_back(std::string(Columns, '#'));
    Level level{rows};
    for (int i = 0; i < 200; ++i) level.frogs.emplace_back(6 + i * (Columns - 10) / 200, 4);

    // Small budgets, so that they run out: with the level's own the check
    // takes two minutes of processor time (winnable, no problem; see
    // docs/measurements.md).
    CheckOptions options;
    options.nodeBudget = 50'000;
    options.stateBudget = 20'000;
    const auto started = std::chrono::steady_clock::now();
    const LevelCheck check = CheckLevel(level.Make(), options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string said = DescribeCheck(check);
    std::printf("%s(%.1f s)\n", said.c_str(), seconds);

    EXPECT_FALSE(check.gaveUp);
    if (check.solve.outcome == SolveResult::Outcome::NoRoute && !check.solve.exhausted) {
        EXPECT_NE(said.find("budget"), std::string::npos) << said;
    }
    if (!check.reach.exhausted) {
        EXPECT_NE(said.find("stopped at its budget"), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace cloudhop
