#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/commons.hpp"
#include "engine/editor.hpp"
#include "engine/input.hpp"
#include "engine/sdl_audio.hpp"
#include "engine/sound.hpp"
#include "engine/tile.hpp"
#include "levels/level1.hpp"
#include "screens.hpp"
#include "support/captured_output.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/recording_audio.hpp"
#include "support/sdl_events.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;

bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 100; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The real screens over the shipped level, drawn offscreen.
class ScreensTest : public testing::Test {
protected:
    void SetUp() override {
        output = std::make_shared<RecordingAudio>();
        setAudioOutput(output);
        ASSERT_TRUE(screens.Startup(canvas.renderer())) << "the shipped level must load";
    }
    void TearDown() override { screens.Release(); }
    void Send(const SDL_Event& e) { ASSERT_TRUE(screens.Event(e)); }
    // A frame of the given number of steps, drawn unless a step ends it.
    bool Frame(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            if (!screens.Step()) return false;
        }
        EXPECT_TRUE(screens.Draw());
        return true;
    }

    OffscreenCanvas canvas;
    std::shared_ptr<RecordingAudio> output;
    ScriptedInput keys;
    Screens screens{keys};
};

TEST_F(ScreensTest, TheScreensShareOneCopyOfEachSheet) {
    const pickerTab& tiles = screens.editor()->tabs()[0];
    const pickerTab& characters = screens.editor()->tabs()[1];
    EXPECT_EQ(tiles.sheet, screens.tilemap()->PhysicsSheet()) << "the level draws the editor's tile sheet";
    const SpritePtr player = screens.level()->player().currentSprite();
    const auto same = characters.sheet->Sprite(player->Name);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, player) << "the player's sprites come from the editor's character sheet";
}

TEST_F(ScreensTest, ThePlayerReadsTheKeysTheScreensWereGiven) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    for (int i = 0; i < 60; ++i) Frame();
    const float x = screens.level()->player().Body.X;
    keys.Press(PlayerInput::Right);
    for (int i = 0; i < 30; ++i) Frame();
    keys.ReleaseAll();
    EXPECT_GT(screens.level()->player().Body.X, x + 50);
}

TEST_F(ScreensTest, MenuModeSendsKeysOnlyToTheMenu) {
    const bool debug = DebugPhysics();
    Send(KeyDown(SDL_SCANCODE_P));
    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    Send(KeyDown(SDL_SCANCODE_1));
    EXPECT_EQ(DebugPhysics(), debug);
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu);
    EXPECT_TRUE(Frame());
}

TEST_F(ScreensTest, StartEscapeAndResume) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    ASSERT_EQ(screens.mode(), Screens::Mode::Play);
    EXPECT_EQ(musicPath(), "assets/music/level1.wav");
    EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 1; }));
    for (int i = 0; i < 30; ++i) Frame();
    const float x = screens.level()->player().Body.X;
    const float y = screens.level()->player().Body.Y;

    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu);
    EXPECT_EQ(screens.menu().buttonLabels()[0], "Resume");
    EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 0; })) << "the music stops";
    Frame();
    EXPECT_EQ(screens.level()->player().Body.X, x) << "the menu advances nothing";
    EXPECT_EQ(screens.level()->player().Body.Y, y);

    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    EXPECT_EQ(screens.mode(), Screens::Mode::Play);
    EXPECT_EQ(screens.level()->player().Body.Y, 100) << "resuming resets the level";
    EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 1; })) << "and the music";
}

// A machine without a usable sound device: Start New plays on, silently,
// after one line on standard error.
TEST_F(ScreensTest, StartNewWithoutASoundDevice) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
    setAudioOutput(NewSDLAudioOutput());
    CapturedOutput err(stderr);
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    EXPECT_EQ(screens.mode(), Screens::Mode::Play);
    for (int i = 0; i < 10; ++i) Frame();
    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    EXPECT_EQ(screens.mode(), Screens::Mode::Play);
    ShutdownAudio();
    err.Restore();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    const std::string text = err.Text();
    EXPECT_TRUE(text.starts_with("audio: unavailable (")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(ScreensTest, PTogglesTheOverlayInPlayAndInTheEditor) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    const bool debug = DebugPhysics();
    Send(KeyDown(SDL_SCANCODE_P));
    EXPECT_NE(DebugPhysics(), debug);
    EXPECT_TRUE(Frame());
    Send(KeyDown(SDL_SCANCODE_1));
    ASSERT_EQ(screens.mode(), Screens::Mode::Edit);
    Send(KeyDown(SDL_SCANCODE_P));
    EXPECT_EQ(DebugPhysics(), debug);
}

// Key 1 switches between play and edit; both ways the level starts over,
// and Escape from the editor comes back to it on Resume.
TEST_F(ScreensTest, KeyOneSwitchesModesAndEachSwitchStartsTheLevelOver) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    keys.Press(PlayerInput::Right);
    Frame(30);
    keys.ReleaseAll();
    ASSERT_GT(screens.level()->player().Body.X, 100);
    Send(KeyDown(SDL_SCANCODE_1));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit);
    EXPECT_FLOAT_EQ(screens.level()->player().Body.X, 100);
    EXPECT_EQ(screens.editor()->CameraX(), 0);

    // The editor holds everything still and edits only the designed level.
    Send(KeyDown(SDL_SCANCODE_I));
    EXPECT_TRUE(screens.editor()->pickerOpen());
    const std::int64_t steps = screens.level()->world().StepCount();
    Frame(10);
    EXPECT_EQ(screens.level()->world().StepCount(), steps);

    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu);
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit) << "Resume goes back to the editor";

    Send(KeyDown(SDL_SCANCODE_1));
    EXPECT_EQ(screens.mode(), Screens::Mode::Play);
    EXPECT_FALSE(screens.editor()->pickerOpen()) << "leaving the editor closes the picker";
    Frame(10);
    EXPECT_EQ(screens.level()->world().StepCount(), 10);

    // Holding the key down switches with every repeat.
    Send(KeyDown(SDL_SCANCODE_1, true));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit);
    Send(KeyDown(SDL_SCANCODE_KP_1));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit) << "only the 1 of the main row";
}

// In play the editor gets no events: clicks place nothing.
TEST_F(ScreensTest, ClicksInPlayEditNothing) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    const size_t tiles = screens.tilemap()->Tiles.size();
    Send(ButtonDown(SDL_BUTTON_LEFT, 100, 100));
    Send(ButtonDown(SDL_BUTTON_RIGHT, 100, 650));
    Send(KeyDown(SDL_SCANCODE_I));
    EXPECT_EQ(screens.tilemap()->Tiles.size(), tiles);
    EXPECT_FALSE(screens.editor()->pickerOpen());
}

TEST_F(ScreensTest, TheVictoryFrameDrawsNothingAndTheNextShowsTheMenu) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    Level1& level = *screens.level();
    const TileMap& map = *screens.tilemap();
    const PlacedTile* exit = nullptr;
    for (const PlacedTile& t : map.Tiles) {
        if (t.Name == "sign_exit") exit = &t;
    }
    ASSERT_NE(exit, nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    PhysicsBody& body = level.world().player().Body;
    body.X = GridToWorld(exit->GridX) + 10;
    body.Y = GridToWorld(exit->GridY) + 64 - body.H - 1;
    body.VY = 0;
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(level.InVictory());
    int frames = 0;
    while (Frame(30)) ++frames;
    EXPECT_EQ(frames, 19) << "ten seconds of half-second frames";
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu);
    EXPECT_EQ(screens.menu().buttonLabels()[0], "Start New");
    EXPECT_FALSE(level.InVictory());
    EXPECT_TRUE(Frame());
}

}  // namespace
}  // namespace cloudhop
