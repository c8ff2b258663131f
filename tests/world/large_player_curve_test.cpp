/*
 * Loads every shipped level from the source tree's data folder, solves it, and has 200 simulated
 * runs per profile play it along the solver's route. PlayShipped gathers one Rates per level in
 * list order. The test then requires a novice clear rate of at least 90% on the first level and a
 * strictly falling rate after it, at least 95% from the profile at index 2 on every level, and no
 * run cut short.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/level/level_index.hpp"
#include "world/search/replay.hpp"
#include "world/search/simulated_players.hpp"
#include "world/search/solver.hpp"

// The shipped levels as simulated people play them: the first is cleared by
// nearly every novice, each next one by fewer, every one by the experts.
namespace cloudhop {
namespace {

const std::string Data = std::string(CLOUDHOP_SOURCE_DIR) + "/data";

struct Rates {
    std::string title;
    PlayersResult players;
};

std::vector<Rates> PlayShipped() {
    std::vector<Rates> rates;
    // Warnings from listing are dropped; a level that fails to load or to make a world is reported
    // and skipped, so the size check of four catches it.
    for (const LevelInfo& info : ListLevels(Data, [](const std::string&) {})) {
        auto level = LoadLevel(info.levelFile, info.entitiesFile, Data + "/settings.json");
        EXPECT_TRUE(level) << level.error().Message();
        if (!level) continue;
        auto world = level->NewWorld();
        EXPECT_TRUE(world) << world.error().Message();
        if (!world) continue;
        const SolveResult solved = Solve(*world);
        PlayersOptions options;
        options.runs = 200;
        // Each level's simulated players follow the route the solver found for that level.
        rates.push_back({info.title, SimulatePlayers(*world, solved.route, options)});
    }
    return rates;
}

TEST(PlayerCurve, NovicesClearTheFirstLevelAndFewerEachNextOneExpertsAll) {
    const std::vector<Rates> rates = PlayShipped();
    ASSERT_EQ(rates.size(), 4u);
    for (size_t i = 0; i < rates.size(); ++i) {
        const Rates& r = rates[i];
        SCOPED_TRACE(r.title);
        std::printf("%s: %s\n", r.title.c_str(), DescribeClearRates(r.players).c_str());
        const int novice = r.players.profiles[0].ClearPercent();
        if (i == 0) {
            EXPECT_GE(novice, 90);
        } else {
            // Strictly lower than the level before, so two levels with equal novice rates fail.
            EXPECT_LT(novice, rates[i - 1].players.profiles[0].ClearPercent());
        }
        EXPECT_GE(r.players.profiles[2].ClearPercent(), 95);
        EXPECT_EQ(r.players.CutShort(), 0);
    }
}

}  // namespace
}  // namespace cloudhop
