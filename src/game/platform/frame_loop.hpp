#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

#include "world/base/error.hpp"

namespace cloudhop {

// The five points at which the game plugs into the frame.
class GamePoints {
public:
    virtual ~GamePoints() = default;
    virtual Result<> Startup(SDL_Renderer* renderer) = 0;
    virtual Result<> Event(const SDL_Event& event) = 0;
    // One fixed step of the game (StepSeconds). Returns false to end the
    // frame early: no further step runs and nothing is drawn or presented.
    virtual bool Step() = 0;
    // Draws into the canvas, which is the render target and freshly cleared.
    virtual Result<> Draw() = 0;
    virtual void Release() = 0;
    // True while the picture can only change through an event (an idle
    // menu): frames without events are then neither drawn nor presented,
    // though their steps run.
    virtual bool Still() const { return false; }
    // How fast the game runs, in percent: each step is still 1/60 s of
    // game time, but fewer of them run in a second of real time.
    virtual int SpeedPercent() const { return 100; }
};

// Turns real time into whole world steps. Time left over carries to the
// next frame; after a long stall (a breakpoint, a dragged window) at most
// MaxStepsPerFrame run and the rest is dropped, so the game never spirals
// into catching up.
class FixedStepClock {
public:
    static constexpr int MaxStepsPerFrame = 5;
    static constexpr std::uint64_t StepNanoseconds = 1'000'000'000 / 60;

    // Adds the real time since the last call and returns the steps to run;
    // at a slower speed the time counts for less.
    int Advance(std::uint64_t nanoseconds, int speedPercent = 100);

private:
    std::uint64_t owed_ = 0;
};

// How the canvas meets a window larger than itself.
enum class CanvasFit {
    // The largest whole-number scale, centred on black: every pixel alike.
    WholePixels,
    // As large as the window allows with the shape kept: enlarged by whole
    // pixels first, then one smooth step to the size (fullscreen).
    Fill,
};

struct Letterbox {
    float scale;
    SDL_FRect destination;
    // The whole-number scale the canvas is first enlarged to, hard-edged,
    // before the smooth step to `scale`; 0 when it goes to the window in
    // one step.
    int prescale = 0;
};

// The canvas in a window, centred and not rounded: at a whole-number scale
// (or filling it, see CanvasFit) in a window at least as large as the
// canvas, scaled down to fit (aspect kept) in a smaller one.
Letterbox ComputeLetterbox(int windowWidth, int windowHeight, CanvasFit fit = CanvasFit::WholePixels);

// The smallest window the game lets itself be shrunk to.
inline constexpr int MinimumWindowWidth = 320;
inline constexpr int MinimumWindowHeight = 180;

// Maps a window position to the canvas pixel drawn under it.
SDL_FPoint WindowToCanvas(const Letterbox& box, float x, float y);

// Rewrites the mouse positions of mouse events into canvas coordinates, so
// that clicks hit what is drawn whatever the window size.
void ConvertMouseToCanvas(SDL_Event& event, const Letterbox& box);

// Runs the window and frame loop until quit. Returns the process exit code;
// a failure prints its message to stderr and returns non-zero.
int RunFrameLoop(GamePoints& game);

}  // namespace cloudhop
