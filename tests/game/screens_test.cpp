/*
 * Drives the game's real Screens object, built over a sandboxed copy of the shipped level and
 * drawn to an offscreen canvas, by feeding it synthetic SDL events and stepping frames, then
 * checking mode changes, world state, audio and saved files. The ScreensTest fixture wires a
 * scripted keyboard, a sandbox and a recording audio output into the screens before Startup, and
 * gives each test helpers to send events, run frames, place the player at the exit and read
 * sandbox files. Audio playback is asynchronous, so music checks poll through Eventually instead
 * of reading the count once. GamepadScreensTest adds a virtual SDL joystick and pumps SDL's own
 * event queue into the screens, as the frame loop does. Remembered preferences are deleted before
 * and after every test so that one test's choices cannot reach the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <thread>

#include "world/base/commons.hpp"
#include "game/editor/editor.hpp"
#include "game/platform/input.hpp"
#include "game/platform/preferences.hpp"
#include "game/platform/sdl_audio.hpp"
#include "world/base/user_data.hpp"
#include "game/platform/sound.hpp"
#include "world/level/tile.hpp"
#include "game/screens/level1.hpp"
#include "game/screens/screens.hpp"
#include "support/captured_output.hpp"
#include "support/level_sandbox.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/recording_audio.hpp"
#include "support/sdl_events.hpp"

namespace cloudhop {
namespace {

using namespace testing_support;

// Polls the condition up to 100 times, 10 ms apart, then checks it once more, so a condition gets
// about one second to come true; the result of that last check is returned.
bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 100; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The real screens over a copy of the shipped level, drawn offscreen.
class ScreensTest : public testing::Test {
protected:
    // The recording output is installed before Startup, so playback started by the screens is
    // counted by it from the first event on.
    void SetUp() override {
        // Each test starts with no remembered choices.
        if (auto folder = UserDataFolder()) std::filesystem::remove(*folder + "/" + PreferencesFile);
        output = std::make_shared<RecordingAudio>();
        setAudioOutput(output);
        ASSERT_TRUE(screens.Startup(canvas.renderer())) << "the shipped level must load";
    }
    // The preferences file is removed again so that a setting changed here, such as the sound
    // switch, is not read by a later test.
    void TearDown() override {
        screens.Release();
        if (auto folder = UserDataFolder()) std::filesystem::remove(*folder + "/" + PreferencesFile);
    }
    // A fatal failure in this helper returns only from the helper; the calling test goes on with
    // its next line.
    void Send(const SDL_Event& e) { ASSERT_TRUE(screens.Event(e)); }
    // A frame of the given number of steps, drawn unless a step ends it.
    bool Frame(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            if (!screens.Step()) return false;
        }
        EXPECT_TRUE(screens.Draw());
        return true;
    }

    void ReachTheExit();
    // The level cell under a canvas position in the editor.
    SDL_FPoint CellCentre(std::int64_t gridX, std::int64_t gridY) {
        // Cells are 64 pixels wide and only the horizontal camera is subtracted: cell (16, 3) with
        // the camera at 640 gives x = 1056 - 640 = 416 and y = 224.
        return SDL_FPoint{static_cast<float>(64 * gridX + 32) - screens.editor()->CameraX(),
                          static_cast<float>(64 * gridY + 32)};
    }
    // Reads the whole file in binary mode from the sandbox, so the text can be compared byte for
    // byte with an encoded tilemap.
    std::string Read(const std::string& name) {
        std::ifstream in(sandbox.File(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    OffscreenCanvas canvas;
    std::shared_ptr<RecordingAudio> output;
    ScriptedInput keys;
    LevelSandbox sandbox;
    // Declared last, so it is built after keys and sandbox, which it is given, and destroyed
    // before them.
    Screens screens{keys, LevelFiles::In(sandbox.Path())};
};

TEST_F(ScreensTest, TheScreensShareOneCopyOfEachSheet) {
    // The editor's first tab holds the tiles and its second the characters; sharing is proved by
    // equal pointers, not by equal contents.
    const PickerTab& tiles = screens.editor()->tabs()[0];
    const PickerTab& characters = screens.editor()->tabs()[1];
    EXPECT_EQ(tiles.sheet, screens.tilemap()->PhysicsSheet()) << "the level draws the editor's tile sheet";
    const SpritePtr player = screens.level()->player().currentSprite();
    const auto same = characters.sheet->Sprite(player->Name);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, player) << "the player's sprites come from the editor's character sheet";
}

TEST_F(ScreensTest, ThePlayerReadsTheKeysTheScreensWereGiven) {
    // Buttons sit 90 pixels apart with centres at 252 + 36 + 90 * n, so (640, 288) is the first
    // button, here Start New.
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    // Sixty frames let the player land before its position is taken.
    for (int i = 0; i < 60; ++i) Frame();
    const float x = screens.level()->player().Body.X;
    keys.Press(PlayerInput::Right);
    for (int i = 0; i < 30; ++i) Frame();
    keys.ReleaseAll();
    EXPECT_GT(screens.level()->player().Body.X, x + 50);
}

// P, Escape and 1 act in play and the editor, but in the menu they must neither toggle the debug
// overlay nor change mode.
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
    // The music starts asynchronously, so its path is checked at once but its playing count only
    // through polling.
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
    EXPECT_EQ(screens.level()->player().Body.X, x) << "Resume goes on where play was left";
    EXPECT_EQ(screens.level()->player().Body.Y, y);
    EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 1; })) << "and so does the music";
    // One player in the recording output means Resume went on with the first track instead of
    // opening a new one.
    EXPECT_EQ(output->players.size(), 1u) << "the same track, not started again";
}

// Resume takes up the run as it was: place, checkpoint, coins, foes and
// step count, from the button, from Return on it, or from Escape.
TEST_F(ScreensTest, ResumeKeepsTheRunAsItWas) {
    // Start New has the focus when the menu first shows, so Return starts play here.
    Send(KeyDown(SDL_SCANCODE_RETURN));
    ASSERT_EQ(screens.mode(), Screens::Mode::Play) << "Return on the focused Start New";
    keys.Press(PlayerInput::Right);
    Frame(90);
    keys.ReleaseAll();
    Frame(30);
    // A copy of the whole world, not a reference, so later play cannot change what is compared
    // against.
    const World before = screens.level()->world();
    ASSERT_GT(before.player().Body.X, 200);
    // Four ways back: a click on Resume, Return on the focused Resume, Down then Up to move the
    // focus away and back before Space, and Escape in the menu.
    const std::vector<SDL_Event> resumes[] = {
        {ButtonDown(SDL_BUTTON_LEFT, 640, 288)},
        {KeyDown(SDL_SCANCODE_RETURN)},
        {KeyDown(SDL_SCANCODE_DOWN), KeyDown(SDL_SCANCODE_UP), KeyDown(SDL_SCANCODE_SPACE)},
        {KeyDown(SDL_SCANCODE_ESCAPE)},
    };
    for (const auto& events : resumes) {
        Send(KeyDown(SDL_SCANCODE_ESCAPE));
        ASSERT_EQ(screens.mode(), Screens::Mode::Menu);
        // Ten frames in the menu; resuming must show that none of them advanced the world.
        Frame(10);
        for (const SDL_Event& e : events) Send(e);
        ASSERT_EQ(screens.mode(), Screens::Mode::Play);
        const World& now = screens.level()->world();
        EXPECT_EQ(now.Fingerprint(), before.Fingerprint()) << "every value of the run as it was";
        EXPECT_EQ(now.StepCount(), before.StepCount());
    }
    // The level page starts a level from its beginning.
    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    // (640, 378) is the second button, which opens the level page; Return there starts the level
    // fresh, at step 0 and x 100.
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 378));
    ASSERT_EQ(screens.menu().page(), MainMenu::Page::Levels);
    Send(KeyDown(SDL_SCANCODE_RETURN));
    ASSERT_EQ(screens.mode(), Screens::Mode::Play);
    EXPECT_EQ(screens.level()->world().StepCount(), 0);
    EXPECT_FLOAT_EQ(screens.level()->player().Body.X, 100);
}

// A machine without a usable sound device: Start New plays on, silently,
// after one line on standard error.
TEST_F(ScreensTest, StartNewWithoutASoundDevice) {
    // The override hint forces SDL to an audio driver that does not exist, so the new output
    // cannot open a device.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
    setAudioOutput(NewSDLAudioOutput());
    CapturedOutput err(stderr);
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    EXPECT_EQ(screens.mode(), Screens::Mode::Play);
    for (int i = 0; i < 10; ++i) Frame();
    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    EXPECT_EQ(screens.mode(), Screens::Mode::Play);
    // Audio is shut down while standard error is still captured, so anything printed on shutdown
    // is counted too, and the hint is reset so later tests get the default driver.
    ShutdownAudio();
    err.Restore();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    const std::string text = err.Text();
    EXPECT_TRUE(text.starts_with("audio: unavailable (")) << text;
    // Exactly one newline: starting play and resuming it do not each report the missing device.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// The overlay flag is global; the second P, pressed in the editor, must flip it back to where the
// test found it.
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
    // Thirty frames of walking right put the player past x 100, so the reset on switching is
    // visible.
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    keys.Press(PlayerInput::Right);
    Frame(30);
    keys.ReleaseAll();
    ASSERT_GT(screens.level()->player().Body.X, 100);
    Send(KeyDown(SDL_SCANCODE_1));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit);
    // Switching to the editor starts the level over: the player is back at x 100 and the editor
    // camera at 0.
    EXPECT_FLOAT_EQ(screens.level()->player().Body.X, 100);
    EXPECT_EQ(screens.editor()->CameraX(), 0);

    // The editor holds everything still and edits only the designed level.
    Send(KeyDown(SDL_SCANCODE_I));
    EXPECT_TRUE(screens.editor()->pickerOpen());
    // With the editor showing, frames still draw but must not step the world.
    const std::int64_t steps = screens.level()->world().StepCount();
    Frame(10);
    EXPECT_EQ(screens.level()->world().StepCount(), steps);

    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit) << "Escape closes the open picker first";
    EXPECT_FALSE(screens.editor()->pickerOpen());
    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu);
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit) << "Resume goes back to the editor";
    Send(KeyDown(SDL_SCANCODE_I));

    // Back in play the level starts over: ten frames give a step count of exactly 10, and the
    // picker left open before the switch is closed.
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

// Starts play and puts the player at the exit: the next step wins.
void ScreensTest::ReachTheExit() {
    // Starts play from the menu, then finds the exit sign; the loop keeps the last tile with that
    // name.
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    Level1& level = *screens.level();
    const PlacedTile* exit = nullptr;
    for (const PlacedTile& t : screens.tilemap()->Tiles) {
        if (t.Name == "sign_exit") exit = &t;
    }
    ASSERT_NE(exit, nullptr);
    // Five frames so that play is under way before the body is moved by hand.
    for (int i = 0; i < 5; ++i) Frame();
    PhysicsBody& body = level.world().player().Body;
    // Puts the body 10 pixels into the exit cell, its bottom one pixel above the cell's bottom
    // edge, with no vertical speed, so the next step finds the player at the exit and not falling.
    body.X = GridToWorld(exit->GridX) + 10;
    body.Y = GridToWorld(exit->GridY) + 64 - body.H - 1;
    body.VY = 0;
}

// The victory plays out (ten seconds), then asks where to go on and waits
// for the answer; with no level left to play only "Menu" is offered.
TEST_F(ScreensTest, TheVictoryPlaysOutThenAsks) {
    ReachTheExit();
    Level1& level = *screens.level();
    // This one step reaches the exit and begins the victory.
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(level.InVictory());
    ASSERT_NE(screens.victoryPanel(), nullptr);
    EXPECT_FALSE(screens.victoryPanel()->asking());
    // Nineteen frames of 30 steps bring 571 steps since the win without a question; the twentieth
    // brings 601 and the panel must then ask.
    for (int i = 0; i < 19; ++i) EXPECT_TRUE(Frame(30));
    EXPECT_FALSE(screens.victoryPanel()->asking()) << "not before the ten seconds are up";
    EXPECT_TRUE(Frame(30));
    ASSERT_TRUE(screens.victoryPanel()->asking());
    EXPECT_TRUE(screens.Still()) << "the question stands still until answered";
    // Six hundred more steps with the question up must leave the mode unchanged.
    Frame(600);
    EXPECT_EQ(screens.mode(), Screens::Mode::Play) << "it waits";
    const auto buttons = screens.victoryPanel()->buttons();
    ASSERT_EQ(buttons.size(), 1u) << "the only level is won";
    EXPECT_EQ(buttons[0].label, "Menu");
    // Return picks the only button, Menu; the menu then offers Start New, because the won run
    // cannot be resumed, and the victory panel is gone.
    Send(KeyDown(SDL_SCANCODE_RETURN));
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu);
    EXPECT_EQ(screens.menu().buttonLabels()[0], "Start New");
    EXPECT_FALSE(level.InVictory());
    EXPECT_EQ(screens.victoryPanel(), nullptr);
    EXPECT_TRUE(Frame());
}

// Return, Space, a click or the pad's south button skip the rest of the
// victory at once; Escape then also goes to the menu. A key held down from
// before does not skip.
TEST_F(ScreensTest, TheVictoryCanBeSkipped) {
    // Keypad Enter counts as a skip just as Return does; the click is at a corner, away from any
    // panel button.
    const std::vector<SDL_Event> skips = {KeyDown(SDL_SCANCODE_RETURN), KeyDown(SDL_SCANCODE_SPACE),
                                          KeyDown(SDL_SCANCODE_KP_ENTER), ButtonDown(SDL_BUTTON_LEFT, 5, 5)};
    for (const SDL_Event& skip : skips) {
        // Each round starts from the menu, where ReachTheExit's click lands on Start New.
        ReachTheExit();
        ASSERT_TRUE(Frame());
        ASSERT_TRUE(screens.level()->InVictory());
        // A repeated Return stands for a key held from before the win and a right click is not a
        // skip; neither may start the question.
        Send(KeyDown(SDL_SCANCODE_RETURN, true));
        Send(ButtonDown(SDL_BUTTON_RIGHT, 5, 5));
        EXPECT_FALSE(screens.victoryPanel()->asking());
        Send(skip);
        ASSERT_TRUE(screens.victoryPanel()->asking());
        // Skipping brings the question at once while the played-out victory is not yet complete.
        EXPECT_FALSE(screens.level()->VictoryComplete()) << "skipped, not played out";
        EXPECT_TRUE(Frame());
        // Escape while the question is up leaves for the menu, with no run left to resume.
        Send(KeyDown(SDL_SCANCODE_ESCAPE));
        EXPECT_EQ(screens.mode(), Screens::Mode::Menu);
        EXPECT_EQ(screens.menu().buttonLabels()[0], "Start New");
    }
}

// While the victory plays a notice says the level is complete and how to go
// on; then the question. Both stand clear of the player.
TEST_F(ScreensTest, TheVictorySaysLevelCompleteAwayFromThePlayer) {
    // The notice's title colour, sampled at two points inside the panel's top band.
    const RGBA titleBlue{0, 0, 128, 255};
    ReachTheExit();
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(screens.level()->InVictory());
    const SDL_FRect panel = screens.victoryPanel()->rect();
    // Reads the canvas back from the renderer before each check, so it sees the latest drawn
    // frame.
    const auto noticeShown = [&] {
        canvas.ReadBack();
        return canvas.At(static_cast<int>(panel.x + 180), static_cast<int>(panel.y + 4)) == titleBlue &&
               canvas.At(static_cast<int>(panel.x + panel.w - 4), static_cast<int>(panel.y + 24)) == titleBlue;
    };
    EXPECT_TRUE(noticeShown());
    int black = 0;
    // A 220 by 16 pixel strip, 3520 pixels in all, in which more than 300 black pixels stand for
    // the large message letters.
    for (int x = static_cast<int>(panel.x + 90); x < static_cast<int>(panel.x + 310); ++x) {
        for (int y = static_cast<int>(panel.y + 48); y < static_cast<int>(panel.y + 64); ++y) {
            black += canvas.At(x, y) == RGBA{0, 0, 0, 255};
        }
    }
    EXPECT_GT(black, 300) << "the large letters of the message";
    // The player's screen box is its world box shifted by the camera; the check expects the two
    // rectangles not to overlap on both axes at once.
    const PhysicsBody& body = screens.level()->player().Body;
    const float camera = screens.level()->world().CameraX();
    EXPECT_FALSE(body.X - camera < panel.x + panel.w && panel.x < body.X - camera + body.W &&
                 body.Y < panel.y + panel.h && panel.y < body.Y + body.H)
        << "the player stays in sight";
    // Three hundred steps checks the notice mid-pause; after 300 more the question must be up and
    // drawn in the same place.
    Frame(300);
    EXPECT_TRUE(noticeShown()) << "for the whole pause";
    Frame(300);
    ASSERT_TRUE(screens.victoryPanel()->asking());
    EXPECT_TRUE(noticeShown()) << "and the question in the same place";
}

// Key 1 during the victory would take the win back and play on: it waits
// until the victory has played out.
TEST_F(ScreensTest, KeyOneIsIgnoredUntilTheVictoryHasPlayedOut) {
    ReachTheExit();
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(screens.level()->InVictory());
    // Key 1 in the victory must not switch to the editor or end the win.
    Send(KeyDown(SDL_SCANCODE_1));
    EXPECT_EQ(screens.mode(), Screens::Mode::Play);
    EXPECT_TRUE(screens.level()->InVictory());
    // Up to 30 frames of 30 steps, 900 in all, stopping as soon as the panel asks.
    for (int i = 0; i < 30 && !screens.victoryPanel()->asking(); ++i) Frame(30);
    EXPECT_TRUE(screens.victoryPanel()->asking()) << "the victory ends as ever";
}

// A death stops the music until the respawn; switching to the editor and
// back starts the level over before that, and the music with it.
TEST_F(ScreensTest, MusicComesBackAfterTheEditorIsSwitchedDuringADeath) {
    // MusicPlaying is read directly here, not through the recording output's count.
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    ASSERT_TRUE(MusicPlaying());
    Frame(30);
    // Into the first water gap.
    PhysicsBody& body = screens.level()->world().player().Body;
    // Cell 14 (x 896 to 960) at y 600, placed by hand so the next step kills the player.
    body.X = 14 * 64 + 8;
    body.Y = 600;
    Frame();
    ASSERT_TRUE(screens.level()->player().IsDead());
    ASSERT_FALSE(MusicPlaying()) << "the death stops the music";
    // Two switches, to the editor and back, restart the level before the respawn would bring the
    // music back.
    Send(KeyDown(SDL_SCANCODE_1));
    ASSERT_EQ(screens.mode(), Screens::Mode::Edit);
    Send(KeyDown(SDL_SCANCODE_1));
    ASSERT_EQ(screens.mode(), Screens::Mode::Play);
    EXPECT_TRUE(MusicPlaying()) << "the music is back";
    EXPECT_EQ(musicPath(), "assets/music/level1.wav");
}

// Alt-tabbing away mid-jump must not get the player killed: while the
// window is in the background or minimised, play stands still and its
// music waits; both go on when the window comes back.
TEST_F(ScreensTest, PlayStandsStillWhileTheWindowIsInTheBackground) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    ASSERT_TRUE(Eventually([&] { return output->PlayingCount() == 1; }));
    // Right stays held through both rounds, so any stepping while away would move the player.
    keys.Press(PlayerInput::Right);
    for (int i = 0; i < 10; ++i) Frame();
    // Each pair is a way of leaving the window and its matching way back.
    const std::pair<SDL_EventType, SDL_EventType> away[] = {
        {SDL_EVENT_WINDOW_FOCUS_LOST, SDL_EVENT_WINDOW_FOCUS_GAINED},
        {SDL_EVENT_WINDOW_MINIMIZED, SDL_EVENT_WINDOW_RESTORED},
    };
    for (const auto& [leave, back] : away) {
        // Labels failures in this round with the leaving event's type.
        SCOPED_TRACE(leave);
        Send(WindowEvent(leave));
        EXPECT_TRUE(screens.paused());
        EXPECT_TRUE(screens.Still()) << "nothing to draw again while away";
        // At once: the loop may not run a step before it sleeps.
        EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 0; })) << "the music waits";
        const float x = screens.level()->player().Body.X;
        const std::int64_t steps = screens.level()->world().StepCount();
        for (int i = 0; i < 30; ++i) EXPECT_TRUE(Frame()) << "the still level is still drawn";
        EXPECT_EQ(screens.level()->world().StepCount(), steps) << "the world does not step";
        EXPECT_EQ(screens.level()->player().Body.X, x);
        // A quarter second with no events, to see that the music does not come back of itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        EXPECT_EQ(output->PlayingCount(), 0u) << "and is not restarted meanwhile";

        Send(WindowEvent(back));
        EXPECT_FALSE(screens.paused());
        EXPECT_FALSE(screens.Still());
        EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 1; })) << "the music goes on";
        for (int i = 0; i < 10; ++i) Frame();
        // Exactly ten more steps after return: the thirty frames while away stepped nothing.
        EXPECT_EQ(screens.level()->world().StepCount(), steps + 10);
        EXPECT_GT(screens.level()->player().Body.X, x);
    }
    EXPECT_EQ(output->players.size(), 1u) << "the same track throughout, never restarted";
    keys.ReleaseAll();
}

// Losing focus in the menu pauses nothing, but the loss is kept: starting play afterwards is
// paused at once.
TEST_F(ScreensTest, TheMenuAndTheEditorKeepWorkingInTheBackground) {
    Send(WindowEvent(SDL_EVENT_WINDOW_FOCUS_LOST));
    EXPECT_FALSE(screens.paused()) << "the menu has nothing to hold";
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    ASSERT_EQ(screens.mode(), Screens::Mode::Play);
    EXPECT_TRUE(screens.paused());
    Send(KeyDown(SDL_SCANCODE_1));
    ASSERT_EQ(screens.mode(), Screens::Mode::Edit);
    EXPECT_FALSE(screens.paused()) << "the editor is not paused";
    Frame();
    EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 1; })) << "its music plays on";
    const float camera = screens.editor()->CameraX();
    // One wheel notch moves the editor camera by one 64-pixel cell.
    Send(Wheel(1, 0, 1));
    EXPECT_EQ(screens.editor()->CameraX(), camera + 64) << "and it takes its input";
    // Back in play, the focus still lost, play is paused and its music stops.
    Send(KeyDown(SDL_SCANCODE_1));
    Frame();
    EXPECT_TRUE(Eventually([&] { return output->PlayingCount() == 0; })) << "back in play, play waits";
}

TEST_F(ScreensTest, TheSoundSwitchIsRememberedForTheNextRun) {
    // The third button: 252 + 2 * 90 + 36 = 468.
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 252 + 2 * 90 + 36));  // "Settings"
    ASSERT_EQ(screens.menu().page(), MainMenu::Page::Settings);
    // Turning the sound off must both change the live setting and be written to the preferences
    // file.
    Send(ButtonDown(SDL_BUTTON_LEFT, 418, 262));  // the check box
    ASSERT_FALSE(IsSoundsEnabled());
    EXPECT_EQ(LoadPreferences().SoundsEnabled, false);

    // A new run (settings.json says nothing about sound) starts silent.
    screens.Release();
    // Built without sandbox level files.
    Screens next{keys};
    ASSERT_TRUE(next.Startup(canvas.renderer()));
    EXPECT_FALSE(IsSoundsEnabled());
    next.Release();
    // The recording output is put back after the second screens are released.
    setAudioOutput(output);
}

// A gamepad through SDL's virtual joystick, as a real one arrives: plugged
// in, announced, then pressed.
class GamepadScreensTest : public ScreensTest {
protected:
    // The base SetUp runs first, so the screens already exist when the pad is plugged in and
    // announced.
    void SetUp() override {
        ScreensTest::SetUp();
        // SDL drops pad input while none of its windows has the keyboard
        // focus, and the hidden test window never has it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // SDL3 returns true on success from these calls; the error text is shown on failure.
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        // Fills in the description's version field, which SDL requires before the structure is
        // used.
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "Cloudhop test pad";
        // Returns 0 on failure, which the check and TearDown both treat as no pad.
        id = SDL_AttachVirtualJoystick(&desc);
        ASSERT_NE(id, 0u) << SDL_GetError();
        joystick = SDL_OpenJoystick(id);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        // Delivers the device-added event to the screens, so they open the pad before any test
        // presses it.
        Pump();
    }
    // The pad is closed and detached while the gamepad subsystem is still running, and the screens
    // are released before it is shut down.
    void TearDown() override {
        if (joystick != nullptr) SDL_CloseJoystick(joystick);
        if (id != 0) SDL_DetachVirtualJoystick(id);
        ScreensTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    }
    // What the frame loop does: every pending event to the screens.
    void Pump() {
        SDL_Event e;
        SDL_PumpEvents();
        while (SDL_PollEvent(&e)) Send(e);
    }
    void Hold(SDL_GamepadButton button, bool down) {
        // Sets the button on the virtual device, then pumps so the change reaches the screens as
        // an event.
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(joystick, button, down));
        Pump();
    }
    // A full press and release, each delivered in its own pump.
    void Press(SDL_GamepadButton button) {
        Hold(button, true);
        Hold(button, false);
    }
    // Axis values run from -32768 to 32767, so 32767 is full right and 0 is centred.
    void Stick(Sint16 x, Sint16 y) {
        ASSERT_TRUE(SDL_SetJoystickVirtualAxis(joystick, SDL_GAMEPAD_AXIS_LEFTX, x));
        ASSERT_TRUE(SDL_SetJoystickVirtualAxis(joystick, SDL_GAMEPAD_AXIS_LEFTY, y));
        Pump();
    }
    // Lets the player land and stand.
    void Settle() {
        // Ninety frames let the player land and stop before a move is measured.
        for (int i = 0; i < 90; ++i) Frame();
    }

    SDL_JoystickID id = 0;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(GamepadScreensTest, TheDPadAndSouthButtonWorkTheMenu) {
    ASSERT_EQ(screens.gamepads().Count(), 1u);
    // The first D-pad press only shows the focus on the first button without moving it; two more
    // bring it to index 2, Settings.
    Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    EXPECT_EQ(screens.menu().hovered(), 0) << "the first press shows where the pad is";
    Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    EXPECT_EQ(screens.menu().hovered(), 2);
    Press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_EQ(screens.menu().page(), MainMenu::Page::Settings) << "Settings chosen";
    Press(SDL_GAMEPAD_BUTTON_SOUTH);
    // On the settings page the focus starts on the sound switch, so South toggles it off and then
    // on again.
    EXPECT_FALSE(IsSoundsEnabled()) << "the first control of the page is the sound switch";
    Press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_TRUE(IsSoundsEnabled());
    Press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    EXPECT_TRUE(screens.menu().backHovered());
    Press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_EQ(screens.menu().page(), MainMenu::Page::Main) << "Back";
    // After Back the focus stays on Settings, so two Up presses reach Start New at index 0.
    Press(SDL_GAMEPAD_BUTTON_DPAD_UP);
    Press(SDL_GAMEPAD_BUTTON_DPAD_UP);
    EXPECT_EQ(screens.menu().hovered(), 0) << "up from Settings, past Select Level";
    Press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(screens.mode(), Screens::Mode::Play);

    // Start during play opens the menu with Resume first, as Escape does.
    Press(SDL_GAMEPAD_BUTTON_START);
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu) << "Start leaves play as Escape does";
    EXPECT_EQ(screens.menu().buttonLabels()[0], "Resume");
}

// Start is Escape in every way: in the editor it first closes the picker.
TEST_F(GamepadScreensTest, StartDoesWhatEscapeDoes) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    Send(KeyDown(SDL_SCANCODE_1));
    Send(KeyDown(SDL_SCANCODE_I));
    ASSERT_TRUE(screens.editor()->pickerOpen());
    // The first Start only closes the picker and leaves the editor; the second opens the menu.
    Press(SDL_GAMEPAD_BUTTON_START);
    EXPECT_FALSE(screens.editor()->pickerOpen());
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit);
    Press(SDL_GAMEPAD_BUTTON_START);
    EXPECT_EQ(screens.mode(), Screens::Mode::Menu);
}

TEST_F(GamepadScreensTest, TheStickAndDPadWalkAndTheSouthButtonJumps) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    Settle();
    const PhysicsBody& body = screens.level()->player().Body;
    ASSERT_TRUE(body.OnGround);

    float x = body.X;
    // Full right deflection for 30 frames must move the player more than 50 pixels.
    Stick(32767, 0);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_GT(body.X, x + 50) << "the stick walks right";
    // A deflection of 6000 out of 32767 must move the player less than 10 pixels in 30 frames.
    Stick(6000, 0);
    x = body.X;
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_LT(std::abs(body.X - x), 10) << "a stick resting near the middle does nothing";
    Stick(0, 0);

    x = body.X;
    Hold(SDL_GAMEPAD_BUTTON_DPAD_LEFT, true);
    for (int i = 0; i < 30; ++i) Frame();
    Hold(SDL_GAMEPAD_BUTTON_DPAD_LEFT, false);
    EXPECT_LT(body.X, x - 50) << "the D-pad walks left";

    Settle();
    const float ground = body.Y;
    // Y grows downward, so the lowest Y seen over 20 frames is the top of the jump, expected more
    // than 40 pixels above the ground.
    Hold(SDL_GAMEPAD_BUTTON_SOUTH, true);
    float top = ground;
    for (int i = 0; i < 20; ++i) {
        Frame();
        top = std::min(top, body.Y);
    }
    Hold(SDL_GAMEPAD_BUTTON_SOUTH, false);
    EXPECT_LT(top, ground - 40) << "the south button jumps";

    // Keyboard and pad at once: either walks.
    Settle();
    x = body.X;
    // The keyboard and the pad feed the same player; with the pad idle, the keys alone must still
    // walk.
    keys.Press(PlayerInput::Right);
    for (int i = 0; i < 20; ++i) Frame();
    keys.ReleaseAll();
    EXPECT_GT(body.X, x + 30);

    // Unplugged, it is let go of.
    SDL_CloseJoystick(joystick);
    joystick = nullptr;
    ASSERT_TRUE(SDL_DetachVirtualJoystick(id));
    id = 0;
    // The pump delivers the removal event, after which the screens hold no pads.
    Pump();
    EXPECT_EQ(screens.gamepads().Count(), 0u);
}

// T plays from the cell under the pointer, with the level as at any start;
// Escape, T or 1 come back to the editor with its view, edits and history
// as they were, and the level's own start shown again.
TEST_F(ScreensTest, TestPlayFromThePointer) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    Send(KeyDown(SDL_SCANCODE_1));
    ASSERT_EQ(screens.mode(), Screens::Mode::Edit);
    Editor& editor = *screens.editor();
    // Ten Right presses move the editor camera by ten 64-pixel cells, to 640.
    for (int i = 0; i < 10; ++i) Send(KeyDown(SDL_SCANCODE_RIGHT));
    ASSERT_EQ(editor.CameraX(), 640);
    const SDL_FPoint edit = CellCentre(14, 0);
    // Clicking cell 14 makes an edit, giving the history an undo step that must survive the test
    // plays.
    Send(ButtonDown(SDL_BUTTON_LEFT, edit.x, edit.y));  // something to undo
    const size_t steps = editor.history().UndoSteps();
    const std::string design = *screens.tilemap()->Encode();

    // Each of Escape, T and 1 must end a test play in the same way.
    for (SDL_Scancode back : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_T, SDL_SCANCODE_1}) {
        const SDL_FPoint at = CellCentre(16, 3);
        Send(Motion(at.x, at.y));
        Send(KeyDown(SDL_SCANCODE_T));
        ASSERT_EQ(screens.mode(), Screens::Mode::Play);
        EXPECT_TRUE(screens.testPlay());
        const Player& player = screens.level()->player();
        // The start is centred in cell 16 horizontally, and its bottom is at or above the bottom
        // of row 3, 256 pixels.
        EXPECT_FLOAT_EQ(player.StartX(), 64 * 16 + (64 - player.Body.W) / 2);
        EXPECT_LE(player.StartY() + player.Body.H, 64 * 4) << "standing in the cell or lifted above it";
        // A test play starts with one frog for each placed entity.
        EXPECT_EQ(screens.level()->frogs().size(), screens.entityMap()->Entities.size())
            << "every frog back at its place";
        keys.Press(PlayerInput::Right);
        Frame(20);
        keys.ReleaseAll();
        EXPECT_GT(player.Body.X, player.StartX());

        // Returning must leave the camera, undo history and encoded tilemap as they were before
        // the test play, and set the player's start back to x 100.
        Send(KeyDown(back));
        EXPECT_EQ(screens.mode(), Screens::Mode::Edit);
        EXPECT_FALSE(screens.testPlay());
        EXPECT_EQ(editor.CameraX(), 640);
        EXPECT_EQ(editor.history().UndoSteps(), steps);
        EXPECT_EQ(*screens.tilemap()->Encode(), design);
        EXPECT_FLOAT_EQ(screens.level()->player().StartX(), 100) << "the level's own start again";
        EXPECT_TRUE(Frame());
    }

    // With the picker open, or the pointer over the bars, T does nothing.
    Send(KeyDown(SDL_SCANCODE_I));
    Send(KeyDown(SDL_SCANCODE_T));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit);
    Send(KeyDown(SDL_SCANCODE_I));
    Send(Motion(-20, 300));
    Send(KeyDown(SDL_SCANCODE_T));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit);
}

TEST_F(ScreensTest, WinningATestPlayComesBackToTheEditor) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    Send(KeyDown(SDL_SCANCODE_1));
    const PlacedTile* exit = nullptr;
    for (const PlacedTile& t : screens.tilemap()->Tiles) {
        if (t.Name == "sign_exit") exit = &t;
    }
    ASSERT_NE(exit, nullptr);
    // The camera puts the exit column 640 pixels in from the left, so the exit cell's centre is at
    // x 672.
    screens.editor()->SetCameraX(static_cast<float>(64 * exit->GridX - 640));
    const SDL_FPoint at = CellCentre(exit->GridX, exit->GridY);
    Send(Motion(at.x, at.y));
    Send(KeyDown(SDL_SCANCODE_T));
    ASSERT_TRUE(screens.testPlay());
    // Two steps: the test-play level starts and the player, already at the exit, wins.
    Frame(2);
    ASSERT_TRUE(screens.level()->InVictory());
    // Up to 20 frames of 60 steps, 1200 in all, for the played-out victory to end the test play by
    // itself.
    for (int i = 0; i < 20 && screens.testPlay(); ++i) Frame(60);
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit);
    EXPECT_EQ(screens.editor()->CameraX(), static_cast<float>(64 * exit->GridX - 640));

    // Skipped, the victory of a test play goes back to the editor at once.
    Send(Motion(at.x, at.y));
    Send(KeyDown(SDL_SCANCODE_T));
    ASSERT_TRUE(screens.testPlay());
    Frame(2);
    ASSERT_TRUE(screens.level()->InVictory());
    // Space skips the victory; in a test play this returns to the editor at once instead of
    // asking.
    Send(KeyDown(SDL_SCANCODE_SPACE));
    EXPECT_EQ(screens.mode(), Screens::Mode::Edit);
    EXPECT_FALSE(screens.testPlay());
}

// Every way out of the level writes unsaved edits to the recovery files at
// once: Escape to the menu, and the end of the game.
TEST_F(ScreensTest, LeavingWritesTheRecoveryFiles) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    Send(KeyDown(SDL_SCANCODE_1));
    // A click at (40, 40) in the editor makes an unsaved edit.
    Send(ButtonDown(SDL_BUTTON_LEFT, 40, 40));
    const std::string level = Read("level.json");
    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    ASSERT_EQ(screens.mode(), Screens::Mode::Menu);
    // Called before the recovery file is read; it must then hold the current tilemap while the
    // saved level stays as it was.
    screens.editor()->FinishRecovery();
    EXPECT_EQ(Read("level.json.recovery"), *screens.tilemap()->Encode());
    EXPECT_EQ(Read("level.json"), level) << "the level files are Return's alone";

    // Resume takes the menu back to the editor, where a click at (40, 140) makes a second edit.
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    Send(ButtonDown(SDL_BUTTON_LEFT, 40, 140));
    // Releasing the screens must also update the recovery file with the second edit.
    screens.Release();
    EXPECT_EQ(Read("level.json.recovery"), *screens.tilemap()->Encode());
}

// After a run that ended without saving, the next switch into the editor
// brings the edits back; Return saves them.
TEST_F(ScreensTest, TheNextRunRestoresUnsavedEditsInTheEditor) {
    Send(ButtonDown(SDL_BUTTON_LEFT, 640, 288));
    Send(KeyDown(SDL_SCANCODE_1));
    Send(ButtonDown(SDL_BUTTON_LEFT, 40, 40));
    const std::string edited = *screens.tilemap()->Encode();
    screens.Release();
    // Both level files are backdated 30 seconds, so the recovery file written by Release is newer
    // than either.
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(30);
    std::filesystem::last_write_time(sandbox.File("level.json"), past);
    std::filesystem::last_write_time(sandbox.File("entities.json"), past);

    Screens next(keys, LevelFiles::In(sandbox.Path()));
    ASSERT_TRUE(next.Startup(canvas.renderer()));
    std::string out;
    // Collects the editor's output lines, so the restore message can be checked.
    next.editor()->SetOutput([&](const std::string& line) { out += line; });
    ASSERT_TRUE(next.Event(ButtonDown(SDL_BUTTON_LEFT, 640, 288)));
    // Starting play must neither restore the edits nor print anything.
    EXPECT_EQ(out, "") << "play shows the level as saved";
    EXPECT_NE(*next.tilemap()->Encode(), edited);
    // Only the switch into the editor restores the recovered edits, reports where they came from
    // and marks them unsaved.
    ASSERT_TRUE(next.Event(KeyDown(SDL_SCANCODE_1)));
    EXPECT_EQ(out, "editor: restored unsaved edits from " + sandbox.File("level.json.recovery") + "\n");
    EXPECT_EQ(*next.tilemap()->Encode(), edited);
    EXPECT_TRUE(next.editor()->Unsaved());
    // Return saves: after FinishRecovery the level file holds the edits and the recovery file is
    // gone.
    ASSERT_TRUE(next.Event(KeyDown(SDL_SCANCODE_RETURN)));
    next.editor()->FinishRecovery();
    EXPECT_EQ(Read("level.json"), edited);
    EXPECT_FALSE(std::filesystem::exists(sandbox.File("level.json.recovery")));
    next.Release();
}

}  // namespace
}  // namespace cloudhop
