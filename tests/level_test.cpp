/*
 * Drives Level1, built from tiny sheets over a map written as text rows, by calling Update with
 * fixed frame times and reading the player, frogs, camera, victory state, music and printed
 * output. Settings and the editor switch are global, so SetUp installs tiny settings and turns the
 * editor off, and TearDown turns it off again. Start builds the map and places frogs as entities
 * before the level is made. Run(1, 0) steps with zero time, so a body placed by hand is judged
 * where it is without moving first.
 */
#include <gtest/gtest.h>

#include "engine/assets.hpp"
#include "engine/commons.hpp"
#include "engine/entity.hpp"
#include "engine/sound.hpp"
#include "levels/level1.hpp"
#include "support/captured_output.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/recording_audio.hpp"
#include "support/tiny_world.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;

// One step of a 60 Hz frame.
constexpr float Frame = 1.0f / 60;

class LevelTest : public testing::Test {
protected:
    void SetUp() override {
        // Settings are installed globally and in the map before each level is built from them.
        SetSettings(std::make_shared<Settings>(TinySettings()));
        SetEditorActive(false);
        map.SetSettings(TinySettings());
    }
    void TearDown() override { SetEditorActive(false); }

    void Start(const std::vector<std::string>& rows,
               const std::vector<std::pair<std::int64_t, std::int64_t>>& frogCells = {}) {
        // In Ground, '#' fills the bottom row and 'E' sits in column 3 of row 4.
        Build(map, rows);
        for (auto [x, y] : frogCells) entities.Place("frog_idle", x, y, false);
        LevelSheets sheets{TinyBackgroundSheet(), TinyTileSheet(), TinyCharacterSheet(),
                           TinyEnemySheet()};
        // Frogs placed before this call are the ones the level starts with.
        auto made = NewLevel1FromSheets(map, &entities, sheets, keys);
        ASSERT_TRUE(made) << made.error().Message();
        level = std::move(*made);
    }

    void Run(int frames, float dt = Frame) {
        for (int i = 0; i < frames; ++i) level->Update(dt);
    }

    PhysicsBody& Body() { return level->player().Body; }

    TileMap map{"unused-level.json"};
    EntityMap entities{"unused-entities.json"};
    ScriptedKeys keys;
    std::unique_ptr<Level1> level;
};

const std::vector<std::string> Ground = {
    "..........", "..........", "..........", "..........", "...E......", "##########",
};

TEST_F(LevelTest, ExitNeedsOnePixelOfOverlap) {
    Start(Ground);
    Run(30);
    ASSERT_TRUE(Body().OnGround);
    // With tiles 64 pixels wide, the exit's column starts at x 192, so this puts the player's
    // right edge exactly against it with no overlap. Moving one more pixel makes them overlap.
    Body().X = 192 - Body().W;
    Run(1, 0);
    EXPECT_FALSE(level->InVictory()) << "edge to edge";
    Body().X += 1;
    Run(1, 0);
    EXPECT_TRUE(level->InVictory());
    EXPECT_TRUE(level->player().IsVictorious());
}

// A map placement whose name only contains "exit" must not count as the exit, even when the player
// stands inside its cell at x 130.
TEST_F(LevelTest, OnlyTheExactExitNameWins) {
    Build(map, {"..........", "..........", "..........", "..........", "..........", "##########"});
    map.Place("sign_exit_old", 2, 4, false);
    Start({});
    Run(30);
    Body().X = 130;
    Run(1, 0);
    EXPECT_FALSE(level->InVictory());
}

TEST_F(LevelTest, VictoryFreezesFrogsAndCameraThenCompletesAfterTenSeconds) {
    Start(Ground, {{7, 4}});
    Run(30);
    Body().X = 180;
    Run(1, 0);
    ASSERT_TRUE(level->InVictory());
    // The frog position and camera are recorded at the moment of victory so the test can check
    // that both stay frozen.
    const float frogX = level->frogs()[0]->Body.X;
    const float camera = map.CameraX;
    // 599 frames of 1/60 s come to just under ten seconds, so victory is not yet complete; two
    // more frames pass ten seconds.
    Run(599, 1.0f / 60);
    EXPECT_FALSE(level->VictoryComplete());
    EXPECT_EQ(level->frogs()[0]->Body.X, frogX);
    EXPECT_EQ(map.CameraX, camera);
    Run(2, 1.0f / 60);
    EXPECT_TRUE(level->VictoryComplete());
    level->Reset();
    EXPECT_FALSE(level->VictoryComplete());
    EXPECT_FALSE(level->player().IsVictorious());
}

// Each case puts the player's bottom edge at the given offset from the frog's top and sets its
// vertical speed. From 4 above to 16 below the top, with no upward speed, the frog is stomped and
// the player bounces to VY -500. At -5 the player does not touch the frog. At 17, or when moving
// up at 8, the player is killed.
TEST_F(LevelTest, StompWindowIsFourAboveToSixteenBelowTheFrogsTop) {
    struct Case {
        float bottomBelowTop;
        float vy;
        bool stomped, killed;
    };
    const Case cases[] = {
        {-5, 0, false, false}, {-4, 0, true, false},  {0, 100, true, false},
        {16, 0, true, false},  {17, 0, false, true},  {8, -10, false, true},
    };
    for (const Case& c : cases) {
        // The map, entities and settings are rebuilt for each case so that no frog or player state
        // carries over.
        map = TileMap("unused-level.json");
        entities = EntityMap("unused-entities.json");
        SetUp();
        Start(Ground, {{6, 4}});
        Run(40);
        const PhysicsBody& frog = level->frogs().at(0)->Body;
        ASSERT_TRUE(frog.OnGround);
        // Four pixels right of the frog's left edge, so the player overlaps the frog horizontally.
        Body().X = frog.X + 4;
        Body().Y = frog.Y + c.bottomBelowTop - Body().H;
        Body().VY = c.vy;
        Run(1, 0);
        SCOPED_TRACE(testing::Message() << "bottom " << c.bottomBelowTop << " vy " << c.vy);
        EXPECT_EQ(level->frogs().at(0)->State() == enemies::frogStomped, c.stomped);
        EXPECT_EQ(Body().VY == -500, c.stomped);
        EXPECT_EQ(level->player().IsDead(), c.killed);
    }
}

TEST_F(LevelTest, TwoFrogsSideBySideAreStompedInOneFrame) {
    Start(Ground, {{5, 4}, {6, 4}});
    Run(40);
    const PhysicsBody& a = level->frogs().at(0)->Body;
    const PhysicsBody& b = level->frogs().at(1)->Body;
    ASSERT_LT(a.X + a.W, b.X + 20);
    // The player is centred between the right edge of frog a and the left edge of frog b, so it
    // covers both at once.
    Body().X = (a.X + a.W + b.X) / 2 - Body().W / 2;
    Body().Y = a.Y - Body().H;
    Body().VY = 50;
    Run(1, 0);
    EXPECT_EQ(level->frogs()[0]->State(), enemies::frogStomped);
    EXPECT_EQ(level->frogs()[1]->State(), enemies::frogStomped);
    // Two stomps in one frame still give a single bounce to -500.
    EXPECT_FLOAT_EQ(Body().VY, -500);
    EXPECT_FALSE(level->player().IsDead());
}

// The camera centres the player in a 1280-pixel view: at X 1000 it sits at X + W/2 - 640. At X
// 2500 it is held at the map's end, 40 * 64 - 1280 = 1280, and at X 100 it is held at 0.
TEST_F(LevelTest, CameraFollowsWithinTheMap) {
    std::vector<std::string> wide(6, std::string(40, '.'));
    wide[5] = std::string(40, '#');
    Start(wide);
    Run(30);
    Body().X = 1000;
    Run(1, 0);
    EXPECT_FLOAT_EQ(map.CameraX, 1000 + Body().W / 2 - 640);
    Body().X = 2500;
    Run(1, 0);
    EXPECT_FLOAT_EQ(map.CameraX, 40 * 64 - 1280);
    Body().X = 100;
    Run(1, 0);
    EXPECT_FLOAT_EQ(map.CameraX, 0);
}

// Ground is 10 tiles, or 640 pixels, narrower than the view, so the camera never moves off 0.
TEST_F(LevelTest, NarrowMapKeepsTheCameraAtZero) {
    Start(Ground);
    Run(30);
    Body().X = 500;
    Run(1, 0);
    EXPECT_FLOAT_EQ(map.CameraX, 0);
}

// Turning the editor on resets the level once on the next update, putting the player at (100, 100)
// and the camera at 0. After that, values set by hand are held. Frogs placed while editing join
// play only at the next reset, and turning the editor off resumes play with Right still held.
TEST_F(LevelTest, SwitchingTheEditorOnResetsOnceThenHolds) {
    Start(Ground, {{6, 4}});
    keys.Press(SDL_SCANCODE_RIGHT);
    Run(30);
    ASSERT_GT(Body().X, 100);
    map.CameraX = 50;
    SetEditorActive(true);
    Run(1);
    EXPECT_FLOAT_EQ(Body().X, 100);
    EXPECT_FLOAT_EQ(Body().Y, 100);
    EXPECT_FLOAT_EQ(map.CameraX, 0);
    Body().X = 300;
    map.CameraX = 64;
    Run(5);
    EXPECT_FLOAT_EQ(Body().X, 300) << "held, not reset again";
    EXPECT_FLOAT_EQ(map.CameraX, 64);
    entities.Place("frog_idle", 2, 4, false);
    EXPECT_EQ(level->frogs().size(), 1u) << "new placements reach play at the next reset";
    SetEditorActive(false);
    Run(1);
    EXPECT_GT(Body().X, 300);
}

// Four seconds of frames cover the respawn after death, and the respawn must put the level's own
// music back in place of what was playing.
TEST_F(LevelTest, RespawnStartsTheMusicAgain) {
    Start(Ground);
    Run(30);
    ASSERT_TRUE(PlayMusic("assets/music/other.wav"));
    level->player().Kill();
    Run(60 * 4);
    EXPECT_FALSE(level->player().IsDead());
    EXPECT_EQ(musicPath(), "assets/music/level1.wav");
}

// The level's two sound failure lines, as the level prints them: on
// standard output and flushed at once, without the test flushing.
TEST_F(LevelTest, SoundFailuresArePrintedAndFlushedAtOnce) {
    // The recording output refuses to start any player, with the given message, so each attempt to
    // play prints a failure line.
    auto audio = std::make_shared<RecordingAudio>();
    audio->failPlayers = "fake: no voice";
    setAudioOutput(audio);
    Settings on = TinySettings();
    on.SoundsEnabled = true;
    SetSettings(std::make_shared<Settings>(on));
    Start(Ground);
    Run(30);
    CapturedOutput out(stdout);
    level->player().Kill();
    Run(60 * 4);
    const std::string afterRespawn = out.Text();
    Body().X = 180;
    Run(1, 0);
    const std::string afterVictory = out.Text();
    out.Restore();
    // Audio and the output must be undone here, since both are global and would affect later
    // tests.
    ShutdownAudio();
    setAudioOutput(nullptr);

    ASSERT_TRUE(level->InVictory());
    const std::string music = "play music: " + resolveAssetPath("assets/music/level1.wav") + ": fake: no voice\n";
    EXPECT_EQ(afterRespawn, music);
    EXPECT_EQ(afterVictory,
              music + "play victory sound: " + resolveAssetPath("assets/sfx/player-win.wav") + ": fake: no voice\n");
}

// Warm-up ends at the fourth pass. After it, repeated resets, editor switches and renders must not
// add textures, so the count stays where it was.
TEST_F(LevelTest, TexturesStayFlatOverResetsAndEditorSwitches) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    Start(Ground, {{4, 4}, {7, 4}});
    size_t afterWarmUp = 0;
    for (int i = 0; i < 100; ++i) {
        SetEditorActive(i % 2 == 0);
        Run(2);
        ASSERT_TRUE(level->Render(renderer));
        level->Reset();
        ASSERT_TRUE(level->Render(renderer));
        if (i == 3) afterWarmUp = renderer.TextureCount();
    }
    EXPECT_GT(afterWarmUp, 0u);
    EXPECT_EQ(renderer.TextureCount(), afterWarmUp);
}

}  // namespace
}  // namespace cloudhop
