#include <gtest/gtest.h>

#include "engine/replay.hpp"
#include "engine/softlock_search.hpp"
#include "engine/world.hpp"
#include "support/data_level.hpp"

// Movement faults once met in play, each played again on the shipped level
// or on a small level made for it.
namespace cloudhop {
namespace {

using namespace testing_support;

constexpr PlayerInput Nothing{};
constexpr PlayerInput Up{PlayerInput::Up};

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

}  // namespace
}  // namespace cloudhop
