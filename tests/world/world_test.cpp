#include <gtest/gtest.h>

#include <optional>

#include "world/base/commons.hpp"
#include "world/play/world.hpp"
#include "support/snapshots.hpp"
#include "support/tiny_world.hpp"

// The rules of the level in play, on small hand-built levels.
namespace cloudhop {
namespace {

using namespace testing_support;

class WorldTest : public testing::Test {
protected:
    void SetUp() override {
        map.SetSettings(TinySettings());
        map.SetPhysicsSheet(TinyTileSheet());
    }

    void Start(const std::vector<std::string>& rows,
               const std::vector<std::pair<std::int64_t, std::int64_t>>& frogCells = {}) {
        Build(map, rows);
        for (auto [x, y] : frogCells) placements.push_back({"frog_idle", x, y, false});
        auto art = LoadPlayerArt(*TinyCharacterSheet());
        ASSERT_TRUE(art);
        auto made = World::New(map, placements, WorldArt{*art}, enemyArt);
        ASSERT_TRUE(made) << made.error().Message();
        world.emplace(std::move(*made));
    }

    void Run(int steps, PlayerInput input = {}) {
        for (int i = 0; i < steps; ++i) world->Step(input);
    }

    PhysicsBody& Body() { return world->player().Body; }

    TileMap map{"unused-level.json"};
    std::vector<PlacedEntity> placements;
    enemies::EnemyArtCache enemyArt{TinyEnemySheet()};
    std::optional<World> world;
};

const std::vector<std::string> Ground = {
    "..........", "..........", "..........", "..........", "...E......", "##########",
};

constexpr PlayerInput Right{PlayerInput::Right};

TEST_F(WorldTest, ExitNeedsOnePixelOfOverlap) {
    Start(Ground);
    Run(30);
    ASSERT_TRUE(Body().OnGround);
    Body().X = 192 - Body().W;
    Run(1);
    EXPECT_FALSE(world->InVictory()) << "edge to edge";
    Body().X += 1;
    Run(1);
    EXPECT_TRUE(world->InVictory());
    EXPECT_TRUE(world->player().IsVictorious());
    EXPECT_TRUE(world->Events().Has(WorldEvent::Won));
    EXPECT_EQ(world->WonAtStep(), 32);
}

TEST_F(WorldTest, OnlyTheExactExitNameWins) {
    Build(map, {"..........", "..........", "..........", "..........", "..........", "##########"});
    map.Place("sign_exit_old", 2, 4, false);
    Start({});
    Run(30);
    Body().X = 130;
    Run(1);
    EXPECT_FALSE(world->InVictory());
}

TEST_F(WorldTest, VictoryFreezesFrogsAndCameraThenCompletesAfterTenSeconds) {
    Start(Ground, {{7, 4}});
    Run(30);
    Body().X = 180;
    Run(1);
    ASSERT_TRUE(world->InVictory());
    const float frogX = world->frogs()[0].Body.X;
    const float camera = world->CameraX();
    Run(World::VictorySteps - 1);
    EXPECT_FALSE(world->VictoryComplete());
    EXPECT_EQ(world->frogs()[0].Body.X, frogX);
    EXPECT_EQ(world->CameraX(), camera);
    Run(1);
    EXPECT_TRUE(world->VictoryComplete());
}

TEST(StompWindow, IsFourAboveToSixteenBelowTheFrogsTopWhileNotRising) {
    struct Case {
        float bottomBelowTop;
        float vy;
        float xOffset;
        bool stomps;
    };
    const Case cases[] = {
        {-5, 0, 4, false}, {-4, 0, 4, true},   {0, 100, 4, true}, {16, 0, 4, true},
        {17, 0, 4, false}, {8, -10, 4, false}, {0, 0, 48, false},  // beside it, edge to edge
        {0, 0, -40, false},
    };
    const PhysicsBody frog = NewPhysicsBody(300, 200, 48, 40);
    for (const Case& c : cases) {
        PhysicsBody player = NewPhysicsBody(frog.X + c.xOffset, frog.Y + c.bottomBelowTop - 80, 40, 80);
        player.VY = c.vy;
        EXPECT_EQ(InStompWindow(player, frog), c.stomps)
            << "bottom " << c.bottomBelowTop << " vy " << c.vy << " x " << c.xOffset;
    }
}

TEST_F(WorldTest, ALandingStompsBouncesAndAMissKills) {
    for (const bool high : {true, false}) {
        map = TileMap("unused-level.json");
        placements.clear();
        SetUp();
        Start(Ground, {{6, 4}});
        Run(40);
        const PhysicsBody& frog = world->frogs().at(0).Body;
        ASSERT_TRUE(frog.OnGround);
        Body().X = frog.X + 4;
        // Feet just above the frog's top, or at its middle.
        Body().Y = frog.Y + (high ? -2.0f : 20.0f) - Body().H;
        Body().VY = 0;
        Run(1);
        SCOPED_TRACE(high ? "landing" : "walking into it");
        if (high) {
            EXPECT_EQ(world->frogs().at(0).State(), enemies::frogStomped);
            EXPECT_FLOAT_EQ(Body().VY, World::StompBounce);
            EXPECT_TRUE(world->Events().Has(WorldEvent::Stomped));
            EXPECT_FALSE(world->player().IsDead());
        } else {
            EXPECT_TRUE(world->player().IsDead());
            EXPECT_TRUE(world->Events().Has(WorldEvent::Died));
        }
    }
}

TEST_F(WorldTest, TwoFrogsSideBySideAreStompedInOneStep) {
    Start(Ground, {{5, 4}, {6, 4}});
    Run(40);
    const PhysicsBody& a = world->frogs().at(0).Body;
    const PhysicsBody& b = world->frogs().at(1).Body;
    ASSERT_LT(a.X + a.W, b.X + 20);
    Body().X = (a.X + a.W + b.X) / 2 - Body().W / 2;
    Body().Y = a.Y - Body().H;
    Body().VY = 50;
    Run(1);
    EXPECT_EQ(world->frogs()[0].State(), enemies::frogStomped);
    EXPECT_EQ(world->frogs()[1].State(), enemies::frogStomped);
    EXPECT_FLOAT_EQ(Body().VY, -500);
    EXPECT_FALSE(world->player().IsDead());
}

// One stomp is a stomp, never a death: not when the landing went deep into
// the frog (it used to overlap the player a step into the bounce and kill
// him), and not when a second frog stands in or hops through the first.
TEST_F(WorldTest, OneStompOnOneOrTwoOverlappingFrogsNeverKills) {
    struct Case {
        const char* what;
        float depth;          // how far below the frog's top the feet land
        float secondFrogUp;   // where a second frog stands above the first; < 0: none
    };
    const Case cases[] = {
        {"one frog, shallow", 1, -1},      {"one frog, deep", 12, -1},
        {"two in one place", 6, 0},        {"two in one place, deep", 14, 0},
        {"second hopping 20 px up", 4, 20}, {"second hopping 30 px up", 10, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map = TileMap("unused-level.json");
        placements.clear();
        SetUp();
        std::vector<std::pair<std::int64_t, std::int64_t>> frogs = {{6, 4}};
        if (c.secondFrogUp >= 0) frogs.push_back({6, 4});
        Start(Ground, frogs);
        Run(40);
        const PhysicsBody first = world->frogs().at(0).Body;
        ASSERT_TRUE(first.OnGround);
        if (c.secondFrogUp > 0) world->frogs().at(1).Body.Y -= c.secondFrogUp;
        Body().X = first.X + 4;
        Body().Y = first.Y + c.depth - Body().H;
        Body().VY = 0;
        int diedAt = -1;
        for (int i = 0; i < 60 && diedAt < 0; ++i) {
            world->Step({});
            if (world->player().IsDead()) diedAt = i;
        }
        EXPECT_EQ(diedAt, -1);
        for (const auto& frog : world->frogs()) EXPECT_EQ(frog.State(), enemies::frogStomped);
    }
}

TEST_F(WorldTest, CameraFollowsWithinTheMap) {
    std::vector<std::string> wide(6, std::string(40, '.'));
    wide[5] = std::string(40, '#');
    Start(wide);
    Run(30);
    struct Case {
        float x, camera;
    };
    const Case cases[] = {{1000, 1000 + 20 - 640}, {2500, 40 * 64 - 1280}, {100, 0}};
    for (const Case& c : cases) {
        Body().X = c.x;
        Run(1);
        EXPECT_FLOAT_EQ(world->CameraX(), c.camera) << c.x;
    }
}

TEST_F(WorldTest, NarrowMapKeepsTheCameraAtZero) {
    Start(Ground);
    Run(30);
    Body().X = 500;
    Run(1);
    EXPECT_FLOAT_EQ(world->CameraX(), 0);
}

TEST_F(WorldTest, DeathAndRespawnAreReportedOnceEach) {
    Start({"..........", "..........", "..........", "..........", "...~......", "##########"});
    int deaths = 0;
    int respawns = 0;
    for (int i = 0; i < 60 * 6; ++i) {
        world->Step(i < 60 ? Right : PlayerInput{});
        if (world->Events().Has(WorldEvent::Died)) ++deaths;
        if (world->Events().Has(WorldEvent::Respawned)) ++respawns;
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(respawns, 1);
    EXPECT_FALSE(world->player().IsDead());
}

// Test play from a cell: the player (40 x 80) stands centred on it with its
// feet on the cell's bottom, lifted to the first place it fits.
TEST_F(WorldTest, StartingAtACellLiftsThePlayerToTheFirstPlaceItFits) {
    struct Case {
        std::int64_t gridX, gridY;
        float x, y;
    };
    const Case cases[] = {
        {1, 4, 76, 240},  // open air over the ground
        {3, 4, 204, 48},  // inside a column three cells high: on top of it
        {7, 3, 460, 156}, // a ledge solid in its bottom 20 rows: standing on it
        {1, 5, 76, 240},  // inside the ground
        {8, 0, 524, -16}, // the top row is free: the cell as it is
    };
    for (const Case& c : cases) {
        Start({"..........", "..........", "...#......", "...#...l..", "...#......", "##########"});
        world->StartPlayerAt(c.gridX, c.gridY);
        EXPECT_FLOAT_EQ(Body().X, c.x) << c.gridX << "," << c.gridY;
        EXPECT_FLOAT_EQ(Body().Y, c.y) << c.gridX << "," << c.gridY;
        EXPECT_FLOAT_EQ(world->player().StartX(), c.x);
        EXPECT_FLOAT_EQ(world->player().StartY(), c.y);
        Run(30);
        EXPECT_TRUE(Body().OnGround || c.gridY == 0) << "stands where it starts";
        map = TileMap("unused-level.json");
        SetUp();
    }
}

TEST_F(WorldTest, ADeathRespawnsAtTheCellPlayStartedFrom) {
    Start({"..........", "..........", "..........", "..........", "...~......", "##########"});
    world->StartPlayerAt(1, 4);
    bool died = false;
    bool respawned = false;
    for (int i = 0; i < 60 * 6 && !respawned; ++i) {
        world->Step(i < 60 ? Right : PlayerInput{});
        died = died || world->Events().Has(WorldEvent::Died);
        respawned = world->Events().Has(WorldEvent::Respawned);
    }
    ASSERT_TRUE(died && respawned);
    EXPECT_FLOAT_EQ(Body().X, 76);
    EXPECT_FLOAT_EQ(Body().Y, 240);
}

TEST_F(WorldTest, WaterScrollsFromTheDesignedPhaseWheneverAWaterClassExists) {
    map.WaterScrollX = 7;
    Start(Ground);
    Run(StepsPerSecond);
    EXPECT_NEAR(world->WaterScrollX(), 37, 1e-3);
    EXPECT_EQ(map.WaterScrollX, 7) << "the design keeps its phase";

    map = TileMap("unused-level.json");
    map.SetPhysicsSheet(TinyTileSheet());
    Start(Ground);
    Run(10);
    EXPECT_EQ(world->WaterScrollX(), 0) << "no water class, no scrolling";
}

// A block bumped in play is used up in that world only: the designed level
// keeps it, so the editor saves the level as designed.
TEST_F(WorldTest, BumpingABlockChangesPlayNotTheDesign) {
    Start({"..........", "..........", "...B......", "..........", "..........", "##########"});
    Run(30);
    Body().X = 3 * 64 + 10;
    const World before = *world;
    // Up held: a jump let go at once stops short of the block.
    bool bumped = false;
    for (int i = 0; i < 40 && !bumped; ++i) {
        world->Step(PlayerInput{PlayerInput::Up});
        bumped = world->Events().Has(WorldEvent::Bumped);
    }
    ASSERT_TRUE(bumped);
    EXPECT_EQ(world->Tiles().Tiles[world->Bumps().at(0).Index].Name, "block");
    EXPECT_EQ(map.Tiles[static_cast<size_t>(world->Bumps().at(0).Index)].Name, "block_active");
    EXPECT_EQ(before.Tiles().Tiles[static_cast<size_t>(world->Bumps().at(0).Index)].Name, "block_active")
        << "a snapshot taken before the bump keeps its block";
    Run(blocks::BumpSteps);
    EXPECT_TRUE(world->Bumps().empty()) << "the dip is over";
}

// A copy of a world is a snapshot: stepped with the same inputs it stays
// bit for bit equal to the original, frogs, blocks and deaths included.
TEST_F(WorldTest, SnapshotsStepExactlyAsTheOriginal) {
    Start({"..........", "..........", "...B..H...", "......H...", "..~...H...", "##.#######"},
          {{5, 3}, {8, 4}});
    const World snapshot =
        testing_support::ExpectSnapshotStepsAsOriginal(*world, testing_support::ChurningInputs(900, 7, 13), 300);
    // And a restored snapshot repeats the run.
    World again = snapshot;
    EXPECT_EQ(again.Fingerprint(), world->Fingerprint());
}

}  // namespace
}  // namespace cloudhop
