#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "world/base/commons.hpp"
#include "world/search/replay.hpp"
#include "world/play/world.hpp"
#include "support/snapshots.hpp"
#include "support/tiny_world.hpp"

// Coins, the coins of bumped blocks, spikes, flags, the foes besides the
// frog and the player's safe moment after a respawn, each driven by a short
// replay on a small level.
namespace cloudhop {
namespace {

using namespace testing_support;

// The tiny level's settings with the touch classes left to their built-in
// lists (coin_gold, gem_blue, spikes, flag_green are among them); coins and
// flags are walked through.
Settings TouchSettings() {
    Settings s = TinySettings();
    s.NoCollisionTiles = {"sign_exit", "coin_gold", "gem_blue", "flag_green"};
    return s;
}

Replay Script(const std::string& text) {
    auto replay = ParseReplay(text, "script");
    EXPECT_TRUE(replay) << replay.error().Message();
    return replay ? *replay : Replay{};
}

class TouchTest : public testing::Test {
protected:
    void SetUp() override {
        map.SetSettings(TouchSettings());
        map.SetPhysicsSheet(TinyTileSheet());
    }

    void Start(const std::vector<std::string>& rows, std::vector<PlacedEntity> foes = {}) {
        Build(map, rows);
        placements = std::move(foes);
        auto art = LoadPlayerArt(*TinyCharacterSheet());
        ASSERT_TRUE(art);
        auto made = World::New(map, placements, WorldArt{*art}, enemyArt);
        ASSERT_TRUE(made) << made.error().Message();
        world.emplace(std::move(*made));
    }

    // Steps the replay and notes the events seen on the way.
    void Play(const Replay& replay) {
        for (const PlayerInput input : replay.Inputs) {
            world->Step(input);
            if (world->Events().Has(WorldEvent::Collected)) ++collectedEvents;
            if (world->Events().Has(WorldEvent::Died)) ++deathEvents;
            if (world->Events().Has(WorldEvent::CheckpointReached)) ++checkpointEvents;
            if (world->Events().Has(WorldEvent::Stomped)) ++stompEvents;
        }
    }
    void Wait(int steps) { Play(Replay{std::vector<PlayerInput>(static_cast<size_t>(steps))}); }

    PhysicsBody& Body() { return world->player().Body; }

    TileMap map{"unused-level.json"};
    std::vector<PlacedEntity> placements;
    enemies::EnemyArtCache enemyArt{TinyEnemySheet()};
    std::optional<World> world;
    int collectedEvents = 0;
    int deathEvents = 0;
    int checkpointEvents = 0;
    int stompEvents = 0;
};

TEST_F(TouchTest, CoinsAreCollectedOnceAndGemsCountFive) {
    Start({"............", "............", "............", "............", "...o.g.o....", "############"});
    // Right for two seconds (past every coin), then back left over them.
    Play(Script("cloudhop-replay 1\nsteps 240\n30 2\n150 1\n"));
    EXPECT_EQ(world->Coins(), 1 + 5 + 1);
    EXPECT_EQ(world->CollectedTiles().size(), 3u);
    EXPECT_EQ(collectedEvents, 3) << "one sound per coin; walking back finds none";
    EXPECT_EQ(map.Tiles.size(), world->Tiles().Tiles.size()) << "the coins stay in the level as designed";

    auto art = LoadPlayerArt(*TinyCharacterSheet());
    ASSERT_TRUE(art);
    auto fresh = World::New(map, placements, WorldArt{*art}, enemyArt);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->Coins(), 0);
    EXPECT_TRUE(fresh->CollectedTiles().empty()) << "a new run has every coin again";
}

TEST_F(TouchTest, ABlockBumpedFromBelowGivesItsCoinOnce) {
    Start({"..........", "..........", "...B......", "..........", "..........", "##########"});
    Wait(30);
    Body().X = 3 * 64 + 10;
    // Jump, come down, jump again under the used block.
    Play(Script("cloudhop-replay 1\nsteps 140\n0 4\n2 0\n80 4\n82 0\n"));
    EXPECT_EQ(world->Coins(), 1);
    EXPECT_EQ(collectedEvents, 1);
}

TEST_F(TouchTest, TheBumpedBlocksCoinPopsUpAndGoes) {
    Start({"..........", "..........", "...B......", "..........", "..........", "##########"});
    Wait(30);
    Body().X = 3 * 64 + 10;
    Play(Script("cloudhop-replay 1\nsteps 2\n0 4\n"));
    int stepsToBump = 0;
    while (world->Pops().empty() && stepsToBump < 60) {
        world->Step({});
        ++stepsToBump;
    }
    ASSERT_EQ(world->Pops().size(), 1u);
    EXPECT_EQ(world->Pops()[0].X, 3 * 64);
    EXPECT_EQ(world->Pops()[0].Y, 2 * 64);
    Wait(World::PopSteps);
    EXPECT_TRUE(world->Pops().empty());
}

TEST_F(TouchTest, SpikesKillOnTouchButNotAJumpOverTheirTips) {
    // Spikes fill only the bottom 16 rows of their cell.
    const std::vector<std::string> rows = {"..........", "..........", "..........",
                                           "..........", ".....^....", "##########"};
    Start(rows);
    Play(Script("cloudhop-replay 1\nsteps 120\n20 2\n"));
    EXPECT_EQ(deathEvents, 1) << "walking into them";
    EXPECT_EQ(world->Deaths(), 1);

    map = TileMap("unused-level.json");
    SetUp();
    deathEvents = 0;
    Start(rows);
    // Jump just before them: the feet pass above the tips.
    Wait(30);
    Body().X = 5 * 64 - 100;
    Play(Script("cloudhop-replay 1\nsteps 120\n0 6\n10 2\n"));
    EXPECT_EQ(deathEvents, 0);
    EXPECT_GT(Body().X, 6 * 64) << "cleared them";
    EXPECT_EQ(world->Deaths(), 0);
}

TEST_F(TouchTest, StandingOnSpikesKills) {
    Start({"..........", "..........", "..........", "..........", ".....^....", "##########"});
    Wait(30);
    Body().X = 5 * 64 + 10;
    Body().Y = 4 * 64 - Body().H;  // above the tips, falling onto them
    Wait(30);
    EXPECT_EQ(deathEvents, 1);
}

TEST_F(TouchTest, AFlagMovesTheRespawnForTheRestOfTheRun) {
    const std::vector<std::string> rows = {"..............", "..............", "..............",
                                           "..............", "....F.....~...", "##############"};
    Start(rows);
    // Walk right past the flag into the water, then wait for the respawn.
    Play(Script("cloudhop-replay 1\nsteps 500\n20 2\n"));
    EXPECT_EQ(checkpointEvents, 1);
    EXPECT_GE(deathEvents, 1);
    ASSERT_TRUE(world->Checkpoint());
    EXPECT_EQ(world->Checkpoint()->GridX, 4);
    Play(Script("cloudhop-replay 1\nsteps 400\n"));
    ASSERT_FALSE(world->player().IsDead());
    Wait(30);
    EXPECT_FLOAT_EQ(Body().X, 4 * 64 + (64 - Body().W) / 2) << "centred on the flag";
    EXPECT_FLOAT_EQ(Body().Y + Body().H, 5 * 64) << "standing on the ground below it";
    EXPECT_EQ(checkpointEvents, 1) << "standing at the flag again is no news";
}

TEST_F(TouchTest, WithoutAFlagThePlayerRespawnsAtTheStart) {
    Start({"..............", "..............", "..............", "..............", "..........~...",
           "##############"});
    Play(Script("cloudhop-replay 1\nsteps 900\n20 2\n190 0\n"));
    EXPECT_FALSE(world->Checkpoint());
    EXPECT_FLOAT_EQ(Body().X, World::PlayerStartX);
}

TEST_F(TouchTest, SettingsListsReplaceTheBuiltInOnes) {
    Settings s = TouchSettings();
    s.CoinTiles = std::vector<std::string>{"gem_blue"};
    s.HazardTiles = std::vector<std::string>{};
    map.SetSettings(s);
    EXPECT_EQ(map.Touch().KindOf("coin_gold"), TouchKind::None);
    EXPECT_EQ(map.Touch().KindOf("gem_blue"), TouchKind::Coin);
    EXPECT_EQ(map.Touch().KindOf("spikes"), TouchKind::None) << "an empty list means none";
    EXPECT_EQ(map.Touch().KindOf("flag_green"), TouchKind::Checkpoint) << "absent: the built-in list";
}

// Snails and bees, placed like frogs from their picker names.
TEST_F(TouchTest, ASnailTurnsAtTheEdgeOfItsPlatformAndAtWalls) {
    Start({"..............", "..............", "..............", "..#......#....", "..#########...",
           ".............."},
          {{"snail_idle", 5, 2, false}});
    ASSERT_EQ(world->snails().size(), 1u);
    float minX = 1e9f, maxX = -1e9f;
    bool turned = false;
    for (int i = 0; i < 60 * 20; ++i) {
        const bool before = world->snails()[0].FacingRight();
        world->Step({});
        turned = turned || before != world->snails()[0].FacingRight();
        const PhysicsBody& s = world->snails()[0].Body;
        if (s.OnGround) {
            minX = std::min(minX, s.X);
            maxX = std::max(maxX, s.X + s.W);
        }
    }
    EXPECT_TRUE(turned);
    EXPECT_GE(minX, 3 * 64) << "the wall on the left";
    EXPECT_LE(maxX, 9 * 64) << "the wall on the right";
    EXPECT_LT(minX, 3 * 64 + 8);
    EXPECT_GT(maxX, 9 * 64 - 8);

    // A platform with open edges: never falls off.
    map = TileMap("unused-level.json");
    SetUp();
    Start({"..............", "..............", "..............", "...........", "...######.....",
           "##############"},
          {{"snail_idle", 5, 2, true}});
    for (int i = 0; i < 60 * 20; ++i) {
        world->Step({});
        const PhysicsBody& s = world->snails()[0].Body;
        ASSERT_LT(s.Y + s.H, 4 * 64 + 1) << "fell off at step " << i;
    }
}

TEST_F(TouchTest, ASnailIsStompedOrKillsLikeAFrog) {
    for (const bool landing : {true, false}) {
        map = TileMap("unused-level.json");
        SetUp();
        stompEvents = deathEvents = 0;
        Start({"............", "............", "............", "............", "............", "############"},
              {{"snail_idle", 7, 4, false}});
        Wait(20);
        const PhysicsBody& s = world->snails().at(0).Body;
        Body().X = s.X + 4;
        Body().Y = s.Y + (landing ? -2.0f : 20.0f) - Body().H;
        Body().VY = 0;
        Wait(1);
        SCOPED_TRACE(landing ? "landing" : "walking into it");
        EXPECT_EQ(stompEvents, landing ? 1 : 0);
        EXPECT_EQ(deathEvents, landing ? 0 : 1);
        if (landing) {
            EXPECT_TRUE(world->snails().at(0).Stomped());
            Wait(200);
            EXPECT_TRUE(world->snails().empty()) << "gone once below the world";
        }
    }
}

TEST_F(TouchTest, ABeeFliesItsStretchAndBackBobbingButNotFalling) {
    Start({"..............", "..............", "..............", "..............", "..............",
           "##############"},
          {{"bee_a", 8, 1, false}});
    ASSERT_EQ(world->bees().size(), 1u);
    const float startX = 8 * 64;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 60 * 12; ++i) {
        world->Step({});
        const PhysicsBody& b = world->bees()[0].Body;
        minX = std::min(minX, b.X);
        maxX = std::max(maxX, b.X);
        minY = std::min(minY, b.Y);
        maxY = std::max(maxY, b.Y);
    }
    EXPECT_NEAR(minX, startX - enemies::Bee::Range, 2) << "an unmirrored bee goes left first";
    EXPECT_NEAR(maxX, startX, 2);
    EXPECT_FLOAT_EQ(minY, 64 - enemies::Bee::BobHeight);
    EXPECT_FLOAT_EQ(maxY, 64 + enemies::Bee::BobHeight);
}

TEST_F(TouchTest, ABeeTurnsAtAWallAndCanBeStomped) {
    Start({"..............", "....#.........", "..............", "..............", "..............",
           "##############"},
          {{"bee_a", 6, 1, false}});
    float minX = 1e9f;
    for (int i = 0; i < 60 * 6; ++i) {
        world->Step({});
        minX = std::min(minX, world->bees()[0].Body.X);
    }
    EXPECT_GE(minX, 5 * 64) << "the block at column 4 stops it";

    const PhysicsBody& b = world->bees()[0].Body;
    Body().X = b.X + 4;
    Body().Y = b.Y - 2 - Body().H;
    Body().VY = 0;
    Body().GravityEnabled = true;
    Wait(1);
    EXPECT_EQ(stompEvents, 1);
    EXPECT_TRUE(world->bees()[0].Stomped());
}

// A flag counts over its whole column up to three cells above it: a jump
// over it takes it (before, only touching its cell did); a flag far above
// the way does not.
TEST_F(TouchTest, AFlagPassedByAJumpIsTaken) {
    Start({"........F.....", "..............", "..............", "..............", ".....F........",
           "##############"});
    Wait(30);
    Body().X = 5 * 64 - Body().W - 40;
    Play(Script("cloudhop-replay 1\nsteps 120\n0 6\n"));
    EXPECT_GT(Body().X, 8 * 64) << "he went on past both flags";
    EXPECT_EQ(checkpointEvents, 1);
    ASSERT_TRUE(world->Checkpoint());
    EXPECT_EQ(world->Checkpoint()->GridX, 5);
    EXPECT_EQ(world->ReachedFlags().size(), 1u);
    // 40 px at 200 px a second: his box reaches the flag's column 12 steps
    // into the jump, high above the flag.
    EXPECT_EQ(world->CheckpointStep(), 30 + 12);
}

// A hole over nothing: falling through it is a death as soon as he is
// wholly below the lowest tile, and he comes back at the start (before, he
// fell for ever).
TEST_F(TouchTest, FallingBelowTheLowestTileIsADeath) {
    Start({"..........", "..........", "..........", "..........", "..........", "###..#####"});
    Play(Script("cloudhop-replay 1\nsteps 120\n30 2\n70 0\n"));
    EXPECT_EQ(deathEvents, 1);
    EXPECT_TRUE(world->player().IsDead());
    Wait(Player::RespawnSteps + 60);
    EXPECT_FALSE(world->player().IsDead());
    EXPECT_EQ(world->Deaths(), 1);
}

// Only the player uses up a coin block: a frog hopping into a row of them
// leaves every coin where it was.
TEST_F(TouchTest, FoesDoNotUseUpCoinBlocks) {
    Start({"...........", "...........", "...........", "....BBBBBB.", "...#......#", "###########"},
          {{"frog_idle", 6, 4, false}});
    for (int i = 0; i < 60 * 10; ++i) world->Step({});
    ASSERT_EQ(world->frogs().size(), 1u);
    EXPECT_TRUE(world->BumpedBlocks().empty());
    EXPECT_EQ(world->Coins(), 0);
    for (const PlacedTile& tile : world->Tiles().Tiles) {
        if (tile.GridY != 3) continue;
        EXPECT_EQ(tile.Name, "block_active") << "column " << tile.GridX;
    }
}

// Back from a death, the player cannot be harmed by a foe for a second, so
// that a respawn beside one is no second death; then foes kill again.
TEST_F(TouchTest, AfterARespawnFoesCannotHarmThePlayerForASecond) {
    Start({"..............", "..............", "..............", "..............", "..............",
           "##############"},
          {{"frog_idle", 12, 4, false}});
    Wait(30);
    WorldEvents ignored;
    world->player().Kill(ignored);
    int steps = 0;
    while (world->player().IsDead() && steps++ < 600) world->Step({});
    ASSERT_FALSE(world->player().IsDead());
    EXPECT_EQ(world->player().SafeSteps(), Player::SafeStepsAfterRespawn);
    // The frog sits on him every step from the respawn on.
    int survived = 0;
    while (!world->player().IsDead() && survived < 3 * Player::SafeStepsAfterRespawn) {
        enemies::Frog& frog = world->frogs().at(0);
        frog.Body.X = Body().X;
        frog.Body.Y = Body().Y + Body().H - frog.Body.H;
        world->Step({});
        if (!world->player().IsDead()) ++survived;
    }
    EXPECT_TRUE(world->player().IsDead()) << "the safe moment ends";
    EXPECT_GE(survived, Player::SafeStepsAfterRespawn - 2);
    EXPECT_LE(survived, Player::SafeStepsAfterRespawn + 1);
}

// A slime crawls as a snail does, slower: it turns at walls and never falls
// off its platform.
TEST_F(TouchTest, ASlimeCrawlsItsLedgeSlowerThanASnail) {
    Start({"..............", "..............", "..............", "...........", "...######.....",
           "##############"},
          {{"slime_idle", 5, 2, true}, {"snail_idle", 5, 2, true}});
    ASSERT_EQ(world->slimes().size(), 1u);
    float minX = 1e9f, maxX = -1e9f;
    bool turned = false;
    for (int i = 0; i < 60 * 30; ++i) {
        const bool before = world->slimes()[0].FacingRight();
        world->Step({});
        turned = turned || before != world->slimes()[0].FacingRight();
        const PhysicsBody& s = world->slimes()[0].Body;
        ASSERT_LT(s.Y + s.H, 4 * 64 + 1) << "fell off at step " << i;
        if (s.OnGround) {
            minX = std::min(minX, s.X);
            maxX = std::max(maxX, s.X + s.W);
        }
    }
    EXPECT_TRUE(turned);
    EXPECT_LT(minX, 3 * 64 + 8) << "it crawled to the platform's left end";
    EXPECT_GT(maxX, 9 * 64 - 8) << "and to its right end";
    EXPECT_LT(enemies::Slime::WalkSpeed, enemies::Snail::WalkSpeed);
}

// A fish waits hidden under its water, leaps out in an arc and falls back,
// again and again.
TEST_F(TouchTest, AFishLeapsOutOfItsWaterAndFallsBack) {
    Start({"..............", "..............", "..............", "..............", "######~~######",
           "######~~######"},
          {{"fish_a", 6, 4, false}});
    ASSERT_EQ(world->fish().size(), 1u);
    const float rest = world->fish()[0].Body.Y;
    EXPECT_FLOAT_EQ(rest + world->fish()[0].Body.H, 5 * 64) << "it waits at the bottom of its cell";
    EXPECT_FALSE(world->fish()[0].Out());
    int leaps = 0;
    float highest = rest, leftmost = 1e9f, rightmost = -1e9f;
    for (int i = 0; i < 60 * 10; ++i) {
        const bool wasOut = world->fish()[0].Out();
        world->Step({});
        const enemies::Fish& f = world->fish()[0];
        if (f.Out() && !wasOut) ++leaps;
        highest = std::min(highest, f.Body.Y);
        leftmost = std::min(leftmost, f.Body.X);
        rightmost = std::max(rightmost, f.Body.X);
        ASSERT_LE(f.Body.Y, rest) << "never below where it waits";
    }
    EXPECT_GE(leaps, 3);
    EXPECT_LE(leaps, 5);
    EXPECT_LT(highest + world->fish()[0].Body.H, 4 * 64 - 64) << "a cell and more out of the water";
    EXPECT_NEAR(rightmost - leftmost, enemies::Fish::LeapDrift, 1) << "to and fro over its pool";
}

// Out of the water a fish can be stomped like any foe.
TEST_F(TouchTest, ALeapingFishCanBeStomped) {
    Start({"..............", "..............", "..............", "..............", "######~~######",
           "######~~######"},
          {{"fish_a", 6, 4, false}});
    while (!world->fish()[0].Out()) world->Step({});
    while (world->fish()[0].Body.VY < 0) world->Step({});  // at the top of its leap
    const PhysicsBody& f = world->fish()[0].Body;
    Body().X = f.X + 4;
    Body().Y = f.Y - 2 - Body().H;
    Body().VY = 0;
    Wait(1);
    EXPECT_EQ(stompEvents, 1);
    EXPECT_EQ(deathEvents, 0);
    EXPECT_TRUE(world->fish()[0].Stomped());
}

// Everything new is part of the world's state: replays of the same inputs
// agree bit for bit, and a snapshot steps as the original does.
TEST_F(TouchTest, NewStateIsInTheFingerprintAndSnapshotsKeepIt) {
    Start({"................", "......B.........", "................", "..o.g.....F.....", "...........^....",
           "################"},
          {{"snail_idle", 12, 3, false}, {"bee_a", 9, 1, true}, {"slime_idle", 3, 3, true}, {"fish_a", 14, 4, false}});
    testing_support::ExpectSnapshotStepsAsOriginal(*world, testing_support::ChurningInputs(900, 5, 17), 300);
    World other = *world;
    other.Step({});
    World same = *world;
    same.Step({});
    EXPECT_EQ(other.Fingerprint(), same.Fingerprint());
}

}  // namespace
}  // namespace cloudhop
