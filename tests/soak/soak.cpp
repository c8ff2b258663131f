// Plays the real game headless for a long time: the menu, the level with
// scripted keys, the editor with clicks, saves, resets and trips back to the
// menu, over and over with a fixed frame time. Resident memory and the
// renderer's texture count are taken at the end of every round; after the
// warm-up rounds memory must not grow by more than 5%, nor the textures
// change by more.
//
//   cloudhop-soak [--seconds N] [--warmup-rounds K]
//
// It runs a copy of itself from a sandbox (bin/ beside a Resources/ that
// links the build's art and holds copies of the level files), so the
// editor's saves never touch the build's own level.

#include <SDL3/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "world/base/assets.hpp"
#include "world/base/commons.hpp"
#include "game/editor/editor.hpp"
#include "game/platform/input.hpp"
#include "game/platform/sdl_handles.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "game/platform/sound.hpp"
#include "game/screens/screens.hpp"
#include "support/sdl_events.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;


// A sanitizer's allocator keeps freed memory in quarantine for a long while,
// so resident memory only tells something in a plain build; there
// LeakSanitizer checks at exit instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool JudgeMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool JudgeMemory = false;
#else
constexpr bool JudgeMemory = true;
#endif
#else
constexpr bool JudgeMemory = true;
#endif
constexpr double AllowedDrift = 0.05;
constexpr const char* SandboxFlag = "--in-sandbox";

struct Options {
    double seconds = 600;
    int warmupRounds = 3;
    std::string sandbox;  // set in the copy that runs inside the sandbox
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == SandboxFlag && i + 1 < argc) {
            options.sandbox = argv[++i];
        } else if (arg == "--seconds" && i + 1 < argc) {
            options.seconds = std::atof(argv[++i]);
        } else if (arg == "--warmup-rounds" && i + 1 < argc) {
            options.warmupRounds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--warmup-rounds K]\n", argv[0]);
            return false;
        }
    }
    return options.seconds > 0 && options.warmupRounds >= 1;
}

// ---- the sandbox ----------------------------------------------------------

int RunInSandbox(int argc, char** argv) {
    const auto exe = ExecutablePath();
    if (!exe) {
        std::fprintf(stderr, "soak: cannot find my own executable\n");
        return 1;
    }
    const fs::path resources = ResourcePath({});
    std::string pattern = (fs::temp_directory_path() / "cloudhop-soak-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("soak: mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    fs::create_directories(root / "bin");
    fs::create_directories(root / "Resources");
    fs::copy_file(*exe, root / "bin" / "cloudhop-soak");
    fs::create_directory_symlink(fs::absolute(resources / "assets"), root / "Resources" / "assets");
    for (const char* name : {"level.json", "entities.json", "settings.json"}) {
        std::error_code ec;
        fs::copy_file(resources / name, root / "Resources" / name, ec);
    }

    std::vector<std::string> args{(root / "bin" / "cloudhop-soak").string()};
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    args.emplace_back(SandboxFlag);
    args.emplace_back(root.string());
    std::vector<char*> raw;
    for (std::string& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execv(raw[0], raw.data());
        std::perror("soak: execv");
        _exit(127);
    }
    int status = 1;
    if (child < 0 || waitpid(child, &status, 0) < 0) status = 1;
    fs::remove_all(root);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// ---- the script -----------------------------------------------------------

// One round of play as frames: the events each frame delivers and the keys
// held during it. The round starts and ends in the menu.
class Round {
public:
    size_t Frames() const { return frames_.size(); }
    const std::vector<SDL_Event>& EventsAt(size_t frame) const { return frames_[frame].events; }
    const std::vector<SDL_Scancode>& HeldAt(size_t frame) const { return frames_[frame].held; }

    // Appends `seconds` of frames holding the given keys.
    Round& Hold(double seconds, std::vector<SDL_Scancode> keys = {}) {
        const size_t count = std::max<size_t>(1, static_cast<size_t>(seconds * 60));
        for (size_t i = 0; i < count; ++i) frames_.push_back({{}, keys});
        return *this;
    }
    Round& Press(SDL_Scancode key) { return Event(KeyDown(key)).Hold(0.1); }
    Round& Click(float x, float y, Uint8 button = SDL_BUTTON_LEFT) {
        Event(Motion(x, y));
        return Event(ButtonDown(button, x, y)).Hold(0.05);
    }
    Round& Scroll(float x, float y) { return Event(Wheel(x, y)).Hold(0.05); }
    Round& Event(const SDL_Event& event) {
        if (frames_.empty()) Hold(0);
        frames_.back().events.push_back(event);
        return *this;
    }

private:
    struct Frame {
        std::vector<SDL_Event> events;
        std::vector<SDL_Scancode> held;
    };
    std::vector<Frame> frames_;
};

// Canvas positions of the menu and the editor's picker.
constexpr float StartX = 640, StartY = 288;
constexpr float SettingsX = 640, SettingsY = 468;
constexpr float SoundBoxX = 418, SoundBoxY = 262;
constexpr float BackX = 830, BackY = 492;
constexpr float EnemiesTabX = 829, TilesTabX = 434, TabY = 99;
constexpr float FirstItemX = 387, FirstItemY = 162;

// The centre of a grid cell while the camera is at 0; the rows used are
// empty sky in the shipped level, so placing and then removing there leaves
// the level as it was.
float CellX(int column) { return static_cast<float>(column * 64 + 32); }
float CellY(int row) { return static_cast<float>(row * 64 + 32); }

Round MakeRound() {
    Round r;
    // Menu: hover, the settings page with the sound switch off and on, start.
    r.Event(Motion(StartX, StartY)).Hold(0.2).Event(Motion(SettingsX, SettingsY)).Hold(0.2);
    r.Click(SettingsX, SettingsY).Click(SoundBoxX, SoundBoxY).Click(SoundBoxX, SoundBoxY).Click(BackX, BackY);
    r.Click(StartX, StartY);
    // Play: walk, jump, turn, duck, the physics overlay for a while.
    r.Hold(2, {SDL_SCANCODE_RIGHT});
    for (int i = 0; i < 4; ++i) r.Hold(0.15, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP}).Hold(0.6, {SDL_SCANCODE_RIGHT});
    r.Hold(1.5, {SDL_SCANCODE_LEFT}).Hold(0.8, {SDL_SCANCODE_DOWN}).Hold(0.5, {SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT});
    r.Press(SDL_SCANCODE_P);
    for (int i = 0; i < 3; ++i) r.Hold(0.2, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP}).Hold(0.7, {SDL_SCANCODE_RIGHT});
    r.Press(SDL_SCANCODE_P);
    r.Hold(3, {SDL_SCANCODE_RIGHT}).Hold(1);
    // Editor: tiles placed and removed in the sky, a frog from the picker,
    // the picker scrolled, the view scrolled and back, the overlay, a save.
    r.Press(SDL_SCANCODE_1).Hold(0.2);
    for (int column = 2; column <= 7; ++column) r.Click(CellX(column), CellY(1));
    r.Press(SDL_SCANCODE_I).Click(EnemiesTabX, TabY).Click(FirstItemX, FirstItemY);
    for (int column = 3; column <= 6; ++column) r.Click(CellX(column), CellY(2));
    r.Hold(0.5).Scroll(2, 0).Hold(0.3).Scroll(-2, 0);
    r.Press(SDL_SCANCODE_I).Click(TilesTabX, TabY).Scroll(0, -3).Hold(0.2).Scroll(0, 3);
    r.Click(FirstItemX, FirstItemY);
    r.Press(SDL_SCANCODE_P).Hold(0.3).Press(SDL_SCANCODE_P);
    for (int column = 3; column <= 6; ++column) r.Click(CellX(column), CellY(2), SDL_BUTTON_RIGHT);
    for (int column = 2; column <= 7; ++column) r.Click(CellX(column), CellY(1), SDL_BUTTON_RIGHT);
    r.Press(SDL_SCANCODE_RETURN).Hold(0.2);
    r.Press(SDL_SCANCODE_1);
    // Play on from the reset, out to the menu, resume, and out again.
    r.Hold(2, {SDL_SCANCODE_RIGHT}).Press(SDL_SCANCODE_ESCAPE).Hold(0.3);
    r.Click(StartX, StartY).Hold(1.5, {SDL_SCANCODE_RIGHT}).Press(SDL_SCANCODE_ESCAPE);
    r.Event(Motion(10, 10)).Hold(1);
    return r;
}

// ---- measuring --------------------------------------------------------------

size_t ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

struct Sample {
    size_t round;
    double seconds;
    size_t residentBytes;
    size_t textures;
};

double Drift(double base, double now) { return base == 0 ? 0 : (now - base) / base; }

double MiB(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

void PrintSample(const char* label, const Sample& s) {
    std::printf("soak: %-8s round %4zu  %7.1f s  resident %7.1f MiB  textures %zu\n", label, s.round, s.seconds,
                MiB(s.residentBytes), s.textures);
    std::fflush(stdout);
}

// ---- the run ------------------------------------------------------------------

struct Headless {
    WindowPtr window;
    RendererPtr renderer;
    TexturePtr canvas;
};

bool OpenHeadless(Headless& h) {
    if (!SDL_Init(SDL_INIT_VIDEO)) return false;
    SDL_Window* w = nullptr;
    SDL_Renderer* r = nullptr;
    if (!SDL_CreateWindowAndRenderer("Game", LogicalWidth, LogicalHeight, SDL_WINDOW_HIDDEN, &w, &r)) return false;
    h.window.reset(w);
    h.renderer.reset(r);
    SDL_SetDefaultTextureScaleMode(r, SDL_SCALEMODE_PIXELART);
    h.canvas.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, LogicalWidth,
                                     LogicalHeight));
    SetWindowSize(LogicalWidth, LogicalHeight);
    return h.canvas != nullptr;
}

std::uint8_t ArrowBit(SDL_Scancode key) {
    switch (key) {
        case SDL_SCANCODE_LEFT: return PlayerInput::Left;
        case SDL_SCANCODE_RIGHT: return PlayerInput::Right;
        case SDL_SCANCODE_UP: return PlayerInput::Up;
        case SDL_SCANCODE_DOWN: return PlayerInput::Down;
        default: return 0;
    }
}

// One frame as the frame loop runs it, with the canvas shown in the window.
Result<> RunFrame(Screens& screens, Headless& h, const std::vector<SDL_Event>& events) {
    for (const SDL_Event& e : events) {
        if (auto handled = screens.Event(e); !handled) return handled;
    }
    if (!screens.Step()) return {};
    SDL_Renderer* r = h.renderer.get();
    SDL_SetRenderTarget(r, h.canvas.get());
    SDL_SetRenderDrawColor(r, 100, 150, 200, 255);
    SDL_RenderClear(r);
    if (auto drawn = screens.Draw(); !drawn) return drawn;
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderTexture(r, h.canvas.get(), nullptr, nullptr);
    SDL_RenderPresent(r);
    return {};
}

int Soak(const Options& options) {
    // Saves must land in the sandbox, never in a build's Resources/.
    const std::string level = resolveResourcePath("level.json");
    if (level != JoinPath({options.sandbox, "Resources", "level.json"})) {
        std::fprintf(stderr, "soak: not in a sandbox (level at %s)\n", level.c_str());
        return 1;
    }

    Headless h;
    if (!OpenHeadless(h)) {
        std::fprintf(stderr, "soak: SDL: %s\n", SDL_GetError());
        return 1;
    }
    ScriptedInput keys;
    LevelFiles files;
    files.progress = JoinPath({options.sandbox, "progress.json"});
    Screens screens(keys, files);
    if (auto started = screens.Startup(h.renderer.get()); !started) {
        std::fprintf(stderr, "soak: start-up: %s\n", started.error().Message().c_str());
        return 1;
    }
    // The undo history is meant to grow up to its bound; a small bound lets
    // it reach it within the warm-up, so what is measured is leaks alone.
    screens.editor()->history().SetLimits(EditHistory::Limits{200, 1u << 20});
    size_t saves = 0, failedSaves = 0;
    screens.editor()->SetOutput([&](const std::string& line) {
        if (line.find("save failed") != std::string::npos) {
            ++failedSaves;
            std::fputs(line.c_str(), stderr);
        } else if (line.find("saved to") != std::string::npos) {
            ++saves;
        }
    });

    const Round round = MakeRound();
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::vector<Sample> samples;
    size_t frames = 0;
    int status = 0;
    for (size_t n = 1; status == 0 && (n <= static_cast<size_t>(options.warmupRounds) + 1 ||
                                       elapsed() < options.seconds);
         ++n) {
        for (size_t f = 0; f < round.Frames(); ++f) {
            keys.ReleaseAll();
            for (SDL_Scancode k : round.HeldAt(f)) keys.Press(ArrowBit(k));
            if (auto ran = RunFrame(screens, h, round.EventsAt(f)); !ran) {
                std::fprintf(stderr, "soak: frame %zu: %s\n", frames, ran.error().Message().c_str());
                status = 1;
                break;
            }
            ++frames;
        }
        if (screens.mode() != Screens::Mode::Menu) {
            std::fprintf(stderr, "soak: round %zu did not end in the menu\n", n);
            status = 1;
        }
        // A save starts the editor's winnability check, whose search holds
        // memory while it runs: measure between checks, not inside one. The
        // check's answer, taken by Poll, starts the simulated players, who
        // are waited for too.
        for (int polls = 0; polls < 3; ++polls) {
            for (int waited = 0; screens.editor()->Checking() && waited < 60000; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            screens.editor()->Poll();
        }
        const SDLRenderer& renderer = *screens.renderer();
        samples.push_back({n, elapsed(), ResidentBytes(), renderer.TextureCount() + renderer.DebugTextureCount()});
        if (n == static_cast<size_t>(options.warmupRounds)) PrintSample("warm", samples.back());
        if (n % 20 == 0) PrintSample("", samples.back());
    }

    const Sample& warm = samples.at(static_cast<size_t>(options.warmupRounds) - 1);
    const Sample& last = samples.back();
    size_t peak = 0;
    for (const Sample& s : samples) peak = std::max(peak, s.residentBytes);
    PrintSample("end", last);
    const double memory = Drift(static_cast<double>(warm.residentBytes), static_cast<double>(last.residentBytes));
    const double textures = Drift(static_cast<double>(warm.textures), static_cast<double>(last.textures));
    std::printf("soak: %zu frames in %zu rounds, %.1f s; %zu saves; resident after warm-up %+.2f%% (peak %.1f MiB), "
                "textures %+.2f%%\n",
                frames, samples.size(), last.seconds, saves, 100 * memory, MiB(peak), 100 * textures);
    if (failedSaves > 0) status = 1;
    if (saves < 2 * samples.size()) {
        std::fprintf(stderr, "soak: expected two saved files per round, got %zu\n", saves);
        status = 1;
    }
    if (!JudgeMemory) std::printf("soak: resident memory not judged in a sanitizer build\n");
    // Only growth is a leak: memory handed back after the editor's level
    // check (its searches trim when done) may leave the end below the warm-up.
    if (JudgeMemory && memory > AllowedDrift) {
        std::fprintf(stderr, "soak: resident memory grew by more than 5%% after the warm-up\n");
        status = 1;
    }
    if (std::abs(textures) > AllowedDrift) {
        std::fprintf(stderr, "soak: the texture count moved by more than 5%% after the warm-up\n");
        status = 1;
    }

    screens.Release();
    h.canvas.reset();
    h.renderer.reset();
    h.window.reset();
    SDL_Quit();
    std::printf("soak: %s\n", status == 0 ? "flat" : "FAILED");
    return status;
}

}  // namespace
}  // namespace cloudhop

int main(int argc, char** argv) {
    cloudhop::Options options;
    if (!cloudhop::ParseOptions(argc, argv, options)) return 2;
    if (options.sandbox.empty()) return cloudhop::RunInSandbox(argc, argv);
    // Headless: no window system, no sound card, the software renderer.
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIO_DRIVER", "dummy", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    // The sound switch it flips is remembered in the sandbox, not for the user.
    setenv("XDG_DATA_HOME", (std::filesystem::path(options.sandbox) / "user-data").c_str(), 1);
    return cloudhop::Soak(options);
}
