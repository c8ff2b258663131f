/*
 * Tests the player's movement rules on tiny hand-built maps of 64 px tiles. Each test uses Start
 * to spawn a player standing on the ground, holds keys in ScriptedInput and advances the player
 * with Update at 60 steps per second. The checks cover speeds, jump height, ladders, death and
 * respawn, the world's edges and the walk animation.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/player.hpp"
#include "support/tiny_world.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;

class PlayerTest : public testing::Test {
protected:
    void SetUp() override {
        SetSettings(std::make_shared<Settings>(TinySettings()));
        FreshMap();
    }

    // Replaces the map and releases every key, so each table case starts from an empty map with no
    // key left held.
    void FreshMap() {
        map = TileMap("unused-level.json");
        map.SetSettings(TinySettings());
        map.SetPhysicsSheet(TinyTileSheet());
        keys.ReleaseAll();
    }

    // Builds the map and puts the player standing at column `col` of the
    // ground whose top is at row `groundRow`.
    void Start(const std::vector<std::string>& rows, float x, float groundTop) {
        Build(map, rows);
        // Spawns 80 px above groundTop so the feet rest on it: ground at 320 gives Y 240, the
        // spawn point that respawn and Reset restore.
        auto made = NewPlayerFromSheet(*TinyCharacterSheet(), x, groundTop - 80);
        ASSERT_TRUE(made) << made.error().Message();
        player = std::move(*made);
        // Three steps let the body land before any key is pressed.
        Run(3);
        ASSERT_TRUE(player->Body.OnGround);
    }

    void Run(int steps) {
        for (int i = 0; i < steps; ++i) player->Update(map, keys.Held(), events);
    }

    TileMap map{"unused-level.json"};
    ScriptedInput keys;
    WorldEvents events;
    std::optional<Player> player;
};

// A world 640 px wide whose ground top is at 320.
const std::vector<std::string> Flat = {
    "..........",
    "..........",
    "..........",
    "..........",
    "..........",
    "##########",
};

TEST_F(PlayerTest, JumpNeedsAFreshPress) {
    Start(Flat, 100, 320);
    keys.Press(PlayerInput::Up);
    int jumps = 0;
    for (int i = 0; i < 180; ++i) {
        const bool grounded = player->Body.OnGround;
        player->Update(map, keys.Held(), events);
        // A jump is counted on a step that begins on the ground and ends rising faster than 500
        // px/s.
        if (grounded && player->Body.VY < -500) ++jumps;
    }
    EXPECT_EQ(jumps, 1) << "holding up jumps once, also after landing";
    EXPECT_TRUE(player->Body.OnGround);
    // Releasing Up for one step makes the next press a fresh one.
    keys.Release(PlayerInput::Up);
    Run(1);
    keys.Press(PlayerInput::Up);
    Run(1);
    EXPECT_LT(player->Body.VY, -500);
    EXPECT_FALSE(player->Body.OnGround);
}

TEST_F(PlayerTest, JumpRisesAboutTwoAndAHalfTiles) {
    Start(Flat, 100, 320);
    keys.Press(PlayerInput::Up);
    float highest = player->Body.Y;
    for (int i = 0; i < 90; ++i) {
        player->Update(map, keys.Held(), events);
        highest = std::min(highest, player->Body.Y);
    }
    // Y grows downward, so the peak is the smallest Y; from 240 it must be 160 px up, two and a
    // half tiles, within 6 px.
    EXPECT_NEAR(240 - highest, 160, 6);
}

TEST_F(PlayerTest, UpAtALadderOnTheGroundClimbsInsteadOfJumping) {
    Start({"..........", "..H.......", "..H.......", "..H.......", "..H.......", "##########"},
          130, 320);
    keys.Press(PlayerInput::Up);
    Run(1);
    EXPECT_TRUE(player->IsClimbing());
    EXPECT_FLOAT_EQ(player->Body.VY, -120);
    const float before = player->Body.Y;
    Run(30);
    // 120 px/s for 30 steps is 60 px.
    EXPECT_NEAR(before - player->Body.Y, 60, 1.5);
    EXPECT_TRUE(player->IsClimbing());
}

TEST_F(PlayerTest, LaddersCannotBeGrabbedInTheAir) {
    // The ladder ends at Y 192, above the standing player's head at 240, so only a jump reaches it
    // while Up is held.
    Start({"..H.......", "..H.......", "..H.......", "..........", "..........", "##########"},
          130, 320);
    keys.Press(PlayerInput::Up);
    bool climbed = false;
    for (int i = 0; i < 40; ++i) {
        player->Update(map, keys.Held(), events);
        climbed = climbed || player->IsClimbing();
    }
    EXPECT_FALSE(climbed);
}

TEST_F(PlayerTest, SidewaysKeys) {
    struct Case {
        bool left, right, down, airborne;
        float vx;
        bool facingRight;
    };
    // With both sideways keys held, VX cancels to 0 and the player still faces right; Down with
    // Right walks at 80 only on the ground.
    const Case cases[] = {
        {false, true, false, false, 200, true},   {true, false, false, false, -200, false},
        {true, true, false, false, 0, true},      {false, true, true, false, 80, true},
        {false, true, true, true, 200, true},
    };
    for (const Case& c : cases) {
        FreshMap();
        Start(Flat, 300, 320);
        if (c.airborne) {
            keys.Press(PlayerInput::Up);
            Run(3);
        }
        if (c.left) keys.Press(PlayerInput::Left); else keys.Release(PlayerInput::Left);
        if (c.right) keys.Press(PlayerInput::Right); else keys.Release(PlayerInput::Right);
        if (c.down) keys.Press(PlayerInput::Down); else keys.Release(PlayerInput::Down);
        Run(1);
        SCOPED_TRACE(testing::Message() << c.left << c.right << c.down << c.airborne);
        EXPECT_FLOAT_EQ(player->Body.VX, c.vx);
        EXPECT_EQ(player->FacingRight(), c.facingRight);
    }
}

TEST_F(PlayerTest, DuckingShrinksTheCollisionShape) {
    // A ceiling 70 px above the ground: the standing player (80) cannot
    // walk under it, the ducking one (50 solid rows) can.
    Start({"..........", "..........", "..........", "....######", "..........", "##########"},
          100, 320);
    // The standing player must stop at the ceiling's left edge, x 256.
    keys.Press(PlayerInput::Right);
    Run(60);
    EXPECT_LT(player->Body.X + player->Body.W, 257);
    // Ducking walks at 80 px/s with Right still held, so 120 steps carry the player past x 300.
    keys.Press(PlayerInput::Down);
    Run(120);
    EXPECT_GT(player->Body.X, 300);
}

TEST_F(PlayerTest, WaterKillsBeforeMovingAndTheFallStartsAt100) {
    Start({"..........", "..........", "..........", "..........", "...~......", "##########"},
          150, 320);
    const float x = player->Body.X;
    const float y = player->Body.Y;
    keys.Press(PlayerInput::Right);
    // The first step leaves the player's right edge touching the water's left edge at 192.
    Run(1);
    EXPECT_FALSE(player->IsDead()) << "edge to edge is no contact";
    Run(1);
    EXPECT_TRUE(player->IsDead());
    EXPECT_GT(player->Body.X, x);
    EXPECT_FLOAT_EQ(player->DeadFallVelocity(), 100);
    // Y is unchanged on the killing step because the fall at 100 px/s has not begun yet.
    EXPECT_EQ(player->Body.Y, y);
}

TEST_F(PlayerTest, RespawnWaitsMoreThanThreeSecondsAndUntilBelowTheMap) {
    Start(Flat, 100, 320);
    player->Kill(events);
    EXPECT_FLOAT_EQ(player->DeadFallVelocity(), 0) << "a frog's kill starts from rest";
    // Falls 1200 px/s^2: well below the map long before 3 s.
    Run(180);
    EXPECT_TRUE(player->IsDead()) << "3 s exactly is not enough";
    Run(2);
    EXPECT_FALSE(player->IsDead());
    // Respawn restores the spawn point, (100, 240), facing right.
    EXPECT_FLOAT_EQ(player->Body.X, 100);
    EXPECT_FLOAT_EQ(player->Body.Y, 240);
    EXPECT_TRUE(player->FacingRight());
}

TEST_F(PlayerTest, DeadPlayerFallsThroughTiles) {
    Start(Flat, 100, 320);
    player->Kill(events);
    Run(60);
    // 60 steps from rest at 1200 px/s² fall about 600 px, far past the ground at 320.
    EXPECT_GT(player->Body.Y, 400);
}

TEST_F(PlayerTest, WorldEdgesStopThePlayer) {
    Start(Flat, 20, 320);
    keys.Press(PlayerInput::Left);
    Run(30);
    // 30 steps at 200 px/s would reach x -80; the edge holds x at 0.
    EXPECT_FLOAT_EQ(player->Body.X, 0);
    EXPECT_FLOAT_EQ(player->Body.VX, 0);
    keys.ReleaseAll();
    keys.Press(PlayerInput::Right);
    Run(300);
    // 300 steps cover 1000 px, more than the 640 px world.
    EXPECT_FLOAT_EQ(player->Body.X + player->Body.W, 640);
}

TEST_F(PlayerTest, VictoryFreezesAndResetReturnsToStart) {
    Start(Flat, 100, 320);
    keys.Press(PlayerInput::Right);
    Run(10);
    player->SetVictory(true, events);
    const float x = player->Body.X;
    Run(30);
    EXPECT_FLOAT_EQ(player->Body.X, x);
    EXPECT_FALSE(player->Body.GravityEnabled);
    player->Reset();
    EXPECT_FALSE(player->IsVictorious());
    EXPECT_FLOAT_EQ(player->Body.X, 100);
    EXPECT_FLOAT_EQ(player->Body.Y, 240);
}

TEST_F(PlayerTest, WalkFramesChangeEveryEightSteps) {
    Start(Flat, 100, 320);
    keys.Press(PlayerInput::Right);
    Run(1);
    const SpritePtr first = player->currentSprite();
    // WalkFrameSteps - 1 walking steps keep the first frame; the next step switches to walk_b.
    Run(Player::WalkFrameSteps - 2);
    EXPECT_EQ(player->currentSprite(), first);
    Run(1);
    EXPECT_NE(player->currentSprite(), first);
    EXPECT_EQ(player->currentSprite()->Name, "character_green_walk_b");
}

}  // namespace
}  // namespace cloudhop
