/*
 * Checks the soft-lock search's random source, its test of whether any input can still move the
 * player, and the search itself on a walled room and on the shipped level. The fixture builds a
 * tiny world from text rows with no entities and puts the player at a chosen pixel.
 * SearchSoftlocks then plays from that world for a given number of steps and seed. It reports any
 * stuck place it finds, with the inputs that reach it and its position.
 */
#include <gtest/gtest.h>

#include <optional>

#include "world/search/softlock_search.hpp"
#include "world/play/world.hpp"
#include "support/data_level.hpp"
#include "support/tiny_world.hpp"

// The soft-lock search: its random numbers, the way-out test and the search
// itself on small worlds and the shipped level.
namespace cloudhop {
namespace {

using namespace testing_support;

// The same seed must give the same search everywhere: the numbers are
// pinned here.
TEST(SearchRandom, GivesTheSameNumbersForASeedOnEveryLibrary) {
    // The first outputs for seed 1 are pinned, so any change in the generator fails here.
    SearchRandom random(1);
    EXPECT_EQ(random.Next(), 0x910a2dec89025cc1ULL);
    EXPECT_EQ(random.Next(), 0xbeeb8da1658eec67ULL);
    SearchRandom masks(7);
    int drawn[16] = {};
    // 16000 draws below 16 should land about 1000 on each value, within 150.
    for (int i = 0; i < 16000; ++i) {
        const std::uint64_t m = masks.Below(16);
        ASSERT_LT(m, 16u);
        ++drawn[m];
    }
    for (const int n : drawn) EXPECT_NEAR(n, 1000, 150);
    SearchRandom one(3);
    // Below(1) has only one possible value.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(one.Below(1), 0u);
}

class SoftlockSearchTest : public testing::Test {
protected:
    void Start(const std::vector<std::string>& rows, float x, float y) {
        map.SetSettings(TinySettings());
        map.SetPhysicsSheet(TinyTileSheet());
        Build(map, rows);
        auto art = LoadPlayerArt(*TinyCharacterSheet());
        ASSERT_TRUE(art);
        // There are no placements, so the room holds only the player.
        auto made = World::New(map, {}, WorldArt{*art}, enemyArt);
        ASSERT_TRUE(made) << made.error().Message();
        world.emplace(std::move(*made));
        world->player().SetStart(x, y);
    }

    TileMap map{"unused-level.json"};
    enemies::EnemyArtCache enemyArt{TinyEnemySheet()};
    std::optional<World> world;
};

const std::vector<std::string> Room = {
    "##########", "#........#", "#........#", "#........#", "#........#", "##########",
};

TEST_F(SoftlockSearchTest, AWayOutIsAnyInputThatMovesThePlayer) {
    Start(Room, 200, 200);
    // Thirty empty steps let him fall onto the floor first.
    for (int i = 0; i < 30; ++i) world->Step({});
    ASSERT_TRUE(world->player().Body.OnGround);
    EXPECT_TRUE(HasWayOut(*world)) << "standing on the floor of a room";

    // Inside the wall: no key gets him anywhere.
    world->player().SetStart(10, 200);
    EXPECT_FALSE(HasWayOut(*world));
    WorldEvents events;
    world->player().Kill(events);
    EXPECT_TRUE(HasWayOut(*world)) << "the dead fall and come back by themselves";
}

TEST_F(SoftlockSearchTest, FindsNoneInARoomAndTheSameForTheSameSeed) {
    Start(Room, 200, 200);
    // Runs 5000 steps with seed 3; stepsPlayed shows the whole budget is used when nothing is
    // found.
    const SoftlockSearchResult first = SearchSoftlocks(*world, {5000, 3});
    EXPECT_FALSE(first.found);
    EXPECT_EQ(first.stepsPlayed, 5000);
    EXPECT_GT(first.places, 100u) << "it got about the room";
    const SoftlockSearchResult again = SearchSoftlocks(*world, {5000, 3});
    EXPECT_EQ(again.places, first.places);
    EXPECT_EQ(again.farthestX, first.farthestX);
}

TEST_F(SoftlockSearchTest, APlayerBoxedInAtTheStartIsFoundAtStepZero) {
    // x = 10 lies inside the room's left wall, so the start itself has no way out and the found
    // run has no inputs.
    Start(Room, 10, 200);
    const SoftlockSearchResult result = SearchSoftlocks(*world, {5000, 1});
    ASSERT_TRUE(result.found);
    EXPECT_TRUE(result.found->inputs.Inputs.empty());
    EXPECT_EQ(result.found->x, 10);
    EXPECT_EQ(result.found->y, 200);
}

// The shipped level, frogs and all, searched as the tests of the command
// line do but with another seed.
TEST(SoftlockSearch, FindsNoneOnTheShippedLevel) {
    auto world = DataLevel().NewWorld();
    ASSERT_TRUE(world) << world.error().Message();
    const SoftlockSearchResult result = SearchSoftlocks(*world, {20000, 11});
    // found is dereferenced only in the failure message, which gtest builds only when found is
    // set.
    EXPECT_FALSE(result.found) << "at (" << result.found->x << ", " << result.found->y << ")";
    EXPECT_GT(result.farthestX, 1000) << "it got past the first water gap";
}

}  // namespace
}  // namespace cloudhop
