#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "world/level/level_index.hpp"
#include "world/search/replay.hpp"
#include "world/level/tile.hpp"
#include "support/route_search.hpp"

// The levels shipped in data/levels: listed by the index, in the game's
// limits, and each won by its kept route.
namespace cloudhop {
namespace {

using namespace testing_support;

const std::string Data = std::string(CLOUDHOP_SOURCE_DIR) + "/data";

std::vector<LevelInfo> Shipped() {
    std::vector<std::string> warnings;
    auto levels = ListLevels(Data, [&](const std::string& line) { warnings.push_back(line); });
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return levels;
}

LoadedLevel Load(const LevelInfo& info) {
    auto level = LoadLevel(info.levelFile, info.entitiesFile, Data + "/settings.json");
    EXPECT_TRUE(level) << level.error().Message();
    return level ? std::move(*level) : LoadedLevel{};
}

std::string RouteFile(const LevelInfo& info) {
    return Data + "/routes/" + (info.folder.empty() ? std::string("level") : info.folder) + ".replay";
}

// The level line of a route on a shipped level, as the game names it.
ReplayLevel LevelLine(const LevelInfo& info) {
    // Named as in the data folder the game ships, not the source tree's path.
    const auto [level, entities] = LevelFilesOfFolder(info.folder);
    auto named = ReplayLevelOf(level, Data + "/" + level, Data + "/" + entities, Data + "/settings.json");
    EXPECT_TRUE(named) << named.error().Message();
    return named ? *named : ReplayLevel{};
}

TEST(DesignedLevels, FourLevelsInTheirOrderWithinTheGamesLimits) {
    const auto levels = Shipped();
    ASSERT_EQ(levels.size(), 4u);
    for (const LevelInfo& info : levels) {
        SCOPED_TRACE(info.title);
        EXPECT_TRUE(info.error.empty()) << info.error;
        const LoadedLevel level = Load(info);
        ASSERT_TRUE(level.tiles);
        const auto [left, right] = level.tiles->WorldBounds();
        const float columns = (right - left) / TileSize;
        EXPECT_GE(columns, 100);
        EXPECT_LE(columns, 250);
    }
}

// Every further level is won by the route kept for it.
TEST(DesignedLevels, KeptRoutesWin) {
    for (const LevelInfo& info : Shipped()) {
        if (info.folder.empty()) continue;  // the first level's route is the shipped level's test
        SCOPED_TRACE(info.folder);
        auto route = LoadReplay(RouteFile(info));
        ASSERT_TRUE(route) << route.error().Message();
        const LoadedLevel level = Load(info);
        auto world = level.NewWorld();
        ASSERT_TRUE(world) << world.error().Message();
        const ReplayOutcome outcome = RunReplay(std::move(*world), *route);
        EXPECT_GT(outcome.wonAtStep, 0);
        std::printf("%s: won at step %lld\n", info.folder.c_str(), static_cast<long long>(outcome.wonAtStep));
    }
}

// Every kept route names the level it wins and the fingerprint of that
// level's files as shipped, so `game --replay` plays it on the right level
// and refuses it once the level changes without a new route.
TEST(DesignedLevels, KeptRoutesNameTheirLevel) {
    for (const LevelInfo& info : Shipped()) {
        SCOPED_TRACE(info.key);
        auto route = LoadReplay(RouteFile(info));
        ASSERT_TRUE(route) << route.error().Message();
        ASSERT_TRUE(route->Level) << "no level line";
        EXPECT_EQ(*route->Level, LevelLine(info));
    }
}

// With CLOUDHOP_FIND_ROUTES set (to 1, or to a folder, "level" for the
// first), searches each level for a route without deaths and keeps it in
// data/routes/<folder>.replay.
TEST(DesignedLevels, FindRoutes) {
    if (std::getenv("CLOUDHOP_FIND_ROUTES") == nullptr) GTEST_SKIP() << "set CLOUDHOP_FIND_ROUTES to search";
    const char* only = std::getenv("CLOUDHOP_FIND_ROUTES");
    for (const LevelInfo& info : Shipped()) {
        const std::string name = info.folder.empty() ? "level" : info.folder;
        if (*only != '\0' && std::string(only) != "1" && name != only) continue;
        SCOPED_TRACE(info.folder);
        const LoadedLevel level = Load(info);
        auto world = level.NewWorld();
        ASSERT_TRUE(world);
        const RouteSearchResult found = FindRoute(*world);
        std::printf("%s: %s after %zu choices; closest %.0f px at (%.0f, %.0f); won at step %lld\n",
                    info.folder.c_str(), found.won ? "won" : "not won", found.expanded, found.bestDistance,
                    found.bestX, found.bestY, static_cast<long long>(found.wonAtStep));
        ASSERT_TRUE(found.won);
        Replay route = found.route;
        route.Level = LevelLine(info);
        ASSERT_TRUE(SaveReplay(RouteFile(info), route));
    }
}

}  // namespace
}  // namespace cloudhop
