/*
 * Tests the game's shell around the simulation: fitting the 1280x720 canvas to a window or screen
 * and mapping mouse events back onto it, and pacing frames from present timings on a fake
 * nanosecond clock. It also drives the real frame loop offscreen with a scripted game, and checks
 * global window and debug state, resource and asset path rules, path cleaning, Go-style error
 * formatting and command-line parsing. Most tests are tables of cases checked in turn, with
 * SCOPED_TRACE naming the failing size or input. The frame-loop tests share the on-disk
 * preferences file and delete it before and after use.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "world/base/assets.hpp"
#include "world/base/commons.hpp"
#include "world/base/error.hpp"
#include "game/platform/preferences.hpp"
#include "world/base/user_data.hpp"
#include "game/command_line.hpp"
#include "game/platform/frame_loop.hpp"
#include "game/platform/frame_pacer.hpp"

namespace cloudhop {
namespace {

// A window is scaled by the largest whole number that fits and centred, and the offset is not
// rounded. For 1920x1080 that is scale 1 with bars of (1920-1280)/2 = 320 and (1080-720)/2 = 180.
// For 1281x720, x is 0.5.
TEST(Letterbox, WholeNumberScaleCentredAndNotRounded) {
    // Expected whole-number scale and destination rectangle for a window of w by h.
    struct Case {
        int w, h, scale;
        float x, y, dw, dh;
    };
    // A zero-sized window is not shrunk: it keeps scale 1 and the canvas hangs off by half its
    // size, giving -640 and -360. A wide 2560x720 window still gets only scale 1 because its
    // height limits it.
    const Case cases[] = {
        {1280, 720, 1, 0, 0, 1280, 720},     {2560, 1440, 2, 0, 0, 2560, 1440},
        {1920, 1080, 1, 320, 180, 1280, 720}, {1280, 1080, 1, 0, 180, 1280, 720},
        {1281, 720, 1, 0.5f, 0, 1280, 720},   {0, 0, 1, -640, -360, 1280, 720},
        {3840, 2160, 3, 0, 0, 3840, 2160},   {2560, 720, 1, 640, 0, 1280, 720},
    };
    for (const Case& c : cases) {
        const Letterbox box = ComputeLetterbox(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(box.scale, c.scale);
        EXPECT_FLOAT_EQ(box.destination.x, c.x);
        EXPECT_FLOAT_EQ(box.destination.y, c.y);
        EXPECT_FLOAT_EQ(box.destination.w, c.dw);
        EXPECT_FLOAT_EQ(box.destination.h, c.dh);
    }
}

// Fullscreen fills the screen with the shape kept: a whole multiple of the
// canvas is shown exactly; any other size is enlarged by whole pixels to the
// next multiple above it and brought down smoothly in one step. Windows keep
// the whole-number rule, and a screen smaller than the canvas is shrunk in
// one smooth step as a window is.
TEST(Letterbox, FullscreenFillsTheScreenWithTheShapeKept) {
    // Expected fractional scale, offset and whole-number prescale, where 0 means no enlarging
    // step.
    struct Case {
        int w, h;
        float scale, x, y;
        int prescale;
    };
    // 1920x1080 fills at 1.5, so the canvas is enlarged to 2x and then reduced. 2560x1600 is
    // limited by width, at exactly 2 with (1600-1440)/2 = 80 of bar. 2880x1800 fits 2.25 by width,
    // leaves (1800-1620)/2 = 90 and is prescaled by 3. 1024x768 is below the canvas, so 0.8 is
    // applied directly with (768-576)/2 = 96 of bar.
    const Case cases[] = {
        {1920, 1080, 1.5f, 0, 0, 2},
        {2560, 1440, 2, 0, 0, 0},
        {3840, 2160, 3, 0, 0, 0},
        {1280, 720, 1, 0, 0, 0},
        {2560, 1600, 2, 0, 80, 0},
        {1366, 768, 768.0f / 720, 0.5f * (1366 - 1280 * (768.0f / 720)), 0, 2},
        {1680, 1050, 1680.0f / 1280, 0, 0.5f * (1050 - 720 * (1680.0f / 1280)), 2},
        {2880, 1800, 2.25f, 0, 90, 3},
        {3440, 1440, 2, 440, 0, 0},
        {1024, 768, 0.8f, 0, 96, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const Letterbox box = ComputeLetterbox(c.w, c.h, CanvasFit::Fill);
        EXPECT_FLOAT_EQ(box.scale, c.scale);
        EXPECT_NEAR(box.destination.x, c.x, 0.001);
        EXPECT_NEAR(box.destination.y, c.y, 0.001);
        EXPECT_FLOAT_EQ(box.destination.w, 1280 * c.scale);
        EXPECT_FLOAT_EQ(box.destination.h, 720 * c.scale);
        EXPECT_EQ(box.prescale, c.prescale);
        // The scale is the smaller of the two ratios, so at least one side of the destination
        // touches the screen's edge.
        EXPECT_TRUE(std::abs(box.destination.w - static_cast<float>(c.w)) < 0.01f ||
                    std::abs(box.destination.h - static_cast<float>(c.h)) < 0.01f)
            << "one side meets the screen's edges";
        // The prescale is the whole number just above the fractional scale (1.5 gives 2, 2.25
        // gives 3), so the smooth step only ever shrinks.
        if (box.prescale > 0) {
            EXPECT_GT(static_cast<float>(box.prescale), box.scale) << "brought down, never up, smoothly";
            EXPECT_LT(static_cast<float>(box.prescale - 1), box.scale);
        }
        // The same sizes with the default fit must never report a prescale.
        EXPECT_EQ(ComputeLetterbox(c.w, c.h).prescale, 0) << "a window is never smoothed up";
    }
    EXPECT_EQ(ComputeLetterbox(1920, 1080).scale, 1) << "a window keeps the whole-number rule";

    // "Settings" at canvas (640, 468) on the filled 1920x1080 screen.
    SDL_Event click{};
    // Under fill, the conversion divides by the fractional scale: 960 / 1.5 = 640 and 702 / 1.5 =
    // 468, with no bar to subtract at 1920x1080.
    click.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    click.button.x = 960;
    click.button.y = 702;
    ConvertMouseToCanvas(click, ComputeLetterbox(1920, 1080, CanvasFit::Fill));
    EXPECT_FLOAT_EQ(click.button.x, 640);
    EXPECT_FLOAT_EQ(click.button.y, 468);
}

// ConvertMouseToCanvas rewrites the position fields of each mouse event type in place, removing
// the bar offset and dividing by the scale, and leaves other events untouched.
TEST(Letterbox, MousePositionsBecomeCanvasPositions) {
    // The "Start New" button's centre, (640, 288) on the canvas.
    const Letterbox big = ComputeLetterbox(2560, 1440);
    SDL_Event click{};
    click.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    // At 2560x1440 the scale is 2 with no bars, so 1280 / 2 = 640 and 576 / 2 = 288.
    click.button.x = 1280;
    click.button.y = 576;
    ConvertMouseToCanvas(click, big);
    EXPECT_FLOAT_EQ(click.button.x, 640);
    EXPECT_FLOAT_EQ(click.button.y, 288);

    const Letterbox bars = ComputeLetterbox(1920, 1080);
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    // With bars of 320 and 180 at scale 1, 960 - 320 = 640 and 468 - 180 = 288.
    motion.motion.x = 960;
    motion.motion.y = 468;
    ConvertMouseToCanvas(motion, bars);
    EXPECT_FLOAT_EQ(motion.motion.x, 640);
    EXPECT_FLOAT_EQ(motion.motion.y, 288);

    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    // The wheel's pointer position is shifted by the bars onto the canvas origin, but the scroll
    // amount itself is not scaled.
    wheel.wheel.mouse_x = 320;
    wheel.wheel.mouse_y = 180;
    wheel.wheel.y = 1;
    ConvertMouseToCanvas(wheel, bars);
    EXPECT_FLOAT_EQ(wheel.wheel.mouse_x, 0);
    EXPECT_FLOAT_EQ(wheel.wheel.mouse_y, 0);
    EXPECT_FLOAT_EQ(wheel.wheel.y, 1);

    SDL_Event key{};
    // A key event has no position, so its scancode must come through unchanged.
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.scancode = SDL_SCANCODE_A;
    ConvertMouseToCanvas(key, big);
    EXPECT_EQ(key.key.scancode, SDL_SCANCODE_A);
}

// Below the canvas size the whole canvas is shrunk to fit, aspect kept and
// centred; the mouse then lands where the canvas is drawn.
TEST(Letterbox, SmallWindowsShowTheWholeCanvasShrunk) {
    struct Case {
        int w, h;
        float scale, x, y, dw, dh;
    };
    // The scale is the smaller of w/1280 and h/720. For 800x600 that is min(0.625, 0.833) = 0.625,
    // an 800x450 picture with (600-450)/2 = 75 above it. A window one pixel narrower than the
    // canvas is already shrunk, to 1279/1280.
    const Case cases[] = {
        {1000, 300, 300.0f / 720, 0.5f * (1000 - 1280 * (300.0f / 720)), 0, 1280 * (300.0f / 720), 300},
        {640, 360, 0.5f, 0, 0, 640, 360},
        {800, 600, 0.625f, 0, 75, 800, 450},
        {1279, 720, 1279.0f / 1280, 0, 0.5f * (720 - 720 * (1279.0f / 1280)), 1279, 720 * (1279.0f / 1280)},
        {320, 180, 0.25f, 0, 0, 320, 180},
        {2000, 700, 700.0f / 720, 0.5f * (2000 - 1280 * (700.0f / 720)), 0, 1280 * (700.0f / 720), 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const Letterbox box = ComputeLetterbox(c.w, c.h);
        EXPECT_FLOAT_EQ(box.scale, c.scale);
        EXPECT_FLOAT_EQ(box.destination.x, c.x);
        EXPECT_FLOAT_EQ(box.destination.y, c.y);
        EXPECT_FLOAT_EQ(box.destination.w, c.dw);
        EXPECT_FLOAT_EQ(box.destination.h, c.dh);
        // The right and bottom edges stay inside the window up to float error.
        EXPECT_LE(box.destination.x + box.destination.w, static_cast<float>(c.w) + 0.01f) << "nothing is cut off";
        EXPECT_LE(box.destination.y + box.destination.h, static_cast<float>(c.h) + 0.01f);
    }

    // "Start New" at canvas (640, 288) in a 1000x300 window.
    const Letterbox box = ComputeLetterbox(1000, 300);
    SDL_Event click{};
    click.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    // The click is built forward from the box, so converting it back must recover the canvas point
    // to within 0.01.
    click.button.x = box.destination.x + 640 * box.scale;
    click.button.y = box.destination.y + 288 * box.scale;
    ConvertMouseToCanvas(click, box);
    EXPECT_NEAR(click.button.x, 640, 0.01);
    EXPECT_NEAR(click.button.y, 288, 0.01);
}

// Frame pacing, with made-up clocks: 60 Hz, presents reported at the times
// a loop would see them.
class Pacing : public testing::Test {
protected:
    // One 60 Hz period in nanoseconds, 1e9 / 60 truncated.
    static constexpr std::uint64_t Period = 16'666'666;
    static constexpr std::uint64_t Ms = 1'000'000;

    // Runs frames whose present takes presentNs, with workNs of other work
    // before it, honouring each wait; returns the waits.
    std::vector<std::uint64_t> Run(FramePacer& pacer, int frames, std::uint64_t workNs,
                                   std::uint64_t presentNs) {
        std::vector<std::uint64_t> waits;
        for (int i = 0; i < frames; ++i) {
            // The fake clock moves in the order a loop lives through it: work, then the present
            // (reported as start to now_), then the wait the pacer asked for.
            now_ += workNs;
            const std::uint64_t start = now_;
            now_ += presentNs;
            const std::uint64_t wait = pacer.AfterPresent(start, now_);
            waits.push_back(wait);
            now_ += wait;
        }
        return waits;
    }
    // Fake clock in nanoseconds, starting at one second.
    std::uint64_t now_ = 1'000 * Ms;
};

TEST_F(Pacing, PresentsThatWaitForTheDisplayAreLeftAlone) {
    FramePacer pacer(Period, true);
    // vsync works: each present blocks until the next refresh.
    for (std::uint64_t wait : Run(pacer, 300, 2 * Ms, Period - 2 * Ms)) EXPECT_EQ(wait, 0u);
    EXPECT_FALSE(pacer.pacing());
}

TEST_F(Pacing, PresentsThatComeBackAtOnceAreSpacedAtTheDisplayRate) {
    FramePacer pacer(Period, true);
    const std::uint64_t begin = now_;
    // Presents of 0.1 ms after 1 ms of work show vsync is not blocking. After the first Evidence
    // frames, each with wait 0, every frame is filled out to a period, so the run lasts about (600
    // - Evidence) / 60 seconds.
    const auto waits = Run(pacer, 600, 1 * Ms, Ms / 10);
    EXPECT_TRUE(pacer.pacing());
    // Found out within the evidence frames, then one frame per period.
    for (size_t i = 0; i < FramePacer::Evidence; ++i) EXPECT_EQ(waits[i], 0u) << i;
    const double seconds = static_cast<double>(now_ - begin) / 1e9;
    EXPECT_NEAR(seconds, (600 - FramePacer::Evidence) / 60.0, 0.05);
}

TEST_F(Pacing, AFrameHeldUpNowAndThenDoesNotHideASpinningLoop) {
    FramePacer pacer(Period, true);
    // Each round is nine fast frames, then one whose work alone takes 20 ms, more than a period.
    // Within ten rounds, the pacer must still conclude that vsync is not working.
    for (int i = 0; i < 10 && !pacer.pacing(); ++i) {
        Run(pacer, 9, 1 * Ms, Ms / 10);
        Run(pacer, 1, 20 * Ms, Ms / 10);  // a busy machine held this one up
    }
    EXPECT_TRUE(pacer.pacing());
}

TEST_F(Pacing, NoVsyncAtAllIsPacedFromTheStart) {
    // With vsync reported off, no evidence is needed, so 61 frames of 2 ms are stretched to span
    // about one second.
    FramePacer pacer(Period, false);
    const std::uint64_t begin = now_;
    Run(pacer, 61, 1 * Ms, 1 * Ms);
    EXPECT_NEAR(static_cast<double>(now_ - begin) / 1e9, 1.0, 0.02);
}

TEST_F(Pacing, VsyncComingBackEndsThePacing) {
    FramePacer pacer(Period, true);
    Run(pacer, 100, 1 * Ms, Ms / 10);  // a minimised window: presents return at once
    // Asserted because the checks that follow only mean something once pacing was on.
    ASSERT_TRUE(pacer.pacing());
    // Presents of Period - 1 ms after 1 ms of work block again, so pacing must turn off and every
    // later wait be zero.
    Run(pacer, 100, 1 * Ms, Period - Ms);  // restored: they block again
    EXPECT_FALSE(pacer.pacing());
    for (std::uint64_t wait : Run(pacer, 100, 1 * Ms, Period - Ms)) EXPECT_EQ(wait, 0u);
}

TEST_F(Pacing, AStallIsNotMadeUpWithARushOfFrames) {
    FramePacer pacer(Period, false);
    Run(pacer, 10, 1 * Ms, 1 * Ms);
    now_ += 500 * Ms;  // the window was dragged
    // After the 500 ms jump, every frame but the first must still wait over half a period, so
    // missed deadlines are not paid back with back-to-back frames.
    const auto waits = Run(pacer, 5, 1 * Ms, 1 * Ms);
    for (size_t i = 1; i < waits.size(); ++i) EXPECT_GT(waits[i], Period / 2) << i;
}

TEST(PacingPeriods, FromTheRefreshRate) {
    // The period is 1e9 divided by the rate and truncated: 144 Hz gives 6,944,444.4, stored as
    // 6,944,444.
    EXPECT_EQ(PeriodForRefreshRate(60.0f), 16'666'666u);
    EXPECT_EQ(PeriodForRefreshRate(144.0f), 6'944'444u);
    EXPECT_EQ(PeriodForRefreshRate(0.0f), 16'666'666u) << "unknown is taken as 60 Hz";
}

// A game for the real frame loop (offscreen): every frame it draws pushes
// one scripted event, then a quit, and it writes down what reaches it.
class ScriptedGame final : public GamePoints {
public:
    // Records whether the window was already fullscreen at startup, which shows what the saved
    // preference did.
    Result<> Startup(SDL_Renderer* renderer) override {
        window = SDL_GetRenderWindow(renderer);
        startedFullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
        return {};
    }
    // Keeps only key-downs that reach the game, so keys the loop consumes are absent, and counts
    // user events.
    Result<> Event(const SDL_Event& event) override {
        if (event.type == SDL_EVENT_KEY_DOWN) keys.push_back(event.key.scancode);
        if (event.type == SDL_EVENT_USER) ++userEvents;
        return {};
    }
    bool Step() override { return true; }
    Result<> Draw() override {
        // Sampled before pushing, so entry n shows the state after the events pushed by earlier
        // frames.
        fullscreen.push_back((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0);
        // Once the script runs out, quit is pushed to end the loop. A scripted value-initialised
        // event, whose type is SDL_EVENT_FIRST, pushes nothing.
        SDL_Event next{};
        next.type = SDL_EVENT_QUIT;
        if (frame < script.size()) next = script[frame];
        ++frame;
        if (next.type != SDL_EVENT_FIRST) SDL_PushEvent(&next);
        return {};
    }
    void Release() override {}
    bool Still() const override { return still; }

    // Events to push, one per drawn frame, in order.
    std::vector<SDL_Event> script;
    // Reported by Still(), telling the loop that the picture does not change.
    bool still = false;
    SDL_Window* window = nullptr;
    bool startedFullscreen = false;
    size_t frame = 0;  // frames drawn
    int userEvents = 0;
    std::vector<SDL_Scancode> keys;
    std::vector<bool> fullscreen;
};

// Builds a key-down event for a scancode with the given modifiers and repeat flag.
SDL_Event Key(SDL_Scancode key, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = key;
    e.key.mod = mod;
    e.key.down = true;
    e.key.repeat = repeat;
    return e;
}

// F11 and Alt+Enter switch fullscreen and are not passed on (Return alone
// saves in the editor); a held F11 does not flicker; the next start
// remembers the choice.
TEST(FrameLoop, FullscreenKeysToggleAndAreRemembered) {
    auto folder = UserDataFolder();
    ASSERT_TRUE(folder);
    // The file is removed so the run starts windowed whatever an earlier run saved.
    std::filesystem::remove(*folder + "/preferences.json");
    ScriptedGame game;
    // In order: F11 turns fullscreen on, the repeated F11 is ignored, left Alt+Return turns it
    // off, right Alt+keypad Enter turns it on, and plain Return changes nothing and reaches the
    // game. The last F11 turns it off, and the seventh frame pushes quit.
    game.script = {Key(SDL_SCANCODE_F11), Key(SDL_SCANCODE_F11, SDL_KMOD_NONE, true),
                   Key(SDL_SCANCODE_RETURN, SDL_KMOD_LALT), Key(SDL_SCANCODE_KP_ENTER, SDL_KMOD_RALT),
                   Key(SDL_SCANCODE_RETURN), Key(SDL_SCANCODE_F11)};
    ASSERT_EQ(RunFrameLoop(game), 0);
    EXPECT_FALSE(game.startedFullscreen);
    // Each scripted event is handled in the frame after the one that pushed it.
    EXPECT_EQ(game.fullscreen, (std::vector<bool>{false, true, true, false, true, true, false}));
    EXPECT_EQ(game.keys, (std::vector<SDL_Scancode>{SDL_SCANCODE_RETURN}));
    // The loop ended windowed, so the saved preference is windowed.
    EXPECT_FALSE(LoadPreferences().Fullscreen);

    // This run ends fullscreen after its single F11, so the next run must start fullscreen.
    ScriptedGame again;
    again.script = {Key(SDL_SCANCODE_F11)};
    ASSERT_EQ(RunFrameLoop(again), 0);
    ScriptedGame third;
    ASSERT_EQ(RunFrameLoop(third), 0);
    EXPECT_TRUE(third.startedFullscreen) << "fullscreen again at the next start";
    // Removes the preference and puts the shared window size back to the canvas size for later
    // tests.
    std::filesystem::remove(*folder + "/preferences.json");
    SetWindowSize(LogicalWidth, LogicalHeight);
}

// A still picture is drawn once; frames without events then draw nothing
// until an event comes.
TEST(FrameLoop, AStillPictureIsNotDrawnAgainUntilAnEvent) {
    ScriptedGame game;
    game.still = true;
    game.script = {SDL_Event{}};  // the first frame pushes nothing
    // Nothing of the game runs while its picture stands still: a timer
    // brings the event, whose frame then quits.
    const auto start = std::chrono::steady_clock::now();
    // A one-shot timer, since the callback returns 0, that pushes a user event after 400 ms from
    // SDL's timer thread.
    const SDL_TimerID timer = SDL_AddTimer(
        400,
        [](void*, SDL_TimerID, Uint32) -> Uint32 {
            SDL_Event user{};
            user.type = SDL_EVENT_USER;
            SDL_PushEvent(&user);
            return 0;
        },
        nullptr);
    ASSERT_NE(timer, 0u) << SDL_GetError();
    ASSERT_EQ(RunFrameLoop(game), 0);
    // The loop must block waiting for the event instead of drawing, so the run lasts about the
    // timer's 400 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
    EXPECT_EQ(game.userEvents, 1);
    // Frame 0 draws and pushes nothing; the user event brings frame 1, which pushes quit.
    EXPECT_EQ(game.frame, 2u) << "drawn first, then only in the event's frame";
}

TEST(GlobalState, DefaultsAndToggles) {
    EXPECT_EQ(WindowWidth(), 1280);
    EXPECT_EQ(WindowHeight(), 720);
    // SetWindowSize stores even zero without a clamp; the size is restored because the state is
    // shared with later tests.
    SetWindowSize(0, 0);
    EXPECT_EQ(WindowWidth(), 0);
    EXPECT_EQ(WindowHeight(), 0);
    SetWindowSize(1280, 720);

    // Toggling twice must return the flag to where it started, whatever an earlier test left it
    // as.
    const bool before = DebugPhysics();
    ToggleDebugPhysics();
    EXPECT_NE(DebugPhysics(), before);
    ToggleDebugPhysics();
    EXPECT_EQ(DebugPhysics(), before);
}

class ResourcePaths : public testing::Test {
protected:
    // Builds, under a temp folder named by process id, three layouts. One is a bundle with MacOS
    // and Resources folders, one has a Resources that is a plain file, and one is a bin folder
    // with no bundle.
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("cloudhop-paths-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "A/Game.app/Contents/MacOS");
        std::filesystem::create_directories(root_ / "A/Game.app/Contents/Resources");
        std::filesystem::create_directories(root_ / "F/Contents/MacOS");
        std::ofstream(root_ / "F/Contents/Resources") << "a plain file";
        std::filesystem::create_directories(root_ / "opt/g/bin");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string At(const std::string& rel) const { return (root_ / rel).string(); }

    std::filesystem::path root_;
};

TEST_F(ResourcePaths, BaseRuleAndAssetRule) {
    const std::string bundleExe = At("A/Game.app/Contents/MacOS/game");
    const std::string bundle = At("A/Game.app/Contents/Resources");
    const std::string fileExe = At("F/Contents/MacOS/game");
    const std::string plainExe = At("opt/g/bin/game");
    struct Case {
        std::string exe;
        bool asset;
        std::string in, want;
    };
    // Resources go next to Contents/Resources when the exe sits in Contents/MacOS, even when
    // Resources is a file, and stay as given otherwise; absolute paths come back unchanged, double
    // slash included. Asset paths are also cleaned and put under assets unless they start with it,
    // so assets/assets is kept, and ../x.wav lands at the resource root because assets/../x.wav
    // cleans to x.wav.
    const Case cases[] = {
        {bundleExe, false, "level.json", bundle + "/level.json"},
        {bundleExe, true, "assets/sfx/player-jump.wav", bundle + "/assets/sfx/player-jump.wav"},
        {bundleExe, true, "sfx/player-jump.wav", bundle + "/assets/sfx/player-jump.wav"},
        {fileExe, false, "level.json", At("F/Contents/Resources") + "/level.json"},
        {plainExe, false, "level.json", "level.json"},
        {plainExe, true, "assets/sfx/player-jump.wav", "assets/sfx/player-jump.wav"},
        {bundleExe, false, "/tmp//x.wav", "/tmp//x.wav"},
        {bundleExe, true, "/tmp//x.wav", "/tmp//x.wav"},
        {bundleExe, true, "./assets//music/level1.wav", bundle + "/assets/music/level1.wav"},
        {bundleExe, true, "assets", bundle + "/assets"},
        {bundleExe, true, "assets/", bundle + "/assets"},
        {bundleExe, true, "assets/assets/a.png", bundle + "/assets/assets/a.png"},
        {bundleExe, true, "../x.wav", bundle + "/x.wav"},
        {plainExe, true, "../x.wav", "x.wav"},
        {plainExe, false, "../x.json", "../x.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string got = c.asset ? resolveAssetPathFor(c.exe, c.in)
                                        : resolveResourcePathFor(c.exe, c.in);
        EXPECT_EQ(got, c.want);
    }
    // With no executable path known, the asset path is returned unchanged.
    EXPECT_EQ(resolveAssetPathFor(std::nullopt, "assets/a.png"), "assets/a.png");
}

TEST(PathCleaning, JoinAndClean) {
    // JoinPath drops empty parts and cleans the result. A ".." above the root stays at the root,
    // but one past the start of a relative path is kept, so a/b plus three ups gives ../c.
    EXPECT_EQ(JoinPath({}), "");
    EXPECT_EQ(JoinPath({"", ""}), "");
    EXPECT_EQ(JoinPath({"a", "", "b"}), "a/b");
    EXPECT_EQ(JoinPath({"/", "..", "x"}), "/x");
    EXPECT_EQ(JoinPath({"a/b", "../../..", "c"}), "../c");
    // CleanPath returns "." rather than an empty string and drops trailing slashes.
    EXPECT_EQ(CleanPath(""), ".");
    EXPECT_EQ(CleanPath("a/.."), ".");
    EXPECT_EQ(CleanPath("/"), "/");
    EXPECT_EQ(CleanPath("a//b/./c/"), "a/b/c");
    EXPECT_EQ(DirName("assets/a/b.xml"), "assets/a");
    EXPECT_EQ(DirName("b.xml"), ".");
}

TEST(ErrorFormatting, GoStyleVerbsAndWrapping) {
    // %q quotes like Go, giving the quote and the newline backslash escapes.
    EXPECT_EQ(Sprintf("sprite %q not found", "a\"b\n"), "sprite \"a\\\"b\\n\" not found");
    // Control and invalid bytes become \x escapes while a valid multi-byte character is kept.
    EXPECT_EQ(Sprintf("%q", std::string("\x01\xff\xc3\xa9")), "\"\\x01\\xffé\"");
    EXPECT_EQ(Sprintf("%q", "a\u00a0b\u200bc\ufeff"), "\"a\\u00a0b\\u200bc\\ufeff\"");
    EXPECT_EQ(Sprintf("spawn frog at (%d,%d)", -3, 7), "spawn frog at (-3,7)");
    EXPECT_EQ(Sprintf("tab=%d flipped=%v", 2, true), "tab=2 flipped=true");
    EXPECT_EQ(Sprintf("100%% %s", "sure"), "100% sure");

    // %w keeps the cause, so Is finds its NotFound kind through the wrapper; a %v error does not
    // report that kind.
    const Error cause("file does not exist", ErrorKind::NotFound);
    const Error wrapped = Errorf("player: load spritesheet: %w", cause);
    EXPECT_EQ(wrapped.Message(), "player: load spritesheet: file does not exist");
    ASSERT_NE(wrapped.Cause(), nullptr);
    EXPECT_TRUE(wrapped.Is(ErrorKind::NotFound));
    EXPECT_FALSE(Errorf("play music: %v", cause).Is(ErrorKind::NotFound));
}

// Search-only options fail without --softlock-search, --record fails with it, --seed fails beside
// --replay, and an option missing its value fails.
TEST(CommandLine, SoftlockSearchOptionsGoOnlyWithTheSearch) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--softlock-search"}, true},
        {{"--softlock-search", "--level", "d", "--steps", "5", "--seed", "9", "--out", "f"}, true},
        {{"--steps", "5"}, false},
        {{"--replay", "r", "--seed", "2"}, false},
        {{"--softlock-search", "--record", "r"}, false},
        {{"--softlock-search", "--steps"}, false},
    };
    for (const Case& c : cases) {
        auto parsed = ParseCommandLine(c.args);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.args.size() << " arguments, first " << c.args[0];
    }
    // The second case is parsed again to check that each value lands in its own field, kept as a
    // string.
    auto full = ParseCommandLine(cases[1].args);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->softlockSearch);
    EXPECT_EQ(full->steps, "5");
    EXPECT_EQ(full->seed, "9");
    EXPECT_EQ(full->out, "f");
    EXPECT_EQ(full->level, "d");
}

}  // namespace
}  // namespace cloudhop
