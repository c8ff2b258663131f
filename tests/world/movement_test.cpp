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

// Right from the start for 234 steps, then nothing: he stopped at the first
// water gap's left edge (x 896) with his heel on the grass's rounded corner
// and the rest of him over the gap, and the ground snap had lowered him
// onto the curve, 17.7 px below the ground line, for as long as no key was
// pressed. Now he stands on the ledge's top.
TEST(MovementReplays, StoppingAtTheFirstGapsEdgeStandsOnTheGroundLine) {
    auto made = DataLevel().NewWorld();
    ASSERT_TRUE(made) << made.error().Message();
    World& world = *made;
    for (int i = 0; i < 900; ++i) world.Step(i < 234 ? Right : Nothing);
    const Player& p = world.player();
    ASSERT_FALSE(p.IsDead());
    EXPECT_TRUE(p.Body.OnGround);
    EXPECT_GT(p.Body.X + p.Body.W, 896) << "out over the gap";
    EXPECT_EQ(p.Body.Y, 492) << "standing height on the grass at y 576";
    EXPECT_TRUE(StandsByTheRules(world));
    EXPECT_TRUE(Jumps(world));
}

// The top corner of a ledge in a shipped level: its cell, and which side
// drops away.
struct LedgeCorner {
    std::int64_t gridX = 0;
    std::int64_t gridY = 0;
    bool dropRight = false;
};

// Every corner where a solid tile's top meets open air beside it, with two
// cells of its own top to walk on before it.
std::vector<LedgeCorner> LedgeCorners(const TileMap& map) {
    const auto solidAt = [&](std::int64_t x, std::int64_t y) {
        return map.Collides(static_cast<float>(x * 64 + 32), static_cast<float>(y * 64 + 32), 1, 1, nullptr);
    };
    const auto openAt = [&](std::int64_t x, std::int64_t y) {
        return !map.Collides(static_cast<float>(x * 64), static_cast<float>(y * 64), 64, 64, nullptr);
    };
    std::vector<LedgeCorner> corners;
    for (const PlacedTile& t : map.Tiles) {
        if (!solidAt(t.GridX, t.GridY) || !openAt(t.GridX, t.GridY - 1) || !openAt(t.GridX, t.GridY - 2)) continue;
        for (const int side : {-1, 1}) {
            const std::int64_t back = t.GridX - side;
            const bool runway = solidAt(back, t.GridY) && openAt(back, t.GridY - 1) && openAt(back, t.GridY - 2) &&
                                solidAt(back - side, t.GridY) && openAt(back - side, t.GridY - 1);
            if (runway && openAt(t.GridX + side, t.GridY) && openAt(t.GridX + side, t.GridY - 1)) {
                corners.push_back({t.GridX, t.GridY, side > 0});
            }
        }
    }
    return corners;
}

// At every ledge corner of every shipped level: walking (and walking
// ducked) toward the edge from a cell and a half back, stopping at every
// point of the way to it and past it, and jumping onto it from the ledge
// behind. Wherever he ends up standing still, he stands as the rules say:
// on the ledge's top, never sunk below it on its rounded corner nor
// floating. Before, the ground snap left him up to 18 px down the corner.
TEST(MovementReplays, AtEveryLedgeCornerHeStandsOnTheGroundLine) {
    int stands = 0;
    for (const char* folder : {"data", "data/levels/dunes", "data/levels/cliffs", "data/levels/lakes"}) {
        const std::string dir = SourcePath(folder);
        auto level = LoadLevel(dir + "/level.json", dir + "/entities.json", SourcePath("data/settings.json"));
        ASSERT_TRUE(level) << level.error().Message();
        const auto corners = LedgeCorners(*level->tiles);
        EXPECT_FALSE(corners.empty()) << folder;
        for (const LedgeCorner& c : corners) {
            const float edge = static_cast<float>(c.dropRight ? (c.gridX + 1) * 64 : c.gridX * 64);
            const float ground = static_cast<float>(c.gridY * 64);
            const PlayerInput toward{c.dropRight ? PlayerInput::Right : PlayerInput::Left};
            World start = TilesOnlyWorld(*level, 0, 0);
            const float w = start.player().Body.W;
            const float h = start.player().Body.H;
            start = TilesOnlyWorld(*level, c.dropRight ? edge - 96 - w : edge + 96, ground - h);
            for (int i = 0; i < 10; ++i) start.Step(Nothing);
            if (!start.player().Body.OnGround || start.player().Body.Y + h != ground) continue;
            for (const PlayerInput hold : {toward, toward | PlayerInput{PlayerInput::Down}, toward | Up}) {
                for (int run = 0; run <= 60; ++run) {
                    World world = start;
                    for (int i = 0; i < run; ++i) world.Step(hold);
                    for (int i = 0; i < 40; ++i) world.Step(Nothing);
                    const Player& p = world.player();
                    if (p.IsDead() || !p.Body.OnGround) continue;
                    ++stands;
                    ASSERT_TRUE(StandsByTheRules(world))
                        << folder << " corner (" << c.gridX << ", " << c.gridY << ") " << (c.dropRight ? "right" : "left")
                        << ", keys " << int(hold.Bits) << " for " << run << " steps: at (" << p.Body.X << ", "
                        << p.Body.Y << "), feet " << Feet(world) - ground << " px below the top";
                }
            }
        }
    }
    EXPECT_GT(stands, 1000);
}

// The ladder's top rung is the top of its cell: a player standing on a
// ladder's top stands on the rung, level with the ground beside it (before,
// the picture began 4 px down and its rung 6 px down, so he stood in the
// air above it).
TEST(MovementReplays, OnALaddersTopHeStandsOnItsTopRung) {
    const auto& sheet = DataLevel().tiles->PhysicsSheet();
    ASSERT_TRUE(sheet);
    const SpritePtr top = sheet->Sprites.at("ladder_top");
    std::int64_t firstRow = -1;
    for (std::int64_t y = 0; y < top->Height && firstRow < 0; ++y) {
        for (std::int64_t x = 0; x < top->Width; ++x) {
            if (top->AlphaAt(x, y) > 10) {
                firstRow = y;
                break;
            }
        }
    }
    EXPECT_EQ(firstRow, 0);
    // The middle of the top rung is solid from the first row down.
    EXPECT_GT(top->AlphaAt(32, 1), 10);

    World world = TilesOnlyWorld(DataLevel(), LadderLeft + 8, 480);
    for (int i = 0; i < 30; ++i) world.Step(Nothing);
    for (int i = 0; i < 300; ++i) world.Step(Up);
    EXPECT_EQ(Feet(world), LadderTop + static_cast<float>(firstRow));
    EXPECT_TRUE(StandsByTheRules(world));
}

// The soft-lock search on every shipped level also finds a player standing
// still sunk into or floating above the ground.
TEST(SoftlockReplays, TheShippedLevelsHaveNoPlaceToStandAgainstTheRules) {
    for (const char* folder : {"data", "data/levels/dunes", "data/levels/cliffs", "data/levels/lakes"}) {
        SCOPED_TRACE(folder);
        const std::string dir = SourcePath(folder);
        auto level = LoadLevel(dir + "/level.json", dir + "/entities.json", SourcePath("data/settings.json"));
        ASSERT_TRUE(level) << level.error().Message();
        auto world = level->NewWorld();
        ASSERT_TRUE(world);
        SoftlockSearchOptions options;
        options.steps = 40000;
        const SoftlockSearchResult result = SearchSoftlocks(*world, options);
        ASSERT_FALSE(result.found) << (result.found->misplaced ? "misplaced" : "soft-locked") << " at ("
                                   << result.found->x << ", " << result.found->y << ") after "
                                   << result.found->inputs.Inputs.size() << " steps";
    }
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
