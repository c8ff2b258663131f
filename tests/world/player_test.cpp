#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "world/base/commons.hpp"
#include "world/play/player.hpp"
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
        auto made = NewPlayerFromSheet(*TinyCharacterSheet(), x, groundTop - 80);
        ASSERT_TRUE(made) << made.error().Message();
        player = std::move(*made);
        Run(3);
        ASSERT_TRUE(player->Body.OnGround);
    }

    void Run(int steps) {
        for (int i = 0; i < steps; ++i) player->Update(map, keys.Held(), events);
    }

    // How high a jump from standing on flat ground rises when Up is held
    // for `held` steps and then let go.
    float RiseWithUpHeld(int held) {
        FreshMap();
        Start({"..........", "..........", "..........", "..........", "..........", "##########"}, 100, 320);
        const float ground = player->Body.Y;
        float highest = ground;
        for (int i = 0; i < 120; ++i) {
            player->Update(map, PlayerInput{i < held ? PlayerInput::Up : std::uint8_t{0}}, events);
            highest = std::min(highest, player->Body.Y);
        }
        return ground - highest;
    }

    // From a run on flat ground, Right and Up held: how far the jump goes
    // from the step it starts to the step it lands.
    float RunningJumpDistance() {
        FreshMap();
        Start({std::string(20, '.'), std::string(20, '.'), std::string(20, '.'), std::string(20, '.'),
               std::string(20, '.'), std::string(20, '#')},
              100, 320);
        for (int i = 0; i < 30; ++i) player->Update(map, PlayerInput{PlayerInput::Right}, events);
        const float takeOff = player->Body.X;
        do {
            player->Update(map, PlayerInput{PlayerInput::Right | PlayerInput::Up}, events);
        } while (!player->Body.OnGround);
        return player->Body.X - takeOff;
    }

    // Running off the end of a ledge and jumping at the best moment, Up held
    // to the top: how far past the ledge end his front edge is when he comes
    // back down to the ledge's height. A gap that much wide can be crossed.
    float ReachPastALedge(const std::vector<std::string>& rows, float ledgeEnd) {
        float best = 0;
        for (int jumpAt = 0; jumpAt < 200; ++jumpAt) {
            FreshMap();
            Start(rows, 100, 320);
            for (int i = 0; i < jumpAt; ++i) player->Update(map, PlayerInput{PlayerInput::Right}, events);
            events.Clear();
            player->Update(map, PlayerInput{PlayerInput::Right | PlayerInput::Up}, events);
            if (!events.Has(WorldEvent::Jumped)) continue;
            while (player->Body.VY < 0 || player->Body.Y + player->Body.H < 320) {
                player->Update(map, PlayerInput{PlayerInput::Right | PlayerInput::Up}, events);
            }
            best = std::max(best, player->Body.X + player->Body.W - ledgeEnd);
        }
        return best;
    }

    TileMap map{"unused-level.json"};
    ScriptedInput keys;
    WorldEvents events;
    std::optional<Player> player;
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
    keys.Press(PlayerInput::Up);
    int jumps = 0;
    for (int i = 0; i < 180; ++i) {
        const bool grounded = player->Body.OnGround;
        player->Update(map, keys.Held(), events);
        if (grounded && player->Body.VY < -500) ++jumps;
    }
    EXPECT_EQ(jumps, 1) << "holding up jumps once, also after landing";
    EXPECT_TRUE(player->Body.OnGround);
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
    EXPECT_NEAR(before - player->Body.Y, 60, 1.5);
    EXPECT_TRUE(player->IsClimbing());
}

TEST_F(PlayerTest, LaddersAreCaughtInTheAirByAPressOrOnTheWayDown) {
    const std::vector<std::string> rows{"..H.......", "..H.......", "..H.......", "..........", "..........",
                                        "##########"};
    // Falling past a ladder, a press of Up catches it.
    Start(rows, 130, 320);
    player->Body.Y = 60;
    player->Body.OnGround = false;
    Run(2);
    keys.Press(PlayerInput::Up);
    Run(1);
    EXPECT_TRUE(player->IsClimbing());

    // A jump under a ladder with Up held rises into it without catching
    // it; on the way down it is caught.
    FreshMap();
    Start(rows, 130, 320);
    keys.Press(PlayerInput::Up);
    bool climbedRising = false;
    bool climbed = false;
    for (int i = 0; i < 60 && !climbed; ++i) {
        const bool rising = player->Body.VY < 0 || i == 0;
        player->Update(map, keys.Held(), events);
        climbed = player->IsClimbing();
        climbedRising = climbedRising || (climbed && rising);
    }
    EXPECT_FALSE(climbedRising);
    EXPECT_TRUE(climbed);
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
    keys.Press(PlayerInput::Right);
    Run(60);
    EXPECT_LT(player->Body.X + player->Body.W, 257);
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
    Run(1);
    EXPECT_FALSE(player->IsDead()) << "edge to edge is no contact";
    Run(1);
    EXPECT_TRUE(player->IsDead());
    EXPECT_GT(player->Body.X, x);
    EXPECT_FLOAT_EQ(player->DeadFallVelocity(), 100);
    EXPECT_EQ(player->Body.Y, y);
}

TEST_F(PlayerTest, RespawnComesWithinASecond) {
    Start(Flat, 100, 320);
    player->Kill(events);
    EXPECT_FLOAT_EQ(player->DeadFallVelocity(), 0) << "a frog's kill starts from rest";
    Run(Player::RespawnSteps);
    EXPECT_TRUE(player->IsDead()) << "the fall is shown first";
    Run(1);
    EXPECT_FALSE(player->IsDead());
    EXPECT_LT(Player::RespawnSteps + 1, StepsPerSecond);
    EXPECT_FLOAT_EQ(player->Body.X, 100);
    EXPECT_FLOAT_EQ(player->Body.Y, 240);
    EXPECT_TRUE(player->FacingRight());
    EXPECT_EQ(player->SafeSteps(), Player::SafeStepsAfterRespawn);
}

TEST_F(PlayerTest, DeadPlayerFallsThroughTiles) {
    Start(Flat, 100, 320);
    player->Kill(events);
    Run(50);
    EXPECT_GT(player->Body.Y, 400);
}

TEST_F(PlayerTest, WorldEdgesStopThePlayer) {
    Start(Flat, 20, 320);
    keys.Press(PlayerInput::Left);
    Run(30);
    EXPECT_FLOAT_EQ(player->Body.X, 0);
    EXPECT_FLOAT_EQ(player->Body.VX, 0);
    keys.ReleaseAll();
    keys.Press(PlayerInput::Right);
    Run(300);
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
    Run(Player::WalkFrameSteps - 2);
    EXPECT_EQ(player->currentSprite(), first);
    Run(1);
    EXPECT_NE(player->currentSprite(), first);
    EXPECT_EQ(player->currentSprite()->Name, "character_green_walk_b");
}

// Forgiveness. Each test runs the player on the plain tiles with one input
// per step and looks at where a jump starts and how high it goes.

// Runs from x 100 on a ledge ending at x 640 with ground again from x 3200
// (row 5, its top at y 320), the given input per step.
const std::vector<std::string> LedgeAndGap = {
    std::string(60, '.'), std::string(60, '.'), std::string(60, '.'),
    std::string(60, '.'), std::string(60, '.'), std::string(10, '#') + std::string(40, '.') + std::string(10, '#'),
};

constexpr std::uint8_t R = PlayerInput::Right;
constexpr std::uint8_t U = PlayerInput::Up;

// Up pressed the given number of steps after the player walked off the
// ledge (steps that ended in the air): within CoyoteSteps it still jumps.
TEST_F(PlayerTest, AJumpJustAfterWalkingOffALedgeStillWorks) {
    struct Case {
        int stepsInAir;
        bool jumps;
    };
    const Case cases[] = {{1, true}, {3, true}, {Player::CoyoteSteps, true}, {Player::CoyoteSteps + 1, false},
                          {Player::CoyoteSteps + 10, false}};
    for (const Case& c : cases) {
        FreshMap();
        Start(LedgeAndGap, 500, 320);
        int inAir = 0;
        while (inAir < c.stepsInAir) {
            player->Update(map, PlayerInput{R}, events);
            inAir = player->Body.OnGround ? 0 : inAir + 1;
        }
        events.Clear();
        player->Update(map, PlayerInput{static_cast<std::uint8_t>(R | U)}, events);
        EXPECT_EQ(events.Has(WorldEvent::Jumped), c.jumps) << c.stepsInAir << " steps in the air";
        EXPECT_EQ(player->Body.VY < 0, c.jumps) << c.stepsInAir << " steps in the air";
        // No second jump in the air after a grace jump.
        events.Clear();
        player->Update(map, PlayerInput{R}, events);
        player->Update(map, PlayerInput{static_cast<std::uint8_t>(R | U)}, events);
        EXPECT_FALSE(events.Has(WorldEvent::Jumped)) << c.stepsInAir << " steps in the air";
    }
}

// Up pressed (and let go at once, or held) the given number of steps before
// the step that lands: within JumpBufferSteps the jump happens on landing.
TEST_F(PlayerTest, AJumpPressedJustBeforeLandingHappensOnLanding) {
    struct Case {
        int early;
        bool held;
        bool jumps;
    };
    const Case cases[] = {{1, true, true},   {1, false, true},  {Player::JumpBufferSteps, true, true},
                          {Player::JumpBufferSteps, false, true}, {Player::JumpBufferSteps + 1, true, false},
                          {Player::JumpBufferSteps + 1, false, false}, {20, true, false}};
    // Made 150 px above the ground; how many steps until it stands?
    Build(map, Flat);
    auto made = NewPlayerFromSheet(*TinyCharacterSheet(), 100, 320 - 80 - 150);
    ASSERT_TRUE(made);
    player = *made;
    const Player dropped = *player;
    int landing = 0;
    while (!player->Body.OnGround) {
        player->Update(map, {}, events);
        ++landing;
    }
    for (const Case& c : cases) {
        *player = dropped;
        int jumpedAt = -1;
        for (int i = 0; i < landing + 10 && jumpedAt < 0; ++i) {
            const int press = landing - c.early;
            const bool up = c.held ? i >= press : i == press;
            events.Clear();
            player->Update(map, PlayerInput{up ? U : std::uint8_t{0}}, events);
            if (events.Has(WorldEvent::Jumped)) jumpedAt = i;
        }
        SCOPED_TRACE(testing::Message() << c.early << " steps early, " << (c.held ? "held" : "let go"));
        EXPECT_EQ(jumpedAt, c.jumps ? landing : -1) << "the step after the landing one starts the jump";
    }
}

// Up held for a while, then let go: the jump rises more the longer Up is
// held, and held to the top it is exactly the full jump.
TEST_F(PlayerTest, LettingGoOfUpEarlyCutsTheJumpShort) {
    struct Case {
        int held;
        float atLeast;
        float atMost;
    };
    const float full = RiseWithUpHeld(120);
    const Case cases[] = {{1, 30, 64}, {5, 60, 100}, {15, 120, 155}, {31, full, full}, {120, full, full}};
    float previous = 0;
    for (const Case& c : cases) {
        const float rise = RiseWithUpHeld(c.held);
        EXPECT_GE(rise, c.atLeast) << c.held << " steps";
        EXPECT_LE(rise, c.atMost) << c.held << " steps";
        EXPECT_GE(rise, previous) << c.held << " steps";
        previous = rise;
    }
}

// The jumps, measured as before the forgiveness rules were added: the full
// jump is as high and as long as it was; letting go of Up can only lower it.
// A jump may now start CoyoteSteps after running off a ledge, so a gap
// that wide more can be crossed; the jump itself is unchanged.
TEST_F(PlayerTest, JumpsAreNoHigherOrLongerThanBefore) {
    struct Row {
        const char* what;
        float before;  // measured with the rules as they were
        float now;
        float allowed;  // how much more it may be now
    };
    const float coyoteRun = Player::CoyoteSteps * Player::WalkSpeed * StepSeconds;
    const Row rows[] = {
        {"full jump from standing: rise, px", 155, RiseWithUpHeld(120), 0},
        {"running jump: take-off to landing, px", 206.6671f, RunningJumpDistance(), 0},
        {"running off a ledge: reach past its end, px", 243.3319f, ReachPastALedge(LedgeAndGap, 640), coyoteRun},
    };
    for (const Row& r : rows) {
        std::printf("%-45s before %8.3f  now %8.3f\n", r.what, r.before, r.now);
        EXPECT_LE(r.now, r.before + r.allowed + 0.001f) << r.what;
        if (r.allowed == 0) {
            EXPECT_NEAR(r.now, r.before, 0.001f) << r.what;
        }
    }
}

}  // namespace
}  // namespace cloudhop
