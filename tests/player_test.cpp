#include <gtest/gtest.h>

#include "engine/player.hpp"
#include "engine/sound.hpp"
#include "support/tiny_world.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;

constexpr float Frame = 1.0f / 60;

class PlayerTest : public testing::Test {
protected:
    void SetUp() override {
        SetSettings(std::make_shared<Settings>(TinySettings()));
        FreshMap();
    }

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
        auto made = NewPlayerFromSheet(*TinyCharacterSheet(), x, groundTop - 80, keys);
        ASSERT_TRUE(made) << made.error().Message();
        player = std::move(*made);
        Run(3);
        ASSERT_TRUE(player->Body.OnGround);
    }

    void Run(int frames, float dt = Frame) {
        for (int i = 0; i < frames; ++i) player->Update(map, dt);
    }

    TileMap map{"unused-level.json"};
    ScriptedKeys keys;
    std::unique_ptr<Player> player;
};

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
    keys.Press(SDL_SCANCODE_UP);
    int jumps = 0;
    for (int i = 0; i < 180; ++i) {
        const bool grounded = player->Body.OnGround;
        player->Update(map, Frame);
        if (grounded && player->Body.VY < -500) ++jumps;
    }
    EXPECT_EQ(jumps, 1) << "holding up jumps once, also after landing";
    EXPECT_TRUE(player->Body.OnGround);
    keys.Release(SDL_SCANCODE_UP);
    Run(1);
    keys.Press(SDL_SCANCODE_UP);
    Run(1);
    EXPECT_LT(player->Body.VY, -500);
    EXPECT_FALSE(player->Body.OnGround);
}

TEST_F(PlayerTest, JumpRisesAboutTwoAndAHalfTiles) {
    Start(Flat, 100, 320);
    keys.Press(SDL_SCANCODE_UP);
    float highest = player->Body.Y;
    for (int i = 0; i < 90; ++i) {
        player->Update(map, Frame);
        highest = std::min(highest, player->Body.Y);
    }
    EXPECT_NEAR(240 - highest, 160, 6);
}

TEST_F(PlayerTest, UpAtALadderOnTheGroundClimbsInsteadOfJumping) {
    Start({"..........", "..H.......", "..H.......", "..H.......", "..H.......", "##########"},
          130, 320);
    keys.Press(SDL_SCANCODE_UP);
    Run(1);
    EXPECT_TRUE(player->IsClimbing());
    EXPECT_FLOAT_EQ(player->Body.VY, -120);
    const float before = player->Body.Y;
    Run(30);
    EXPECT_NEAR(before - player->Body.Y, 60, 1.5);
    EXPECT_TRUE(player->IsClimbing());
}

TEST_F(PlayerTest, LaddersCannotBeGrabbedInTheAir) {
    Start({"..H.......", "..H.......", "..H.......", "..........", "..........", "##########"},
          130, 320);
    keys.Press(SDL_SCANCODE_UP);
    bool climbed = false;
    for (int i = 0; i < 40; ++i) {
        player->Update(map, Frame);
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
    const Case cases[] = {
        {false, true, false, false, 200, true},   {true, false, false, false, -200, false},
        {true, true, false, false, 0, true},      {false, true, true, false, 80, true},
        {false, true, true, true, 200, true},
    };
    for (const Case& c : cases) {
        FreshMap();
        Start(Flat, 300, 320);
        if (c.airborne) {
            keys.Press(SDL_SCANCODE_UP);
            Run(3);
        }
        keys.Set(SDL_SCANCODE_LEFT, c.left);
        keys.Set(SDL_SCANCODE_RIGHT, c.right);
        keys.Set(SDL_SCANCODE_DOWN, c.down);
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
    keys.Press(SDL_SCANCODE_RIGHT);
    Run(60);
    EXPECT_LT(player->Body.X + player->Body.W, 257);
    keys.Press(SDL_SCANCODE_DOWN);
    Run(120);
    EXPECT_GT(player->Body.X, 300);
}

TEST_F(PlayerTest, WaterKillsBeforeMovingAndTheFallStartsAt100) {
    Start({"..........", "..........", "..........", "..........", "...~......", "##########"},
          150, 320);
    const float x = player->Body.X;
    const float y = player->Body.Y;
    keys.Press(SDL_SCANCODE_RIGHT);
    Run(1);
    EXPECT_FALSE(player->IsDead()) << "edge to edge is no contact";
    Run(1);
    EXPECT_TRUE(player->IsDead());
    EXPECT_GT(player->Body.X, x);
    EXPECT_FLOAT_EQ(player->DeadFallVelocity(), 100);
    EXPECT_EQ(player->Body.Y, y);
}

TEST_F(PlayerTest, RespawnWaitsMoreThanThreeSecondsAndUntilBelowTheMap) {
    Start(Flat, 100, 320);
    player->Kill();
    EXPECT_FLOAT_EQ(player->DeadFallVelocity(), 0) << "a frog's kill starts from rest";
    // Falls 1200 px/s^2: well below the map long before 3 s.
    Run(180, 1.0f / 60);
    EXPECT_TRUE(player->IsDead()) << "3 s exactly is not enough";
    Run(2);
    EXPECT_FALSE(player->IsDead());
    EXPECT_FLOAT_EQ(player->Body.X, 100);
    EXPECT_FLOAT_EQ(player->Body.Y, 240);
    EXPECT_TRUE(player->FacingRight());
}

TEST_F(PlayerTest, DeadPlayerFallsThroughTiles) {
    Start(Flat, 100, 320);
    player->Kill();
    Run(60);
    EXPECT_GT(player->Body.Y, 400);
}

TEST_F(PlayerTest, WorldEdgesStopThePlayer) {
    Start(Flat, 20, 320);
    keys.Press(SDL_SCANCODE_LEFT);
    Run(30);
    EXPECT_FLOAT_EQ(player->Body.X, 0);
    EXPECT_FLOAT_EQ(player->Body.VX, 0);
    keys.ReleaseAll();
    keys.Press(SDL_SCANCODE_RIGHT);
    Run(300);
    EXPECT_FLOAT_EQ(player->Body.X + player->Body.W, 640);
}

TEST_F(PlayerTest, VictoryFreezesAndResetReturnsToStart) {
    Start(Flat, 100, 320);
    keys.Press(SDL_SCANCODE_RIGHT);
    Run(10);
    player->SetVictory(true);
    const float x = player->Body.X;
    Run(30);
    EXPECT_FLOAT_EQ(player->Body.X, x);
    EXPECT_FALSE(player->Body.GravityEnabled);
    player->Reset();
    EXPECT_FALSE(player->IsVictorious());
    EXPECT_FLOAT_EQ(player->Body.X, 100);
    EXPECT_FLOAT_EQ(player->Body.Y, 240);
}

TEST_F(PlayerTest, WalkFramesChangeAfterTwelveHundredths) {
    Start(Flat, 100, 320);
    keys.Press(SDL_SCANCODE_RIGHT);
    Run(1, 0.05f);
    const SpritePtr first = player->currentSprite();
    Run(1, 0.05f);
    EXPECT_EQ(player->currentSprite(), first);
    Run(1, 0.05f);
    EXPECT_NE(player->currentSprite(), first);
    EXPECT_EQ(player->currentSprite()->Name, "character_green_walk_b");
}

}  // namespace
}  // namespace cloudhop
