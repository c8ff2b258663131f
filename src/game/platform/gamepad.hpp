#pragma once

#include <SDL3/SDL.h>

#include <vector>

#include "world/play/player_input.hpp"

namespace cloudhop {

// What one gamepad press means outside play: menu navigation, and Start as
// the Escape key.
enum class PadAction { None, Up, Down, Left, Right, Choose, Start };

PadAction PadActionOf(const SDL_Event& event);

// The held directions of one pad's controls: the D-pad, the left stick past
// its dead zone, and the south button as Up (jump), as the Up arrow is.
struct PadState {
    bool dpadLeft = false, dpadRight = false, dpadUp = false, dpadDown = false;
    bool south = false;
    Sint16 stickX = 0, stickY = 0;  // SDL's range, y growing downward
};
PlayerInput PadInput(const PadState& pad);

// Every gamepad plugged in, at start or later. SDL announces each one with
// an added event (those present at start included); this opens it and
// closes it again when it goes.
class Gamepads final : public InputSource {
public:
    Gamepads() = default;
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;
    ~Gamepads() override { CloseAll(); }

    // Before SDL_Quit, which frees every pad itself.
    void CloseAll();
    void HandleEvent(const SDL_Event& event);
    // What all pads hold together.
    PlayerInput Held() const override;
    size_t Count() const { return pads_.size(); }

private:
    std::vector<SDL_Gamepad*> pads_;
};

}  // namespace cloudhop
