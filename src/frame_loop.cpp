/*
 * Runs the windowed game. A Shell brings up SDL, a window, a renderer and a fixed-size target
 * texture (the canvas). Each frame it drains events, advances the game by whole fixed steps and
 * draws the game into the canvas, which is then scaled by a whole number and centred in the
 * window. FixedStepClock turns the real time between frames into step counts, and ComputeLetterbox
 * picks the integer scale and placement. ConvertMouseToCanvas uses that same letterbox to rewrite
 * mouse events into canvas pixels before the game sees them. Start must succeed before Frame is
 * called, and Shutdown, run by the destructor, releases only what Start reached.
 */
#include "frame_loop.hpp"

#include <cstdio>
#include <optional>

#include "engine/commons.hpp"
#include "engine/sdl_handles.hpp"

namespace cloudhop {

// Time not yet spent on a step stays in owed_ across calls, so fractions of a step add up over
// several frames.
int FixedStepClock::Advance(std::uint64_t nanoseconds) {
    // A frame within half a millisecond of a whole number of steps counts as
    // exactly that, so a display at 59.94 Hz or a jittery clock still gives
    // one step per frame instead of an occasional zero or two.
    constexpr std::uint64_t Slack = 500'000;
    // Rounds to the nearest whole step count. Say a step were 16,666,666 ns: a 59.94 Hz frame of
    // 16,683,350 ns gives whole 1, snapped 16,666,666 and a gap of 16,684, under Slack, so exactly
    // one step is owed and the small excess is dropped.
    const std::uint64_t whole = (nanoseconds + StepNanoseconds / 2) / StepNanoseconds;
    const std::uint64_t snapped = whole * StepNanoseconds;
    const std::uint64_t gap = snapped > nanoseconds ? snapped - nanoseconds : nanoseconds - snapped;
    // A frame shorter than half a step gives whole 0 and is added as measured, so several short
    // frames still add up to a step.
    owed_ += (whole > 0 && gap <= Slack) ? snapped : nanoseconds;
    std::uint64_t steps = owed_ / StepNanoseconds;
    owed_ -= steps * StepNanoseconds;
    // Past the cap the backlog is thrown away instead of being caught up later, so after a long
    // stall the game runs MaxStepsPerFrame steps once and then carries on normally.
    if (steps > MaxStepsPerFrame) {
        steps = MaxStepsPerFrame;
        owed_ = 0;
    }
    return static_cast<int>(steps);
}

// The scale is the largest whole factor at which 1280x720 fits, never below 1, and the image is
// centred. A 2600x1500 window gives 2.03 and 2.08, so scale 2 and destination (20, 60, 2560,
// 1440). A window smaller than 1280x720 keeps scale 1 and gets negative offsets, which crop the
// edges.
Letterbox ComputeLetterbox(int windowWidth, int windowHeight) {
    const float w = static_cast<float>(windowWidth);
    const float h = static_cast<float>(windowHeight);
    const float sx = w / 1280.0f;
    const float sy = h / 720.0f;
    const double smaller = static_cast<double>(sx) < static_cast<double>(sy) ? sx : sy;
    int scale = static_cast<int>(smaller);
    if (scale < 1) scale = 1;
    const float fs = static_cast<float>(scale);
    return Letterbox{scale, SDL_FRect{0.5f * (w - 1280.0f * fs), 0.5f * (h - 720.0f * fs),
                                      1280.0f * fs, 720.0f * fs}};
}

// Inverse of the letterbox placement: with the box above, a click at window (660, 380) lands at
// canvas (320, 160).
SDL_FPoint WindowToCanvas(const Letterbox& box, float x, float y) {
    const float s = static_cast<float>(box.scale);
    return SDL_FPoint{(x - box.destination.x) / s, (y - box.destination.y) / s};
}

void ConvertMouseToCanvas(SDL_Event& event, const Letterbox& box) {
    const float s = static_cast<float>(box.scale);
    switch (event.type) {
        case SDL_EVENT_MOUSE_MOTION: {
            const SDL_FPoint p = WindowToCanvas(box, event.motion.x, event.motion.y);
            event.motion.x = p.x;
            event.motion.y = p.y;
            // Relative motion is a distance, so it is scaled but not shifted.
            event.motion.xrel /= s;
            event.motion.yrel /= s;
            break;
        }
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP: {
            const SDL_FPoint p = WindowToCanvas(box, event.button.x, event.button.y);
            event.button.x = p.x;
            event.button.y = p.y;
            break;
        }
        // Only the pointer position is converted; the scroll amounts stay as reported.
        case SDL_EVENT_MOUSE_WHEEL: {
            const SDL_FPoint p = WindowToCanvas(box, event.wheel.mouse_x, event.wheel.mouse_y);
            event.wheel.mouse_x = p.x;
            event.wheel.mouse_y = p.y;
            break;
        }
        default:
            break;
    }
}

namespace {

// Owns what start-up makes and releases it in the shutdown order:
// canvas, the game's own objects, renderer, window, then SDL itself.
class Shell {
public:
    explicit Shell(GamePoints& game) : game_(game) {}
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    ~Shell() { Shutdown(); }

    Result<> Start();
    // Returns false when the quit event arrived.
    Result<bool> Frame();

private:
    void Shutdown();
    static Error SDLError() { return Error(SDL_GetError()); }

    GamePoints& game_;
    // sdlUp_ and gameUp_ record which stages Start reached, so Shutdown undoes only those and does
    // nothing more on a second call.
    bool sdlUp_ = false;
    bool gameUp_ = false;
    WindowPtr window_;
    RendererPtr renderer_;
    TexturePtr canvas_;
    // One event buffer is reused by every Frame call for polling.
    SDL_Event event_{};
    Uint64 previousTick_ = 0;
    FixedStepClock clock_;
};

Result<> Shell::Start() {
    // The hint is set before SDL_Init.
    if (!SDL_SetHint("SDL_RENDER_VSYNC", "1")) return Fail(SDLError());
    // Set ahead of SDL_Init, so even a failed init is followed by SDL_Quit in Shutdown.
    sdlUp_ = true;
    if (!SDL_Init(SDL_INIT_VIDEO)) return Fail(SDLError());
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (!SDL_CreateWindowAndRenderer("Game", LogicalWidth, LogicalHeight, SDL_WINDOW_RESIZABLE,
                                     &window, &renderer)) {
        return Fail(SDLError());
    }
    window_.reset(window);
    renderer_.reset(renderer);
    if (!SDL_SetDefaultTextureScaleMode(renderer, SDL_SCALEMODE_PIXELART)) return Fail(SDLError());
    canvas_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                    LogicalWidth, LogicalHeight));
    if (!canvas_) return Fail(SDLError());
    if (!SDL_SetTextureScaleMode(canvas_.get(), SDL_SCALEMODE_PIXELART)) return Fail(SDLError());
    // Records the starting size that ComputeLetterbox reads through WindowWidth and WindowHeight
    // until a resize event changes it.
    SetWindowSize(LogicalWidth, LogicalHeight);
    // Set before Startup, so Release still runs if Startup fails partway.
    gameUp_ = true;
    if (auto started = game_.Startup(renderer); !started) return started;
    // Taken after Startup, so loading time is not counted as the first frame's time and does not
    // cause a burst of steps.
    previousTick_ = SDL_GetTicksNS();
    return {};
}

Result<bool> Shell::Frame() {
    SDL_Renderer* renderer = renderer_.get();
    while (SDL_PollEvent(&event_)) {
        // Quit ends the frame at once; any events still queued behind it are not handled.
        if (event_.type == SDL_EVENT_QUIT) return false;
        if (event_.type == SDL_EVENT_WINDOW_RESIZED) {
            // Updated before the conversion below, so a resize and the mouse events after it use
            // the new letterbox.
            SetWindowSize(event_.window.data1, event_.window.data2);
        }
        ConvertMouseToCanvas(event_, ComputeLetterbox(WindowWidth(), WindowHeight()));
        if (auto handled = game_.Event(event_); !handled) return Fail(handled.error());
    }
    const Uint64 now = SDL_GetTicksNS();
    const int steps = clock_.Advance(now - previousTick_);
    previousTick_ = now;
    for (int i = 0; i < steps; ++i) {
        // A failing step ends this frame without drawing, but the loop goes on with the next
        // frame.
        if (!game_.Step()) return true;
    }
    // The game draws into the canvas. The window is then cleared to black, and that black is what
    // shows in the bars around the scaled canvas.
    if (!SDL_SetRenderTarget(renderer, canvas_.get())) return Fail(SDLError());
    SDL_SetRenderDrawColor(renderer, 100, 150, 200, 255);
    SDL_RenderClear(renderer);
    if (auto drawn = game_.Draw(); !drawn) return Fail(drawn.error());
    if (!SDL_SetRenderTarget(renderer, nullptr)) return Fail(SDLError());
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const Letterbox box = ComputeLetterbox(WindowWidth(), WindowHeight());
    if (!SDL_RenderTexture(renderer, canvas_.get(), nullptr, &box.destination)) {
        return Fail(SDLError());
    }
    SDL_RenderPresent(renderer);
    return true;
}

void Shell::Shutdown() {
    // The canvas goes first, and game_.Release runs while the renderer passed to Startup still
    // exists.
    canvas_.reset();
    if (gameUp_) {
        game_.Release();
        gameUp_ = false;
    }
    renderer_.reset();
    window_.reset();
    if (sdlUp_) {
        SDL_Quit();
        sdlUp_ = false;
    }
}

}  // namespace

// Exits with 1 after any start or frame error, which is printed on standard error, and with 0 when
// the quit event arrives.
int RunFrameLoop(GamePoints& game) {
    Shell shell(game);
    if (auto started = shell.Start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().Message().c_str());
        return 1;
    }
    while (true) {
        auto frame = shell.Frame();
        if (!frame) {
            std::fprintf(stderr, "%s\n", frame.error().Message().c_str());
            return 1;
        }
        if (!*frame) return 0;
    }
}

}  // namespace cloudhop
