/*
 * Drives the real Screens over the shipped level, drawn to an offscreen canvas, and checks how
 * mode switches, input, music and the victory sequence interact. Send delivers an SDL event and
 * asserts that Screens::Event succeeded. Frame runs Screens::Step a given number of times and
 * draws only if no step ended the frame. RecordingOutput is installed before Startup to catch
 * sound, so a test can count playing players; those counts are polled through Eventually rather
 * than read once. A click at (640, 288) hits the menu's first button, Start New or Resume.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/commons.hpp"
#include "engine/editor.hpp"
#include "engine/input.hpp"
#include "engine/sound.hpp"
#include "engine/tile.hpp"
#include "levels/level1.hpp"
#include "screens.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/sdl_events.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;

// Records what the game does with its sounds, without a device.
class RecordingPlayer : public AudioPlayer {
public:
    // Play and Pause only set a flag, which IsPlaying and BufferedSize report.
    void Play() override { playing = true; }
    void Pause() override { playing = false; }
    bool IsPlaying() override { return playing; }
    std::int64_t BufferedSize() override { return playing ? 1 : 0; }
    Result<void> SeekStart() override { return {}; }
    // Atomic, so PlayingCount may read it while another thread sets it.
    std::atomic<bool> playing{false};
};

class RecordingOutput : public AudioOutput {
public:
    class Context : public AudioContext {
    public:
        explicit Context(RecordingOutput& out) : out_(out) {}
        // Each new sound becomes a RecordingPlayer, added to the output's list under its mutex;
        // the sound data is dropped.
        Result<std::shared_ptr<AudioPlayer>> NewPlayer(SoundData) override {
            auto p = std::make_shared<RecordingPlayer>();
            std::lock_guard lock(out_.mutex);
            out_.players.push_back(p);
            return p;
        }

    private:
        RecordingOutput& out_;
    };
    // The format arguments are ignored; each context refers back to this output, which must
    // outlive it.
    Result<std::shared_ptr<AudioContext>> CreateContext(int, int, int) override {
        return std::make_shared<Context>(*this);
    }
    // The lock guards the list; the flags themselves are atomic.
    size_t PlayingCount() {
        std::lock_guard lock(mutex);
        size_t n = 0;
        for (auto& p : players) n += p->playing ? 1 : 0;
        return n;
    }
    std::mutex mutex;
    std::vector<std::shared_ptr<RecordingPlayer>> players;
};

// Checks up to 100 times 10 ms apart, then once more, which gives about one second.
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
        output = std::make_shared<RecordingOutput>();
        // The recorder goes in before Startup so that every sound the game makes is recorded.
        setAudioOutput(output);
        ASSERT_TRUE(screens.Startup(canvas.renderer())) << "the shipped level must load";
    }
    void TearDown() override { screens.Release(); }
    void Send(const SDL_Event& e) { ASSERT_TRUE(screens.Event(e)); }
    // A frame of the given number of steps, drawn unless a step ends it.
    bool Frame(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            // A false step ends the frame: the remaining steps and the draw are skipped.
            if (!screens.Step()) return false;
        }
        EXPECT_TRUE(screens.Draw());
        return true;
    }

    void ReachTheExit();

    OffscreenCanvas canvas;
    std::shared_ptr<RecordingOutput> output;
    ScriptedInput keys;
    // Built from keys, which must be declared first because members are built in declaration
    // order.
    Screens screens{keys};
};

TEST_F(ScreensTest, TheScreensShareOneCopyOfEachSheet) {
    // Tab 0 holds the tiles and tab 1 the characters; pointer equality means one shared sheet.
    const pickerTab& tiles = screens.editor()->tabs()[0];
    const pickerTab& characters = screens.editor()->tabs()[1];
    EXPECT_EQ(tiles.sheet, screens.tilemap()->PhysicsSheet()) << "the level draws the editor's tile sheet";
    const SpritePtr player = screens.level()->player().currentSprite();
    const auto same = characters.sheet->Sprite(player->Name);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, player) << "the player's sprites come from the editor's character sheet";
}

TEST_F(ScreensTest, ThePlayerReadsTheKeysTheScreensWereGiven) {
    // The click starts play and 60 frames let the player land; then 30 frames at 200 px/s move it
    // about 100 px.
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
    // One recorded player plays once the level's music starts.
    EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 1; }));
    for (int i = 0; i < 30; ++i) Frame();
    const float x = screens.level()->player().Body.X;
    const float y = screens.level()->player().Body.Y;

    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu);
    EXPECT_EQ(screens.menu().buttonLabels()[0], "Resume");
    EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 0; })) << "the music stops";
    Frame();
    // The menu frame still draws, but Step advances nothing.
    EXPECT_EQ(screens.level()->player().Body.X, x) << "the menu advances nothing";
    EXPECT_EQ(screens.level()->player().Body.Y, y);

    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    EXPECT_EQ(screens.mode(), Screens::Mode::Play);
    // Y 100 is the level's start, so the 30 frames of play are undone.
    EXPECT_EQ(screens.level()->player().Body.Y, 100) << "resuming resets the level";
    EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 1; })) << "and the music";
}

TEST_F(ScreensTest, PTogglesTheOverlayInPlayAndInTheEditor) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    // The overlay flag is global, so the test compares with the value it found, not a fixed one.
    const bool debug = DebugPhysics();
    Send(KeyDown(SDL_SCANCODE_P));
    EXPECT_NE(DebugPhysics(), debug);
    EXPECT_TRUE(Frame());
    Send(KeyDown(SDL_SCANCODE_1));
    ASSERT_EQ(screens.mode(), Screens::Mode::Edit);
    // P in the editor flips the overlay back.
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
    // X 100 means that entering the editor reset the level.
    EXPECT_FLOAT_EQ(screens.level()->player().Body.X, 100);
    EXPECT_EQ(screens.editor()->CameraX(), 0);

    // The editor holds everything still and edits only the designed level.
    Send(KeyDown(SDL_SCANCODE_I));
    EXPECT_TRUE(screens.editor()->pickerOpen());
    // While the editor is open, the world takes no steps.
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
    // Exactly 10 steps means the switch restarted the step count at zero.
    EXPECT_EQ(screens.level()->world().StepCount(), 10);

    // Holding the key down switches with every repeat.
    Send(KeyDown(SDL_SCANCODE_1, true));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit);
    // The keypad 1 is a different scancode and is ignored.
    Send(KeyDown(SDL_SCANCODE_KP_1));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit) << "only the 1 of the main row";
}

// In play the editor gets no events: clicks place nothing.
TEST_F(ScreensTest, ClicksInPlayEditNothing) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    const size_t tiles = screens.tilemap()->Tiles.size();
    // In the editor, these inputs would place a tile, remove one or open the picker.
    Send(ButtonDown(SDL_BUTTON_LEFT, 100, 100));
    Send(ButtonDown(SDL_BUTTON_RIGHT, 100, 650));
    Send(KeyDown(SDL_SCANCODE_I));
    EXPECT_EQ(screens.tilemap()->Tiles.size(), tiles);
    EXPECT_FALSE(screens.editor()->pickerOpen());
}

// Starts play and puts the player at the exit: the next step wins.
void ScreensTest::ReachTheExit() {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    Level1& level = *screens.level();
    const PlacedTile* exit = nullptr;
    // If several sign_exit tiles exist, the last one in tile order is used.
    for (const PlacedTile& t : screens.tilemap()->Tiles) {
        if (t.Name == "sign_exit") exit = &t;
    }
    ASSERT_NE(exit, nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    PhysicsBody& body = level.world().player().Body;
    // Puts the body 10 px into the exit's column, with its bottom one pixel above the bottom of
    // the exit's 64 px cell, at rest.
    body.X = GridToWorld(exit->GridX) + 10;
    body.Y = GridToWorld(exit->GridY) + 64 - body.H - 1;
    body.VY = 0;
}

TEST_F(ScreensTest, TheVictoryFrameDrawsNothingAndTheNextShowsTheMenu) {
    ReachTheExit();
    Level1& level = *screens.level();
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(level.InVictory());
    // Each pass is 30 steps, or half a second; frames counts the passes that no step cut short.
    int frames = 0;
    while (Frame(30)) ++frames;
    // 19 full passes are 570 steps; the victory ends within the 30 steps of the twentieth pass,
    // about ten seconds in all.
    EXPECT_EQ(frames, 19) << "ten seconds of half-second frames";
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu);
    // After a win, the first button offers Start New rather than Resume.
    EXPECT_EQ(screens.menu().buttonLabels()[0], "Start New");
    EXPECT_FALSE(level.InVictory());
    EXPECT_TRUE(Frame());
}

// During the victory's pause a notice says the level is complete; before
// it, nothing stands there.
TEST_F(ScreensTest, TheVictoryPauseSaysLevelComplete) {
    const RGBA titleBlue{0, 0, 128, 255};
    // ReadBack copies the drawn canvas before At reads its pixels.
    const auto noticeShown = [&] {
        canvas.ReadBack();
        return canvas.At(620, 184) == titleBlue && canvas.At(836, 204) == titleBlue;
    };
    ReachTheExit();
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(screens.level()->InVictory());
    EXPECT_TRUE(noticeShown());
    // Counts black pixels in a 220 by 30 area where the message's large letters are drawn.
    int black = 0;
    for (int x = 530; x < 750; ++x) {
        for (int y = 240; y < 270; ++y) black += canvas.At(x, y) == RGBA{0, 0, 0, 255};
    }
    EXPECT_GT(black, 300) << "the large letters of the message";
    // 300 steps are five seconds, halfway through the pause.
    Frame(300);
    EXPECT_TRUE(noticeShown()) << "for the whole pause";
}

// Key 1 during the victory would take the win back and play on: it waits
// until the victory has played out.
TEST_F(ScreensTest, KeyOneIsIgnoredUntilTheVictoryHasPlayedOut) {
    ReachTheExit();
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(screens.level()->InVictory());
    // The key is ignored: neither the mode nor the victory changes.
    Send(KeyDown(SDL_SCANCODE_1));
    EXPECT_EQ(screens.mode(), Screens::Mode::Play);
    EXPECT_TRUE(screens.level()->InVictory());
    while (Frame(30)) {
    }
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu) << "the victory ends as ever";
}

// A death stops the music until the respawn; switching to the editor and
// back starts the level over before that, and the music with it.
TEST_F(ScreensTest, MusicComesBackAfterTheEditorIsSwitchedDuringADeath) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    ASSERT_TRUE(MusicPlaying());
    Frame(30);
    // Into the first water gap.
    PhysicsBody& body = screens.level()->world().player().Body;
    // 14 * 64 + 8 = 904 puts the body 8 px into column 14, and Y 600 puts it inside the water, so
    // the next frame kills the player.
    body.X = 14 * 64 + 8;
    body.Y = 600;
    Frame();
    ASSERT_TRUE(screens.level()->player().IsDead());
    ASSERT_FALSE(MusicPlaying()) << "the death stops the music";
    // Going to the editor and back before the respawn resets the level, which must restart the
    // music the death stopped.
    Send(KeyDown(SDL_SCANCODE_1));
    ASSERT_EQ(screens.mode(), Screens::Mode::Edit);
    Send(KeyDown(SDL_SCANCODE_1));
    ASSERT_EQ(screens.mode(), Screens::Mode::Play);
    EXPECT_TRUE(MusicPlaying()) << "the music is back";
    EXPECT_EQ(musicPath(), "assets/music/level1.wav");
}

}  // namespace
}  // namespace cloudhop
