/*
 * Drives the first level's screen on small worlds built from text rows: music after a respawn,
 * sound failures printed and flushed, Reset reading the design as edited, and a texture count that
 * stops growing after warm-up. SetUp installs tiny settings globally and on the map; Start builds
 * the map, places frogs and makes the level from the document; Run steps it. Each test calls Start
 * before using level.
 */
#include <gtest/gtest.h>

#include "world/base/assets.hpp"
#include "world/base/commons.hpp"
#include "world/level/entity.hpp"
#include "game/platform/sound.hpp"
#include "game/screens/level1.hpp"
#include "world/edit/level_document.hpp"
#include "support/captured_output.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/recording_audio.hpp"
#include "support/tiny_world.hpp"

// The level screen: the world's events heard, the world and the design drawn.
namespace cloudhop {
namespace {

using namespace testing_support;

class LevelTest : public testing::Test {
protected:
    void SetUp() override {
        // Both the shared settings and the map get TinySettings; a test may swap the shared ones
        // afterwards, as the sound test does.
        SetSettings(std::make_shared<Settings>(TinySettings()));
        map.SetSettings(TinySettings());
    }

    void Start(const std::vector<std::string>& rows,
               const std::vector<std::pair<std::int64_t, std::int64_t>>& frogCells = {}) {
        Build(map, rows);
        for (auto [x, y] : frogCells) entities.Place("frog_idle", x, y, false);
        LevelSheets sheets{TinyBackgroundSheet(), TinyTileSheet(), TinyCharacterSheet(),
                           TinyEnemySheet()};
        // The level is made from document, whose tiles and entities stay editable through the
        // references below; Reset reads them again.
        auto made = NewLevel1FromSheets(document, sheets);
        // ASSERT_TRUE only returns from Start, so on failure the test body goes on with level as
        // it was.
        ASSERT_TRUE(made) << made.error().Message();
        level = std::move(*made);
    }

    void Run(int steps, PlayerInput input = {}) {
        for (int i = 0; i < steps; ++i) level->Step(input);
    }

    LevelDocument document{"unused-level.json", "unused-entities.json"};
    TileMap& map = document.Tiles();
    EntityMap& entities = document.Entities();
    std::unique_ptr<Level1> level;
};

// Six rows of ten cells with a full row of '#' at the bottom; the sound test reaches victory on it
// by holding Right for at most 120 steps.
const std::vector<std::string> Ground = {
    "..........", "..........", "..........", "..........", "...E......", "##########",
};

TEST_F(LevelTest, RespawnStartsTheMusicAgain) {
    Start({"..........", "..........", "..........", "..........", "...~......", "##########"});
    // Another track plays first, so the last check shows that the respawn started the level's
    // music and did not just leave it running.
    ASSERT_TRUE(PlayMusic("assets/music/other.wav"));
    Run(60, PlayerInput{PlayerInput::Right});
    ASSERT_TRUE(level->player().IsDead());
    // 240 steps at 60 a second give the death four seconds to end in a respawn.
    Run(60 * 4);
    EXPECT_FALSE(level->player().IsDead());
    EXPECT_EQ(musicPath(), "assets/music/level1.wav");
}

// The level's two sound failure lines, as the level prints them: on
// standard output and flushed at once, without the test flushing.
TEST_F(LevelTest, SoundFailuresArePrintedAndFlushedAtOnce) {
    auto audio = std::make_shared<RecordingAudio>();
    audio->failPlayers = "fake: no voice";
    setAudioOutput(audio);
    Settings on = TinySettings();
    on.SoundsEnabled = true;
    SetSettings(std::make_shared<Settings>(on));
    CapturedOutput out(stdout);
    Start({"..........", "..........", "..........", "..........", "...~......", "##########"});
    Run(60, PlayerInput{PlayerInput::Right});
    Run(60 * 4);
    // Read without flushing stdout, so it holds only what the level flushed itself.
    const std::string afterRespawn = out.Text();
    Start(Ground);
    for (int i = 0; i < 120 && !level->InVictory(); ++i) Run(1, PlayerInput{PlayerInput::Right});
    const std::string afterVictory = out.Text();
    out.Restore();
    ShutdownAudio();
    setAudioOutput(nullptr);

    ASSERT_TRUE(level->InVictory());
    const std::string music = "play music: " + resolveAssetPath("assets/music/level1.wav") + ": fake: no voice\n";
    EXPECT_EQ(afterRespawn, music);
    EXPECT_EQ(afterVictory,
              music + "play victory sound: " + resolveAssetPath("assets/sfx/player-win.wav") + ": fake: no voice\n");
}

TEST_F(LevelTest, ResetTakesUpTheDesignAsItIsNow) {
    Start(Ground, {{6, 4}});
    Run(30, PlayerInput{PlayerInput::Right});
    ASSERT_GT(level->player().Body.X, 100);
    // Placed after Start: the running level keeps its one frog until Reset rebuilds from the
    // edited entities.
    entities.Place("frog_idle", 2, 4, false);
    EXPECT_EQ(level->frogs().size(), 1u) << "placements reach play when it starts over";
    ASSERT_TRUE(level->Reset());
    EXPECT_FLOAT_EQ(level->player().Body.X, 100);
    EXPECT_FLOAT_EQ(level->player().Body.Y, 100);
    EXPECT_EQ(level->frogs().size(), 2u);
    EXPECT_EQ(level->world().StepCount(), 0);
}

TEST_F(LevelTest, TexturesStayFlatOverResetsAndDesignViews) {
    OffscreenCanvas canvas;
    SDLRenderer renderer(canvas.renderer());
    Start(Ground, {{4, 4}, {7, 4}});
    size_t afterWarmUp = 0;
    for (int i = 0; i < 100; ++i) {
        // Facing left shows the mirrored pictures, made once for every reset.
        Run(2, PlayerInput{PlayerInput::Left});
        ASSERT_TRUE(level->Render(renderer));
        ASSERT_TRUE(level->Reset());
        ASSERT_TRUE(level->RenderDesign(renderer, static_cast<float>(i % 3) * 64));
        // Counted after four rounds, once the plain and mirrored pictures exist; the remaining 96
        // rounds must add none.
        if (i == 3) afterWarmUp = renderer.TextureCount();
    }
    EXPECT_GT(afterWarmUp, 0u);
    EXPECT_EQ(renderer.TextureCount(), afterWarmUp);
}

}  // namespace
}  // namespace cloudhop
