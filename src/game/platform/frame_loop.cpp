#include "game/platform/frame_loop.hpp"

#include <cstdio>
#include <optional>

#include "world/base/commons.hpp"
#include "game/platform/preferences.hpp"
#include "game/platform/sdl_handles.hpp"
#include "game/platform/frame_pacer.hpp"
#include "game/platform/x11_errors.hpp"

namespace cloudhop {

int FixedStepClock::Advance(std::uint64_t nanoseconds, int speedPercent) {
    if (speedPercent > 0 && speedPercent < 100) nanoseconds = nanoseconds * static_cast<std::uint64_t>(speedPercent) / 100;
    // A frame within half a millisecond of a whole number of steps counts as
    // exactly that, so a display at 59.94 Hz or a jittery clock still gives
    // one step per frame instead of an occasional zero or two.
    constexpr std::uint64_t Slack = 500'000;
    const std::uint64_t whole = (nanoseconds + StepNanoseconds / 2) / StepNanoseconds;
    const std::uint64_t snapped = whole * StepNanoseconds;
    const std::uint64_t gap = snapped > nanoseconds ? snapped - nanoseconds : nanoseconds - snapped;
    owed_ += (whole > 0 && gap <= Slack) ? snapped : nanoseconds;
    std::uint64_t steps = owed_ / StepNanoseconds;
    owed_ -= steps * StepNanoseconds;
    if (steps > MaxStepsPerFrame) {
        steps = MaxStepsPerFrame;
        owed_ = 0;
    }
    return static_cast<int>(steps);
}

Letterbox ComputeLetterbox(int windowWidth, int windowHeight, CanvasFit fit) {
    const float w = static_cast<float>(windowWidth);
    const float h = static_cast<float>(windowHeight);
    const float sx = w / 1280.0f;
    const float sy = h / 720.0f;
    const float smaller = static_cast<double>(sx) < static_cast<double>(sy) ? sx : sy;
    float scale = static_cast<float>(static_cast<int>(smaller));
    int prescale = 0;
    if (fit == CanvasFit::Fill && scale >= 1 && smaller > scale) {
        // Enlarged past the size with hard edges, then brought down
        // smoothly: each pixel stays sharp but for a soft seam at its edge.
        prescale = static_cast<int>(scale) + 1;
        scale = smaller;
    }
    // Smaller than the canvas: the whole canvas, shrunk. A window of no
    // size at all keeps scale 1.
    if (scale < 1) scale = windowWidth > 0 && windowHeight > 0 ? smaller : 1.0f;
    return Letterbox{scale,
                     SDL_FRect{0.5f * (w - 1280.0f * scale), 0.5f * (h - 720.0f * scale), 1280.0f * scale,
                               720.0f * scale},
                     prescale};
}

SDL_FPoint WindowToCanvas(const Letterbox& box, float x, float y) {
    const float s = box.scale;
    return SDL_FPoint{(x - box.destination.x) / s, (y - box.destination.y) / s};
}

void ConvertMouseToCanvas(SDL_Event& event, const Letterbox& box) {
    const float s = box.scale;
    switch (event.type) {
        case SDL_EVENT_MOUSE_MOTION: {
            const SDL_FPoint p = WindowToCanvas(box, event.motion.x, event.motion.y);
            event.motion.x = p.x;
            event.motion.y = p.y;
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
    // F11 and Alt+Enter; true when the event was one of them.
    bool toggleFullscreen(const SDL_Event& event);
    // Where the canvas goes in the window: filling it in fullscreen.
    Letterbox letterbox() const;
    // The canvas enlarged `scale` times, or null when it cannot be made.
    SDL_Texture* sharpCanvas(int scale);
    Uint64 displayPeriod() const;
    Result<> present(const Letterbox& box);
    static Error SDLError() { return Error(SDL_GetError()); }

    GamePoints& game_;
    bool sdlUp_ = false;
    bool gameUp_ = false;
    WindowPtr window_;
    RendererPtr renderer_;
    TexturePtr canvas_;
    SDL_Event event_{};
    Uint64 previousTick_ = 0;
    FixedStepClock clock_;
    std::optional<FramePacer> pacer_;
    bool smoothCanvas_ = false;
    // The canvas enlarged by whole pixels, for the smooth step to fill a
    // fullscreen window; made at the size needed.
    TexturePtr sharp_;
    // The window shows the still picture already.
    bool stillShown_ = false;
    // A still picture is checked again this often even without events.
    static constexpr Sint32 StillWaitMs = 250;
};

Result<> Shell::Start() {
    if (!SDL_SetHint("SDL_RENDER_VSYNC", "1")) return Fail(SDLError());
    // Desktops match the window to the installed desktop entry by this id.
    SDL_SetAppMetadata("Cloudhop", nullptr, "io.github.cloudhop.Cloudhop");
    sdlUp_ = true;
    if (!SDL_Init(SDL_INIT_VIDEO)) return Fail(SDLError());
    ForgiveX11WindowRaces();
    // The game is whole without gamepads.
    (void)SDL_InitSubSystem(SDL_INIT_GAMEPAD);
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (!SDL_CreateWindowAndRenderer("Game", LogicalWidth, LogicalHeight, SDL_WINDOW_RESIZABLE,
                                     &window, &renderer)) {
        return Fail(SDLError());
    }
    window_.reset(window);
    renderer_.reset(renderer);
    SDL_SetWindowMinimumSize(window, MinimumWindowWidth, MinimumWindowHeight);
    if (LoadPreferences().Fullscreen) SDL_SetWindowFullscreen(window, true);
    int vsync = 0;
    const bool granted = SDL_GetRenderVSync(renderer, &vsync) && vsync != 0;
    pacer_.emplace(displayPeriod(), granted);
    if (!SDL_SetDefaultTextureScaleMode(renderer, SDL_SCALEMODE_PIXELART)) return Fail(SDLError());
    canvas_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                    LogicalWidth, LogicalHeight));
    if (!canvas_) return Fail(SDLError());
    if (!SDL_SetTextureScaleMode(canvas_.get(), SDL_SCALEMODE_PIXELART)) return Fail(SDLError());
    SetWindowSize(LogicalWidth, LogicalHeight);
    gameUp_ = true;
    if (auto started = game_.Startup(renderer); !started) return started;
    previousTick_ = SDL_GetTicksNS();
    return {};
}

Result<bool> Shell::Frame() {
    SDL_Renderer* renderer = renderer_.get();
    bool events = false;
    while (SDL_PollEvent(&event_)) {
        events = true;
        if (event_.type == SDL_EVENT_QUIT) return false;
        if (event_.type == SDL_EVENT_WINDOW_RESIZED) {
            SetWindowSize(event_.window.data1, event_.window.data2);
        }
        if (event_.type == SDL_EVENT_WINDOW_DISPLAY_CHANGED) pacer_->SetPeriod(displayPeriod());
        if (toggleFullscreen(event_)) continue;
        ConvertMouseToCanvas(event_, letterbox());
        if (auto handled = game_.Event(event_); !handled) return Fail(handled.error());
    }
    const Uint64 now = SDL_GetTicksNS();
    const int steps = clock_.Advance(now - previousTick_, game_.SpeedPercent());
    previousTick_ = now;
    for (int i = 0; i < steps; ++i) {
        if (!game_.Step()) return true;
    }
    // The same picture again would cost a whole frame of drawing for
    // nothing: sleep until something happens. The steps still run, each
    // time round, for what the game does in the background.
    if (!events && game_.Still() && stillShown_) {
        SDL_WaitEventTimeout(nullptr, StillWaitMs);
        return true;
    }
    if (!SDL_SetRenderTarget(renderer, canvas_.get())) return Fail(SDLError());
    SDL_SetRenderDrawColor(renderer, 100, 150, 200, 255);
    SDL_RenderClear(renderer);
    if (auto drawn = game_.Draw(); !drawn) return Fail(drawn.error());
    if (!SDL_SetRenderTarget(renderer, nullptr)) return Fail(SDLError());
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (auto shown = present(letterbox()); !shown) {
        return Fail(shown.error());
    }
    stillShown_ = game_.Still();
    return true;
}

Letterbox Shell::letterbox() const {
    const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
    return ComputeLetterbox(WindowWidth(), WindowHeight(), fullscreen ? CanvasFit::Fill : CanvasFit::WholePixels);
}

SDL_Texture* Shell::sharpCanvas(int scale) {
    const float w = static_cast<float>(LogicalWidth * scale);
    const float h = static_cast<float>(LogicalHeight * scale);
    float haveW = 0;
    float haveH = 0;
    if (sharp_ && SDL_GetTextureSize(sharp_.get(), &haveW, &haveH) && haveW == w && haveH == h) return sharp_.get();
    sharp_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                   LogicalWidth * scale, LogicalHeight * scale));
    if (sharp_) SDL_SetTextureScaleMode(sharp_.get(), SDL_SCALEMODE_LINEAR);
    return sharp_.get();
}

Result<> Shell::present(const Letterbox& box) {
    SDL_Renderer* renderer = renderer_.get();
    // Shrunk below its size, the canvas is smoothed rather than losing
    // whole rows and columns of pixels.
    if (const bool smooth = box.scale < 1; smooth != smoothCanvas_) {
        SDL_SetTextureScaleMode(canvas_.get(), smooth ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_PIXELART);
        smoothCanvas_ = smooth;
    }
    SDL_Texture* shown = canvas_.get();
    // A screen too large for the enlarged canvas gets the canvas in one step.
    if (SDL_Texture* sharp = box.prescale > 0 ? sharpCanvas(box.prescale) : nullptr; sharp != nullptr) {
        if (!SDL_SetRenderTarget(renderer, sharp)) return Fail(SDLError());
        if (!SDL_RenderTexture(renderer, canvas_.get(), nullptr, nullptr)) return Fail(SDLError());
        if (!SDL_SetRenderTarget(renderer, nullptr)) return Fail(SDLError());
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        shown = sharp;
    } else if (box.prescale == 0) {
        sharp_.reset();
    }
    if (!SDL_RenderTexture(renderer, shown, nullptr, &box.destination)) {
        return Fail(SDLError());
    }
    const Uint64 start = SDL_GetTicksNS();
    SDL_RenderPresent(renderer);
    if (const Uint64 wait = pacer_->AfterPresent(start, SDL_GetTicksNS()); wait > 0) {
        SDL_DelayPrecise(wait);
    }
    return {};
}

bool Shell::toggleFullscreen(const SDL_Event& event) {
    if (event.type != SDL_EVENT_KEY_DOWN) return false;
    const bool f11 = event.key.scancode == SDL_SCANCODE_F11;
    const bool altEnter = (event.key.scancode == SDL_SCANCODE_RETURN ||
                           event.key.scancode == SDL_SCANCODE_KP_ENTER) &&
                          (event.key.mod & SDL_KMOD_ALT) != 0;
    if (!f11 && !altEnter) return false;
    // Held down, the key would flip the window back and forth.
    if (event.key.repeat) return true;
    const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) == 0;
    // Borderless over the whole desktop, at the desktop's own mode.
    SDL_SetWindowFullscreenMode(window_.get(), nullptr);
    SDL_SetWindowFullscreen(window_.get(), fullscreen);
    UpdatePreferences([fullscreen](Preferences& p) { p.Fullscreen = fullscreen; });
    return true;
}

Uint64 Shell::displayPeriod() const {
    const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window_.get()));
    return PeriodForRefreshRate(mode != nullptr ? mode->refresh_rate : 0.0f);
}

void Shell::Shutdown() {
    sharp_.reset();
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
