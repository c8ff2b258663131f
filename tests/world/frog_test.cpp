/*
 * Puts one frog on a tiny map built from text rows and steps it one Update at a time, then reads
 * its body box and state to check its hops, turns, falls and stomps. SetUp installs the tiny
 * settings and the physics sheet. Spawn then builds the map and places a frog, and Run steps that
 * frog forward. Rows are 64 px high, so a frog 40 px tall standing on row 2 has Y = 128 - 40 = 88,
 * the value most tests start from.
 */
#include <gtest/gtest.h>

#include <optional>

#include "world/play/enemies/frog.hpp"
#include "support/tiny_world.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;
using enemies::Frog;

class FrogTest : public testing::Test {
protected:
    void SetUp() override {
        // The global settings and the map's settings both come from TinySettings, so the frog and
        // the map work from the same values; the map also needs the physics sheet before Build
        // fills it.
        SetSettings(std::make_shared<Settings>(TinySettings()));
        map.SetSettings(TinySettings());
        map.SetPhysicsSheet(TinyTileSheet());
    }

    // Builds the map before the frog exists, so the frog's first Update already sees its ground;
    // the frog lives in the fixture's optional so that Run can step it later.
    Frog& Spawn(const std::vector<std::string>& rows, float x, float y, bool facingRight) {
        Build(map, rows);
        auto made = enemies::NewFrog(art, "frog_idle", x, y);
        EXPECT_TRUE(made);
        frog = std::move(*made);
        frog->SetFacingRight(facingRight);
        return *frog;
    }

    void Run(int steps) {
        // Run dereferences the optional, so Spawn must come first.
        for (int i = 0; i < steps; ++i) frog->Update(map);
    }

    // Load is never called on this map; Build fills it from the rows.
    TileMap map{"unused-level.json"};
    enemies::EnemyArtCache art{TinyEnemySheet()};
    std::optional<Frog> frog;
    // Collects what Stomp reports, for the test to query with Has.
    WorldEvents events;
};

// The first hop comes two seconds (120 steps) after the frog appears, the
// next two seconds after it lands again.
TEST_F(FrogTest, FallsFromItsCellThenHopsEveryTwoSecondsOnTheGround) {
    Frog& f = Spawn({"..........", "..........", "##########"}, 256, 0, false);
    int firstHop = 0;
    for (int step = 1; step <= 200 && firstHop == 0; ++step) {
        f.Update(map);
        // The first step whose state is jumping gives the wait; the test expects exactly HopSteps.
        if (f.State() == enemies::frogJumping) firstHop = step;
    }
    EXPECT_EQ(firstHop, Frog::HopSteps);
    float highest = f.Body.Y;
    int landed = 0;
    for (int step = 1; step <= 200 && landed == 0; ++step) {
        f.Update(map);
        // Y grows downward, so the smallest Y seen is the top of the hop.
        highest = std::min(highest, f.Body.Y);
        if (f.State() == enemies::frogWalking) landed = step;
    }
    ASSERT_GT(landed, 0);
    EXPECT_FLOAT_EQ(f.Body.Y, 128 - 40);
    // Worked number: the frog starts at Y 88, and 480 * 480 / 2400 = 96 px of rise. The 5 px
    // tolerance absorbs the rounding of whole steps.
    EXPECT_NEAR(88 - highest, 96, 5) << "a hop rises 480^2 / 2400 px";
    int secondHop = 0;
    for (int step = 1; step <= 200 && secondHop == 0; ++step) {
        f.Update(map);
        if (f.State() == enemies::frogJumping) secondHop = step;
    }
    // The step that sees it landed restarts the wait and counts as its first.
    EXPECT_EQ(secondHop, Frog::HopSteps - 1);
}

TEST_F(FrogTest, TurnsAtWaterAheadHoweverDeepButNotBehind) {
    // Water two rows below the walking surface, in the column ahead.
    Frog& f = Spawn({"..........", "..........", ".#########", "..........", "~........."}, 200, 88,
                    false);
    Run(110);
    EXPECT_TRUE(f.FacingRight()) << "turned at the water column";
    // X of at least 64 means it never went over column 0, which has no floor; an unchanged Y shows
    // it never fell.
    EXPECT_GE(f.Body.X, 64);
    EXPECT_FLOAT_EQ(f.Body.Y, 88);
}

TEST_F(FrogTest, WaterBehindDoesNotTurnIt) {
    Frog& f = Spawn({"..........", "..........", "~.########"}, 200, 88, true);
    Run(20);
    EXPECT_TRUE(f.FacingRight());
    EXPECT_GT(f.Body.X, 200);
}

TEST_F(FrogTest, TurnsAtWallsAndClimbsSmallSteps) {
    Frog& walled = Spawn({"......#...", "......#...", "##########"}, 200, 88, true);
    Run(110);
    EXPECT_FALSE(walled.FacingRight());
    // The wall fills column 6, which starts at 6 * 64 = 384, so a right edge left of 384 shows it
    // turned before entering.
    EXPECT_LT(walled.Body.X + walled.Body.W, 384);

    // A new map carries none of the fixture's settings, so SetUp runs again before the second
    // Spawn.
    map = TileMap("unused-level.json");
    SetUp();
    Frog& stepped = Spawn({"..........", "......s...", "##########"}, 200, 88, true);
    Run(200);
    EXPECT_TRUE(stepped.FacingRight());
    // Past 6 * 64 means it went over the 's' cell in column 6 instead of turning.
    EXPECT_GT(stepped.Body.X, 6 * 64);
}

TEST_F(FrogTest, WorldEdgesPutItBackFacingInward) {
    Frog& f = Spawn({"..........", "..........", "##########"}, 4, 88, false);
    Run(10);
    EXPECT_GE(f.Body.X, 0);
    EXPECT_TRUE(f.FacingRight());
}

TEST_F(FrogTest, StompPopsUpFallsThroughAndDiesBelowTheWorld) {
    Frog& f = Spawn({"..........", "..........", "##########"}, 256, 88, false);
    Run(5);
    f.Stomp(events);
    EXPECT_EQ(f.State(), enemies::frogStomped);
    EXPECT_FLOAT_EQ(f.Body.VY, -200);
    f.Stomp(events);
    EXPECT_FLOAT_EQ(f.Body.VY, -200) << "a second stomp changes nothing";
    EXPECT_TRUE(events.Has(WorldEvent::Stomped));
    Run(1);
    EXPECT_LT(f.Body.Y, 88);
    while (f.Body.Y <= 192) Run(1);
    EXPECT_FALSE(f.Dead) << "through the floor but not yet below the world";
    while (!f.Dead && f.Body.Y < 1000) Run(1);
    EXPECT_TRUE(f.Dead);
    // Dead is only set once the frog is more than its 40 px height below the world's bottom.
    EXPECT_GT(f.Body.Y, 192 + 40);
}

TEST_F(FrogTest, FrogsOfOneKindShareTheirPictures) {
    auto a = enemies::NewFrog(art, "frog_idle", 0, 0);
    auto b = enemies::NewFrog(art, "frog_idle", 64, 0);
    ASSERT_TRUE(a && b);
    // Two lookups giving the same pointer show the cache keeps one picture per name for every frog
    // made from it.
    EXPECT_EQ(art.Art("frog_idle").value().get(), art.Art("frog_idle").value().get());
    auto missing = enemies::NewFrog(art, "frog_missing", 0, 0);
    ASSERT_FALSE(missing);
    // The error text nests the cache's message inside the frog's own prefix.
    EXPECT_EQ(missing.error().Message(), "frog: sprite \"frog_missing\": sprite \"frog_missing\" not found");
}

}  // namespace
}  // namespace cloudhop
