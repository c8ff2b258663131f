#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "world/search/replay.hpp"
#include "world/search/softlock_search.hpp"
#include "world/play/world.hpp"
#include "support/data_level.hpp"

// Movement faults once met in play, each played again on the shipped level
// or on a small level made for it.
namespace cloudhop {
namespace {

using namespace testing_support;

constexpr PlayerInput Nothing{};
constexpr PlayerInput Left{PlayerInput::Left};
constexpr PlayerInput Right{PlayerInput::Right};
constexpr PlayerInput Up{PlayerInput::Up};

// The grass tiles' top corners are rounded off: a sole on such a corner,
// its toe out over the edge, stands up to this far below the top.
constexpr float CornerSink = 9;

float Feet(const World& world) { return world.player().Body.Y + world.player().Body.H; }

// Up pressed afresh from standing: does he rise a tile's height?
bool Jumps(World world) {
    const float start = world.player().Body.Y;
    world.Step(Nothing);
    for (int i = 0; i < 30; ++i) {
        world.Step(Up);
        if (world.player().Body.Y < start - 64) return true;
    }
    return false;
}

// Up pressed afresh and held: does the player get anywhere within half a
// second?
bool UpMovesHim(World world) {
    const PhysicsBody start = world.player().Body;
    world.Step(Nothing);
    for (int i = 0; i < 30; ++i) {
        world.Step(Up);
        const PhysicsBody& b = world.player().Body;
        if (b.X != start.X || b.Y != start.Y) return true;
    }
    return false;
}

// The recorded keys once left the player standing in mid-air against the
// coin block at column 8, where Up did nothing: a wider walking frame had
// put him inside the block, and from inside it every move collided.
TEST(MovementReplays, WallClingRunNeverPutsThePlayerInsideATile) {
    auto replay = LoadReplay(SourcePath("tests/replays/wall-cling.replay"));
    ASSERT_TRUE(replay) << replay.error().Message();
    auto made = DataLevel().NewWorld();
    ASSERT_TRUE(made) << made.error().Message();
    World& world = *made;
    for (size_t i = 0; i < replay->Inputs.size(); ++i) {
        world.Step(replay->Inputs[i]);
        const PhysicsBody& b = world.player().Body;
        ASSERT_FALSE(PlayerInsideTiles(world)) << "step " << i << " at (" << b.X << ", " << b.Y << ")";
    }
    EXPECT_TRUE(UpMovesHim(world));
    EXPECT_TRUE(HasWayOut(world));
}

// Walking left in short taps off the right bank of the first water gap
// (its top at y 576, its edge at x 1024) once let the player sink 15 to 20
// px past the edge and hang there by his belly, the ground snap having found
// the corner with the wide middle of his shape: jump did nothing and only
// walking on dropped him. Now he stands on the corner only with his sole
// and falls once that is past it.
TEST(MovementReplays, TapsOffALedgeNeverHangThePlayerBelowItsTop) {
    World world = TilesOnlyWorld(DataLevel(), 1100, 480);
    for (int i = 0; i < 30; ++i) world.Step(Nothing);
    ASSERT_EQ(Feet(world), 576);
    for (int tap = 0; tap < 40 && world.player().Body.Y < 600 && !world.player().IsDead(); ++tap) {
        for (int i = 0; i < 9; ++i) {
            world.Step(i < 3 ? Left : Nothing);
            if (!world.player().Body.OnGround) continue;
            EXPECT_LE(Feet(world), 576 + CornerSink) << "tap " << tap << " at x " << world.player().Body.X;
            if (i == 8) {
                EXPECT_TRUE(Jumps(world)) << "tap " << tap << " at x " << world.player().Body.X;
            }
        }
    }
    EXPECT_LT(world.player().Body.X + world.player().Body.W, 1024 + 40) << "he got past the edge";
}

// Walking into the one-tile step before the plateau (column 30, its top at
// y 448, the ground before it at y 512) once lifted the player by up to 12
// px onto the step's rounded corner at shoulder height, where he stood in
// the air against the wall. A step-up climbs only what is under the sole.
TEST(MovementReplays, WalkingIntoTheStepAtColumn30KeepsThePlayerOnTheGround) {
    World world = TilesOnlyWorld(DataLevel(), 1700, 400);
    for (int i = 0; i < 40; ++i) world.Step(Nothing);
    ASSERT_EQ(Feet(world), 512);
    for (int i = 0; i < 90; ++i) {
        world.Step(Right);
        ASSERT_TRUE(world.player().Body.OnGround) << "step " << i;
        ASSERT_EQ(Feet(world), 512) << "step " << i << " at x " << world.player().Body.X;
    }
    EXPECT_GT(world.player().Body.X + world.player().Body.W, 1920 - 4) << "he walked up to the wall";
    EXPECT_TRUE(Jumps(world));
}

// The ladder at column 41 of the shipped level: x 2624 to 2688, its top at
// y 320 level with the stone beside it, the ground at its foot at y 576.
constexpr float LadderLeft = 2624;
constexpr float LadderTop = 320;

// Up pressed on the ground beside the ladder: it is held only with the
// middle of the body over its column, give or take LadderReach. Before,
// a box overlapping the ladder by a pixel took hold and climbed in the air.
TEST(MovementReplays, LadderIsHeldOnlyWithTheMiddleOverItsColumn) {
    struct Case {
        float middleOutside;  // how far the middle of the body is outside the column
        bool climbs;
    };
    const float reach = Player::LadderReach;
    const Case cases[] = {{14, false}, {reach + 1, false}, {reach - 1, true}, {0, true}, {-32, true}};
    for (const Case& c : cases) {
        World world = TilesOnlyWorld(DataLevel(), LadderLeft - c.middleOutside - 24, 480);
        for (int i = 0; i < 30; ++i) world.Step(Nothing);
        ASSERT_EQ(Feet(world), 576);
        world.Step(Up);
        EXPECT_EQ(world.player().IsClimbing(), c.climbs) << c.middleOutside << " px outside";
    }
}

// Holding Up from the foot of the ladder: he climbs out at the top and
// stands on it, level with the stone, instead of hopping off its top and
// falling down the whole ladder. From there Right walks onto the stone,
// Down climbs back down and Up pressed afresh jumps.
TEST(MovementReplays, ClimbingOutAtTheTopOfTheLadderEndsStandingOnIt) {
    World world = TilesOnlyWorld(DataLevel(), LadderLeft + 8, 480);
    for (int i = 0; i < 30; ++i) world.Step(Nothing);
    float lowestAfterTop = 0;
    bool reachedTop = false;
    for (int i = 0; i < 300; ++i) {
        world.Step(Up);
        reachedTop = reachedTop || Feet(world) <= LadderTop;
        if (reachedTop) lowestAfterTop = std::max(lowestAfterTop, Feet(world));
    }
    ASSERT_TRUE(reachedTop);
    EXPECT_EQ(lowestAfterTop, LadderTop) << "he fell back down the ladder";
    EXPECT_TRUE(world.player().Body.OnGround);
    EXPECT_FALSE(world.player().IsClimbing());
    EXPECT_FALSE(world.player().IsDead());

    World right = world;
    for (int i = 0; i < 40; ++i) right.Step(Right);
    EXPECT_GT(right.player().Body.X, LadderLeft + 64);
    EXPECT_NEAR(Feet(right), LadderTop, 0.5f);
    EXPECT_TRUE(right.player().Body.OnGround);

    World down = world;
    for (int i = 0; i < 30; ++i) down.Step(PlayerInput{PlayerInput::Down});
    EXPECT_TRUE(down.player().IsClimbing());
    EXPECT_GT(Feet(down), LadderTop + 50);

    EXPECT_TRUE(Jumps(world));
}

// Jumps from the sand ledge at column 73 toward the cloud at columns 76 and
// 77, every run-up and every hold of Up. Coming down beside the cloud's left
// end once left the player standing on the toe of his jumping picture,
// the rest of him in the air over the water, for as long as no key was
// pressed: his standing picture reaches lower than that toe and did not fit
// there, so the jumping one was kept. Now he stands up on the corner.
TEST(MovementReplays, LandingAtTheCloudsEndLeavesHimOnHisFeet) {
    const World start = TilesOnlyWorld(DataLevel(), 73 * 64 + 8, 480);
    int landings = 0;
    for (int run = 5; run <= 60; ++run) {
        for (int hold = 1; hold <= 40; ++hold) {
            World world = start;
            for (int i = 0; i < 30; ++i) world.Step(Nothing);
            for (int i = 0; i < 120; ++i) {
                world.Step(PlayerInput{static_cast<std::uint8_t>((i < run ? PlayerInput::Right : 0) |
                                                                 (i < hold ? PlayerInput::Up : 0))});
            }
            for (int i = 0; i < 30; ++i) world.Step(Nothing);
            const Player& p = world.player();
            if (p.IsDead() || !p.Body.OnGround) continue;
            ++landings;
            ASSERT_EQ(p.CurrentPose(), Pose::Idle)
                << "run " << run << ", hold " << hold << ": at (" << p.Body.X << ", " << p.Body.Y << ")";
        }
    }
    EXPECT_GT(landings, 100);
}

// Every soft-lock the search has found is kept as a replay of the shipped
// level; played again, the player can get away from wherever he stands
// still, the end of the run included.
TEST(SoftlockReplays, EveryKeptSoftlockNowHasAWayOut) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("tests/replays"))) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("softlock-") && name.ends_with(".replay")) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 5u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        auto replay = LoadReplay(file);
        ASSERT_TRUE(replay) << replay.error().Message();
        auto made = DataLevel().NewWorld();
        ASSERT_TRUE(made);
        World& world = *made;
        for (size_t i = 0; i < replay->Inputs.size(); ++i) {
            const PhysicsBody before = world.player().Body;
            world.Step(replay->Inputs[i]);
            const PhysicsBody& b = world.player().Body;
            if (b.X != before.X || b.Y != before.Y) continue;
            ASSERT_TRUE(HasWayOut(world)) << "step " << i << " at (" << b.X << ", " << b.Y << ")";
        }
        EXPECT_TRUE(HasWayOut(world));
    }
}

}  // namespace
}  // namespace cloudhop
