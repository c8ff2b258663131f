/*
 * Runs the real Screens on a temporary copy of the starter level to check best times and recorded
 * runs, the ghost replaying them, half speed, instant retry, rebound keys and volumes. SetUp
 * deletes the preferences file, writes the level, its entities and the shipped settings into the
 * temp folder, installs recording audio and starts the screens; TearDown releases them and deletes
 * the preferences again. Calling Start again inside a test acts as the next launch, finding the
 * same progress file and runs folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "world/base/assets.hpp"
#include "world/level/level_index.hpp"
#include "world/play/run_time.hpp"
#include "world/base/user_data.hpp"
#include "game/platform/frame_loop.hpp"
#include "game/platform/input.hpp"
#include "game/platform/keymap.hpp"
#include "game/platform/preferences.hpp"
#include "game/platform/sound.hpp"
#include "game/screens/level1.hpp"
#include "game/screens/screens.hpp"
#include "support/captured_output.hpp"
#include "support/fixtures.hpp"
#include "support/offscreen_canvas.hpp"
#include "support/recording_audio.hpp"
#include "support/sdl_events.hpp"

// Best times, the ghost of the best run, instant retry, the player's own
// keys and the game speed, through the real screens on a short level.
namespace cloudhop {
namespace {

using namespace testing_support;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

constexpr SDL_FPoint StartNew{640, 288};
// Centre of the third main button, 468, the same point the menu tests click for Settings.
constexpr SDL_FPoint Settings{640, 252 + 2 * 90 + 36};

// New Level's starting level: sixteen cells of floor, the start at the
// left and the exit at the right; holding Right wins it.
class PlayAgainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved preferences from another run would change keys, volumes, speed or ghosts, so each
        // test starts and ends without them.
        if (auto folder = UserDataFolder()) std::filesystem::remove(*folder + "/" + PreferencesFile);
        std::filesystem::create_directories(dir.File("level"));
        WriteText(dir.File("level/level.json"), *StarterLevelJson());
        WriteText(dir.File("level/entities.json"), *StarterEntitiesJson());
        std::filesystem::copy_file(resolveResourcePath("settings.json"), dir.File("level/settings.json"));
        output = std::make_shared<RecordingAudio>();
        setAudioOutput(output);
        Start();
    }
    void TearDown() override {
        if (screens) screens->Release();
        if (auto folder = UserDataFolder()) std::filesystem::remove(*folder + "/" + PreferencesFile);
    }
    // The game started afresh, as on the next run.
    void Start() {
        if (screens) screens->Release();
        LevelFiles files = LevelFiles::In(dir.File("level"));
        // Progress and runs are kept in the temp folder, so a second Start in the same test reads
        // the best time and run the first one saved.
        files.progress = dir.File("progress.json");
        files.runs = dir.File("runs");
        screens = std::make_unique<Screens>(keys, files);
        ASSERT_TRUE(screens->Startup(canvas.renderer()));
    }
    void Send(const SDL_Event& e) { ASSERT_TRUE(screens->Event(e)); }
    void Click(SDL_FPoint p) { Send(ButtonDown(SDL_BUTTON_LEFT, p.x, p.y)); }
    World& world() { return screens->level()->world(); }
    // Holds Right from the start until the exit; the player's place after
    // every step.
    std::vector<std::pair<float, float>> WinHoldingRight() {
        Click(StartNew);
        EXPECT_EQ(screens->mode(), Screens::Mode::Play);
        std::vector<std::pair<float, float>> track;
        keys.Set(PlayerInput{PlayerInput::Right});
        // One step and one position per loop until WonAtStep turns nonzero, at most 2000; so the
        // track's length equals the winning step.
        for (int i = 0; i < 2000 && world().WonAtStep() == 0; ++i) {
            EXPECT_TRUE(screens->Step());
            track.emplace_back(world().player().Body.X, world().player().Body.Y);
        }
        // Keys released so the next phase starts with none held.
        keys.ReleaseAll();
        EXPECT_GT(world().WonAtStep(), 0) << "holding Right wins";
        return track;
    }
    // The victory played out, then Escape on its question.
    void BackToMenu() {
        // The 2000-step cap stops a panel that never asks from hanging the test; the mode check
        // then fails.
        for (int i = 0; i < 2000 && !(screens->victoryPanel() && screens->victoryPanel()->asking()); ++i) {
            screens->Step();
        }
        Send(KeyDown(SDL_SCANCODE_ESCAPE));
        ASSERT_EQ(screens->mode(), Screens::Mode::Menu);
    }

    TempDir dir;
    OffscreenCanvas canvas;
    std::shared_ptr<RecordingAudio> output;
    ScriptedInput keys;
    std::unique_ptr<Screens> screens;
};

TEST_F(PlayAgainTest, AWinKeepsTheBestTimeAndTheRunAndTheNextStartShowsItsGhost) {
    const auto track = WinHoldingRight();
    const std::int64_t steps = world().WonAtStep();
    ASSERT_EQ(static_cast<std::int64_t>(track.size()), steps);
    // The progress record is keyed by the first level's key.
    const auto record = screens->progress().Record(screens->levels()[0].key);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bestTime, steps) << "the time in steps, from the start to the exit";
    EXPECT_FALSE(record->assisted);
    EXPECT_EQ(screens->level()->RunSteps(), steps) << "the timer stops at the exit";
    const std::string runPath = screens->bestRunPath();
    // The run is saved under the temp runs folder, and holds one input per step up to the win.
    ASSERT_TRUE(runPath.starts_with(dir.File("runs/")));
    auto run = LoadBestRun(runPath);
    ASSERT_TRUE(run) << run.error().Message();
    EXPECT_EQ(run->wonAtStep, steps);
    EXPECT_EQ(run->inputs.Inputs.size(), static_cast<size_t>(steps));
    // The level page's label for the level shows the best time as FormatRunTime prints it.
    EXPECT_NE(screens->menu().levelPage().label(0).find(FormatRunTime(steps)), std::string::npos)
        << screens->menu().levelPage().label(0);
    BackToMenu();

    // Next run of the game: the ghost walks the kept run beside the player,
    // who stands still.
    Start();
    Click(StartNew);
    ASSERT_TRUE(screens->level()->ghost());
    // The ghost's position after each step equals the player's after the same step of the win,
    // exactly.
    for (size_t i = 0; i < track.size(); ++i) {
        ASSERT_TRUE(screens->Step());
        const Player& ghost = screens->level()->ghost()->player();
        ASSERT_EQ(std::make_pair(ghost.Body.X, ghost.Body.Y), track[i]) << "step " << i;
    }
    EXPECT_TRUE(screens->level()->ghost()->Done()) << "gone at the exit";
    EXPECT_TRUE(screens->Draw());

    // A slower win leaves the best time and the ghost as they were.
    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    const std::string kept = ReadText(runPath);
    // Right with Down held wins later; the record and run file must stay byte for byte.
    keys.Set(PlayerInput{PlayerInput::Right | PlayerInput::Down});
    Click(StartNew);
    for (int i = 0; i < 4000 && world().WonAtStep() == 0; ++i) screens->Step();
    ASSERT_GT(world().WonAtStep(), steps);
    EXPECT_EQ(screens->progress().Record(screens->levels()[0].key)->bestTime, steps);
    EXPECT_EQ(ReadText(runPath), kept);
}

TEST_F(PlayAgainTest, NoGhostAfterTheLevelChangedOrWithGhostsOff) {
    WinHoldingRight();
    BackToMenu();
    Click(StartNew);
    EXPECT_TRUE(screens->level()->ghost());
    Send(KeyDown(SDL_SCANCODE_ESCAPE));

    // Ghosts off in the settings: gone at once, the run resumed included.
    Click(Settings);
    // The ghost box toggles ShowGhosts and saves it at once; (820, 480) is Back on the settings
    // page.
    Click({MainMenu::GhostBox.x + 5, MainMenu::GhostBox.y + 5});
    EXPECT_FALSE(LoadPreferences().ShowGhosts);
    Click({820, 480});  // Back
    // Start now resumes the run left with Escape, and even that run loses its ghost.
    Click(StartNew);
    EXPECT_FALSE(screens->level()->ghost());
    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    Click(Settings);
    // Ghosts back on, so the next absence comes only from the edited file.
    Click({MainMenu::GhostBox.x + 5, MainMenu::GhostBox.y + 5});
    Click({820, 480});

    // The level edited (a byte of its entities file): the run no longer fits.
    std::ofstream(dir.File("level/entities.json"), std::ios::app) << "\n";
    // Restarting makes the screens read the edited file.
    Start();
    Click(StartNew);
    EXPECT_FALSE(screens->level()->ghost());
    // A new win makes the ghost of the level as it is now.
    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    WinHoldingRight();
    BackToMenu();
    Click(StartNew);
    EXPECT_TRUE(screens->level()->ghost());
}

TEST_F(PlayAgainTest, AHalfSpeedRunStepsTheSameAndIsKeptAsAssisted) {
    // The speed asks the frame loop for fewer steps a second; each step is
    // the same 1/60 s.
    Click(Settings);
    // Speed button 3 sets 50 percent, applied and saved in the preferences.
    Click({MainMenu::SpeedButton(3).x + 5, MainMenu::SpeedButton(3).y + 5});
    EXPECT_EQ(screens->SpeedPercent(), 50);
    EXPECT_EQ(LoadPreferences().GameSpeed, 50);
    FixedStepClock clock;
    int steps = 0;
    // Sixty frames, each one step long in real time, at 50 percent give 30 steps in all.
    for (int frame = 0; frame < 60; ++frame) steps += clock.Advance(FixedStepClock::StepNanoseconds, 50);
    EXPECT_EQ(steps, 30) << "a second of real time at half speed";
    Click({820, 480});

    // A win at that speed is kept as assisted, and the label says so.
    const auto slow = WinHoldingRight();
    const auto record = screens->progress().Record(screens->levels()[0].key);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->assisted);
    EXPECT_NE(screens->menu().levelPage().label(0).find("(assisted)"), std::string::npos);
    BackToMenu();

    Click(Settings);
    // Speed button 0 is full speed; the same held Right must give the same track step for step.
    Click({MainMenu::SpeedButton(0).x + 5, MainMenu::SpeedButton(0).y + 5});
    Click({820, 480});
    const auto full = WinHoldingRight();
    EXPECT_EQ(full, slow) << "step by step the same run";
    EXPECT_FALSE(screens->progress().Record(screens->levels()[0].key)->assisted)
        << "a full-speed win replaces an assisted record";
}

TEST_F(PlayAgainTest, RRetriesAtOnceAndHeldForASecondStartsOver) {
    Click(StartNew);
    keys.Set(PlayerInput{PlayerInput::Right});
    for (int i = 0; i < 60; ++i) screens->Step();
    keys.ReleaseAll();
    const float startX = world().player().StartX();
    ASSERT_GT(world().player().Body.X, startX + 100);
    // R pressed after 60 steps: the next step puts the player back at the start, counts a death
    // and keeps the step count running to 61.
    Send(KeyDown(SDL_SCANCODE_R));
    screens->Step();
    EXPECT_FLOAT_EQ(world().player().Body.X, startX) << "back at once, without the death's pause";
    EXPECT_EQ(world().Deaths(), 1);
    EXPECT_EQ(world().StepCount(), 61) << "the run and its timer go on";
    // R is still held: 58 more steps reach 119, and the next, the 60th since the press, restarts
    // the level with the count and deaths at zero.
    for (int i = 0; i < 58; ++i) screens->Step();
    EXPECT_EQ(world().StepCount(), 119) << "not yet a second";
    screens->Step();
    EXPECT_EQ(world().StepCount(), 0) << "a second held: the level starts over";
    EXPECT_EQ(world().Deaths(), 0);
    Send(KeyUp(SDL_SCANCODE_R));
    // After release, 120 steps run with no restart; a new press would be needed.
    for (int i = 0; i < 120; ++i) screens->Step();
    EXPECT_EQ(world().StepCount(), 120) << "once per hold";
}

TEST(Keymap, RebindingMovesTheKeyAndSaysFromWhere) {
    Keymap keys = Keymap::Defaults();
    // Bind returns the action the key was taken from, or nullopt when it was free, and replaces
    // the action's keys with this one.
    EXPECT_EQ(keys.Bind(KeyAction::Jump, SDLK_SPACE), std::nullopt);
    EXPECT_EQ(keys.Keys(KeyAction::Jump), std::vector<SDL_Keycode>{SDLK_SPACE});
    // Space moves to Left and Jump is left with no key.
    EXPECT_EQ(keys.Bind(KeyAction::Left, SDLK_SPACE), KeyAction::Jump) << "taken from jump";
    EXPECT_TRUE(keys.Keys(KeyAction::Jump).empty());
    EXPECT_EQ(keys.ActionOf(SDLK_SPACE), KeyAction::Left);
    EXPECT_EQ(keys.Names()["left"], std::vector<std::string>{"Space"});
}

TEST(Keymap, UnknownNamesFallBackToTheDefaultsWithOneLine) {
    std::vector<std::string> lines;
    // Left has an unknown name, dance is no action, menu is an empty list, right is absent; only
    // the unknown key name writes a line.
    const Keymap keys = Keymap::FromNames(
        {{"jump", {"Space", "W"}}, {"left", {"Nonsense"}}, {"retry", {"Up"}}, {"menu", {}}, {"dance", {"X"}}},
        [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "preferences: keys: left: unknown key name \"Nonsense\"; using Left");
    EXPECT_EQ(keys.Keys(KeyAction::Jump), (std::vector<SDL_Keycode>{SDLK_SPACE, SDLK_W}));
    EXPECT_EQ(keys.Keys(KeyAction::Left), std::vector<SDL_Keycode>{SDLK_LEFT});
    EXPECT_EQ(keys.Keys(KeyAction::Retry), std::vector<SDL_Keycode>{SDLK_UP}) << "the player's choice wins";
    EXPECT_TRUE(keys.Keys(KeyAction::Menu).empty()) << "an empty list is a choice too";
    EXPECT_EQ(keys.Keys(KeyAction::Right), std::vector<SDL_Keycode>{SDLK_RIGHT}) << "not named: defaults";
    EXPECT_EQ(keys.Keys(KeyAction::Editor), std::vector<SDL_Keycode>{SDLK_1});
    // Across every action, each bound key maps back to that action, so no key serves two.
    for (const KeyAction action : KeyActions) {
        for (const SDL_Keycode key : keys.Keys(action)) EXPECT_EQ(keys.ActionOf(key), action) << "no key twice";
    }
}

TEST_F(PlayAgainTest, TheControlsPageBindsKeptKeysThatPlayUses) {
    Click(Settings);
    Click({MainMenu::ControlsButton.x + 5, MainMenu::ControlsButton.y + 5});
    ASSERT_EQ(screens->menu().page(), MainMenu::Page::Controls);
    // Row 2 of the controls page is Jump; a click makes it wait for the next key.
    const SDL_FRect jump = ControlsPage::Row(2);
    Click({jump.x + 5, jump.y + 5});
    EXPECT_EQ(screens->menu().controlsPage().waiting(), KeyAction::Jump);
    // Right is taken from the Right action, the caption says so, and both lists are saved at once.
    Send(KeyDown(SDL_SCANCODE_RIGHT));
    EXPECT_EQ(screens->menu().controlsPage().caption(), "Right moved from Right to Jump / climb up; Right has no key now");
    EXPECT_EQ(LoadPreferences().Keys["jump"], std::vector<std::string>{"Right"});
    EXPECT_TRUE(LoadPreferences().Keys["right"].empty());

    const SDL_FRect reset = ControlsPage::ResetButton;
    // Reset restores the default keymap and saves it.
    Click({reset.x + 5, reset.y + 5});
    EXPECT_EQ(screens->menu().keys(), Keymap::Defaults());
    EXPECT_EQ(LoadPreferences().Keys["right"], std::vector<std::string>{"Right"});

    // Retry on Q: R no longer retries, Q does.
    const SDL_FRect retry = ControlsPage::Row(4);
    // Row 4 is Retry; Q replaces R there, then Back twice returns to the main page.
    Click({retry.x + 5, retry.y + 5});
    Send(KeyDown(SDL_SCANCODE_Q));
    Click({ControlsPage::BackButton.x + 5, ControlsPage::BackButton.y + 5});
    Click({820, 480});
    ASSERT_EQ(screens->menu().page(), MainMenu::Page::Main);
    Click(StartNew);
    for (int i = 0; i < 30; ++i) screens->Step();
    // R no longer retries: no death is counted; Q does.
    Send(KeyDown(SDL_SCANCODE_R));
    screens->Step();
    EXPECT_EQ(world().Deaths(), 0);
    Send(KeyDown(SDL_SCANCODE_Q));
    screens->Step();
    EXPECT_EQ(world().Deaths(), 1);
}

TEST_F(PlayAgainTest, KeysAndVolumesComeFromThePreferences) {
    auto folder = UserDataFolder();
    ASSERT_TRUE(folder);
    // Music at 40, effects at 0, timer hidden, Space for jump, Q for the menu and an unknown name
    // for the editor.
    WriteText(*folder + "/" + PreferencesFile,
              R"({"version": 1, "music_volume": 40, "effects_volume": 0, "show_timer": false,
                  "keys": {"jump": ["Space"], "menu": ["Q"], "editor": ["Bogus"]}})");
    // Only stderr during Start is captured, where the preferences are read.
    CapturedOutput err(stderr);
    Start();
    const std::string warned = err.Text();
    err.Restore();
    EXPECT_EQ(warned, "preferences: keys: editor: unknown key name \"Bogus\"; using 1\n");
    EXPECT_EQ(Volume(SoundChannel::Music), 40);
    EXPECT_EQ(Volume(SoundChannel::Effects), 0);
    EXPECT_FALSE(screens->menu().options().showTimer);
    EXPECT_EQ(screens->menu().keys().Keys(KeyAction::Jump), std::vector<SDL_Keycode>{SDLK_SPACE});
    Click(StartNew);
    Send(KeyDown(SDL_SCANCODE_ESCAPE));
    // Escape is no longer bound to the menu, so play goes on; Q is.
    EXPECT_EQ(screens->mode(), Screens::Mode::Play) << "Escape is not the menu key any more";
    Send(KeyDown(SDL_SCANCODE_Q));
    EXPECT_EQ(screens->mode(), Screens::Mode::Menu);

    // The sliders: a segment sets its step, applied at once and kept.
    Click(Settings);
    const SDL_FRect segment = MainMenu::VolumeSegment(0, 6);
    // Segment 6 of the music slider sets 70 and the down arrow then lowers it to 60, applied and
    // saved.
    Click({segment.x + 2, segment.y + 2});
    EXPECT_EQ(Volume(SoundChannel::Music), 70);
    const SDL_FRect down = MainMenu::VolumeDown(0);
    Click({down.x + 2, down.y + 2});
    EXPECT_EQ(Volume(SoundChannel::Music), 60);
    EXPECT_EQ(LoadPreferences().MusicVolume, 60);
    // Volumes are global, so they go back to full for the tests that follow.
    SetVolume(SoundChannel::Music, 100);
    SetVolume(SoundChannel::Effects, 100);
}

}  // namespace
}  // namespace cloudhop
