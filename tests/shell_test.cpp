/*
 * Covers the game's shell around the screens. The tests fit the 1280 by 720 canvas into a window
 * and turn mouse events into canvas coordinates. They also check the global window size and
 * overlay flag, and resolve resource and asset paths for an app bundle or a plain executable. Path
 * cleaning, the error formatter and the command-line parser are tested too. Most tests are tables
 * whose rows are named through SCOPED_TRACE when they fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets.hpp"
#include "engine/commons.hpp"
#include "engine/error.hpp"
#include "command_line.hpp"
#include "frame_loop.hpp"

namespace cloudhop {
namespace {

// The scale is the largest whole number at which the canvas fits both ways, never below 1, and the
// image is centred without rounding. 1920x1080 gives scale 1 at (320, 180), and 2560x720 is
// limited by its height to 1 at x 640. Windows smaller than the canvas keep scale 1 with negative
// offsets, and a window 1281 wide gives x 0.5.
TEST(Letterbox, WholeNumberScaleCentredAndNotRounded) {
    struct Case {
        int w, h, scale;
        float x, y, dw, dh;
    };
    const Case cases[] = {
        {1280, 720, 1, 0, 0, 1280, 720},     {2560, 1440, 2, 0, 0, 2560, 1440},
        {1920, 1080, 1, 320, 180, 1280, 720}, {800, 600, 1, -240, -60, 1280, 720},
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

TEST(Letterbox, MousePositionsBecomeCanvasPositions) {
    // The "Start New" button's centre, (640, 288) on the canvas.
    const Letterbox big = ComputeLetterbox(2560, 1440);
    SDL_Event click{};
    click.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    click.button.x = 1280;
    click.button.y = 576;
    // At scale 2, window points halve: (1280, 576) becomes (640, 288).
    ConvertMouseToCanvas(click, big);
    EXPECT_FLOAT_EQ(click.button.x, 640);
    EXPECT_FLOAT_EQ(click.button.y, 288);

    const Letterbox bars = ComputeLetterbox(1920, 1080);
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = 960;
    motion.motion.y = 468;
    // With bars, the offset comes off first: (960 - 320, 468 - 180) = (640, 288).
    ConvertMouseToCanvas(motion, bars);
    EXPECT_FLOAT_EQ(motion.motion.x, 640);
    EXPECT_FLOAT_EQ(motion.motion.y, 288);

    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.mouse_x = 320;
    wheel.wheel.mouse_y = 180;
    wheel.wheel.y = 1;
    // Only the pointer position is converted; the scroll amount stays 1.
    ConvertMouseToCanvas(wheel, bars);
    EXPECT_FLOAT_EQ(wheel.wheel.mouse_x, 0);
    EXPECT_FLOAT_EQ(wheel.wheel.mouse_y, 0);
    EXPECT_FLOAT_EQ(wheel.wheel.y, 1);

    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.scancode = SDL_SCANCODE_A;
    // Events without a mouse position pass through unchanged.
    ConvertMouseToCanvas(key, big);
    EXPECT_EQ(key.key.scancode, SDL_SCANCODE_A);
}

TEST(GlobalState, DefaultsAndToggles) {
    // Reads process-wide state; 0x0 is stored as given, and 1280x720 is put back afterwards.
    EXPECT_EQ(WindowWidth(), 1280);
    EXPECT_EQ(WindowHeight(), 720);
    SetWindowSize(0, 0);
    EXPECT_EQ(WindowWidth(), 0);
    EXPECT_EQ(WindowHeight(), 0);
    SetWindowSize(1280, 720);

    const bool before = DebugPhysics();
    // Two toggles restore the flag whatever it was, since other tests may flip it.
    ToggleDebugPhysics();
    EXPECT_NE(DebugPhysics(), before);
    ToggleDebugPhysics();
    EXPECT_EQ(DebugPhysics(), before);
}

class ResourcePaths : public testing::Test {
protected:
    void SetUp() override {
        // One directory per process id, removed in TearDown, so separate test processes never
        // share it.
        root_ = std::filesystem::temp_directory_path() /
                ("cloudhop-paths-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "A/Game.app/Contents/MacOS");
        std::filesystem::create_directories(root_ / "A/Game.app/Contents/Resources");
        std::filesystem::create_directories(root_ / "F/Contents/MacOS");
        // Here Resources is a plain file, not a directory.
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
    // Under a bundle, both rules put relative paths under Contents/Resources, even where Resources
    // is a file; beside a plain executable they stay relative. Absolute paths pass through
    // untouched. The asset rule cleans its input and puts it under assets unless it already starts
    // there. So sfx/ gains assets/, assets/ loses its slash and assets/assets stays doubled.
    // ../x.wav climbs out of assets to the base.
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
    // Without a known executable, the path comes back as given.
    EXPECT_EQ(resolveAssetPathFor(std::nullopt, "assets/a.png"), "assets/a.png");
}

TEST(PathCleaning, JoinAndClean) {
    // JoinPath drops empty parts and cleans the result; ".." stops at "/" but piles up in a
    // relative path, so a/b plus ../../.. leaves "..".
    EXPECT_EQ(JoinPath({}), "");
    EXPECT_EQ(JoinPath({"", ""}), "");
    EXPECT_EQ(JoinPath({"a", "", "b"}), "a/b");
    EXPECT_EQ(JoinPath({"/", "..", "x"}), "/x");
    EXPECT_EQ(JoinPath({"a/b", "../../..", "c"}), "../c");
    EXPECT_EQ(CleanPath(""), ".");
    EXPECT_EQ(CleanPath("a/.."), ".");
    EXPECT_EQ(CleanPath("/"), "/");
    EXPECT_EQ(CleanPath("a//b/./c/"), "a/b/c");
    EXPECT_EQ(DirName("assets/a/b.xml"), "assets/a");
    EXPECT_EQ(DirName("b.xml"), ".");
}

TEST(ErrorFormatting, GoStyleVerbsAndWrapping) {
    EXPECT_EQ(Sprintf("sprite %q not found", "a\"b\n"), "sprite \"a\\\"b\\n\" not found");
    EXPECT_EQ(Sprintf("%q", std::string("\x01\xff\xc3\xa9")), "\"\\x01\\xffé\"");
    EXPECT_EQ(Sprintf("%q", "a\u00a0b\u200bc\ufeff"), "\"a\\u00a0b\\u200bc\\ufeff\"");
    EXPECT_EQ(Sprintf("spawn frog at (%d,%d)", -3, 7), "spawn frog at (-3,7)");
    EXPECT_EQ(Sprintf("tab=%d flipped=%v", 2, true), "tab=2 flipped=true");
    EXPECT_EQ(Sprintf("100%% %s", "sure"), "100% sure");

    const Error cause("file does not exist", ErrorKind::NotFound);
    // %w keeps the cause, so Is finds NotFound through the wrapper; %v copies only the text.
    const Error wrapped = Errorf("player: load spritesheet: %w", cause);
    EXPECT_EQ(wrapped.Message(), "player: load spritesheet: file does not exist");
    ASSERT_NE(wrapped.Cause(), nullptr);
    EXPECT_TRUE(wrapped.Is(ErrorKind::NotFound));
    EXPECT_FALSE(Errorf("play music: %v", cause).Is(ErrorKind::NotFound));
}

TEST(CommandLine, SoftlockSearchOptionsGoOnlyWithTheSearch) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // The search's options need --softlock-search, --record is refused alongside it, and an option
    // missing its value fails.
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
    auto full = ParseCommandLine(cases[1].args);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->softlockSearch);
    // Values stay as strings and are not parsed.
    EXPECT_EQ(full->steps, "5");
    EXPECT_EQ(full->seed, "9");
    EXPECT_EQ(full->out, "f");
    EXPECT_EQ(full->level, "d");
}

}  // namespace
}  // namespace cloudhop
