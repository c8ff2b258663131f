/*
 * Checks that a world stepped through FixedStepClock puts the player in the same place at each
 * step count, whatever the frame length, and that the clock itself turns frame lengths into whole
 * steps. Play builds a small map from rows, makes a World, then feeds each frame's nanoseconds to
 * Advance and runs that many world steps, recording the player's body position keyed by step count
 * until 180 steps. The first test compares those tracks against a 60 Hz run without a stall. The
 * second feeds frame lengths straight to Advance and compares the step counts it returns.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "world/play/world.hpp"
#include "game/platform/frame_loop.hpp"
#include "support/tiny_world.hpp"

// The same play gives the same positions at the same simulated times, at
// whatever rate the display runs and after a stall.
namespace cloudhop {
namespace {

using namespace testing_support;

// The rows go to Build as the map, and startX goes to SetStart with a y of 100.
struct Scenario {
    const char* name;
    std::vector<std::string> rows;
    float startX;
    // What is held at a step.
    PlayerInput (*input)(std::int64_t step);
};

const Scenario Scenarios[] = {
    {"jump", {"..........", "..........", "..........", "..........", "..........", "##########"}, 200,
     [](std::int64_t step) { return PlayerInput{static_cast<std::uint8_t>(step >= 30 && step < 40 ? PlayerInput::Up : 0)}; }},
    {"walk off a ledge", {"..........", "..........", "..........", "####......", "..........", "##########"}, 100,
     [](std::int64_t step) { return PlayerInput{static_cast<std::uint8_t>(step >= 20 ? PlayerInput::Right : 0)}; }},
    {"ladder", {"..........", "..H.......", "..H.......", "..H.......", "..H.......", "##########"}, 130,
     [](std::int64_t step) { return PlayerInput{static_cast<std::uint8_t>(step >= 20 ? PlayerInput::Up : 0)}; }},
};

using Track = std::map<std::int64_t, std::pair<float, float>>;

// Runs 180 steps of the scenario through the frame loop's clock, with frames
// of the given length and one stall, and notes where the player is after
// every step.
Track Play(const Scenario& s, double hz, std::uint64_t stallAtFrame, std::uint64_t stallNanoseconds) {
    TileMap map("unused-level.json");
    map.SetSettings(TinySettings());
    map.SetPhysicsSheet(TinyTileSheet());
    Build(map, s.rows);
    enemies::EnemyArtCache frogs(TinyEnemySheet());
    auto art = LoadPlayerArt(*TinyCharacterSheet());
    EXPECT_TRUE(art);
    auto made = World::New(map, {}, WorldArt{*art}, frogs);
    EXPECT_TRUE(made);
    World world = std::move(*made);
    world.player().SetStart(s.startX, 100);

    FixedStepClock clock;
    Track track;
    // Truncated to whole nanoseconds, so 144 Hz gives 1e9 / 144 = 6944444.4, which becomes 6944444
    // ns a frame; the clock has to absorb that drift.
    const auto frame = static_cast<std::uint64_t>(1e9 / hz);
    // The loop stops on step count, not frame count. The inner loop's cap keeps a frame that
    // yields several steps from running past 180, so every track holds exactly keys 1 to 180.
    for (std::uint64_t f = 0; world.StepCount() < 180; ++f) {
        // A stallAtFrame of ~0ull never matches a frame, which means no stall.
        const int steps = clock.Advance(f == stallAtFrame ? stallNanoseconds : frame);
        EXPECT_LE(steps, FixedStepClock::MaxStepsPerFrame);
        for (int i = 0; i < steps && world.StepCount() < 180; ++i) {
            world.Step(s.input(world.StepCount()));
            track[world.StepCount()] = {world.player().Body.X, world.player().Body.Y};
        }
    }
    return track;
}

TEST(FixedStep, PositionsDependOnSimulatedTimeNotOnTheDisplayRate) {
    for (const Scenario& s : Scenarios) {
        SCOPED_TRACE(s.name);
        const Track reference = Play(s, 60, ~0ull, 0);
        ASSERT_EQ(reference.size(), 180u);
        // Without movement, matching tracks would prove nothing.
        EXPECT_NE(reference.at(60), reference.at(180)) << "the scenario moves the player";
        for (const double hz : {30.0, 60.0, 75.0, 144.0, 240.0, 59.94}) {
            EXPECT_EQ(Play(s, hz, ~0ull, 0), reference) << hz << " Hz";
            // The stall's frame yields at most MaxStepsPerFrame steps and the rest of its time is
            // dropped; since tracks are keyed by step count, this only delays the steps and leaves
            // positions unchanged.
            EXPECT_EQ(Play(s, hz, 20, 500'000'000), reference) << hz << " Hz with a 500 ms stall";
        }
    }
}

TEST(FixedStep, ClockRunsWholeStepsAndDropsALongStall) {
    struct Case {
        std::vector<std::uint64_t> frames;  // nanoseconds
        std::vector<int> steps;
    };
    const std::uint64_t step = FixedStepClock::StepNanoseconds;
    // Half steps carry over, giving 0, 1, 0, 1. A 500 ms frame is capped and its remainder
    // discarded, so the next frame of one step length gives exactly 1.
    const Case cases[] = {
        {{step, step, step}, {1, 1, 1}},
        {{16'683'350, 16'683'350, 16'683'350}, {1, 1, 1}},  // 59.94 Hz counts as 60
        {{step / 2, step / 2, step / 2, step / 2}, {0, 1, 0, 1}},
        {{2 * step, 2 * step}, {2, 2}},
        {{500'000'000, step}, {FixedStepClock::MaxStepsPerFrame, 1}},
        {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        FixedStepClock clock;
        std::vector<int> got;
        for (std::uint64_t ns : c.frames) got.push_back(clock.Advance(ns));
        EXPECT_EQ(got, c.steps);
    }
}

}  // namespace
}  // namespace cloudhop
