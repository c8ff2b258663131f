#include "game/platform/gamepad.hpp"

#include <algorithm>
#include <cstdlib>

namespace cloudhop {
namespace {

// A resting stick is rarely at exactly 0. Sideways it walks past 30% of
// its travel; up and down count only past half way and when the push is
// more up or down than sideways, so that walking with the stick does not
// jump or duck by accident.
constexpr int WalkDeadZone = 32767 * 3 / 10;
constexpr int ClimbDeadZone = 32767 / 2;

}  // namespace

PadAction PadActionOf(const SDL_Event& event) {
    if (event.type != SDL_EVENT_GAMEPAD_BUTTON_DOWN) return PadAction::None;
    switch (event.gbutton.button) {
        case SDL_GAMEPAD_BUTTON_DPAD_UP: return PadAction::Up;
        case SDL_GAMEPAD_BUTTON_DPAD_DOWN: return PadAction::Down;
        case SDL_GAMEPAD_BUTTON_DPAD_LEFT: return PadAction::Left;
        case SDL_GAMEPAD_BUTTON_DPAD_RIGHT: return PadAction::Right;
        case SDL_GAMEPAD_BUTTON_SOUTH: return PadAction::Choose;
        case SDL_GAMEPAD_BUTTON_START: return PadAction::Start;
        default: return PadAction::None;
    }
}

PlayerInput PadInput(const PadState& pad) {
    const int x = pad.stickX;
    const int y = pad.stickY;
    const bool vertical = std::abs(y) > ClimbDeadZone && std::abs(y) > std::abs(x);
    std::uint8_t bits = 0;
    if (pad.dpadLeft || x < -WalkDeadZone) bits |= PlayerInput::Left;
    if (pad.dpadRight || x > WalkDeadZone) bits |= PlayerInput::Right;
    if (pad.dpadUp || pad.south || (vertical && y < 0)) bits |= PlayerInput::Up;
    if (pad.dpadDown || (vertical && y > 0)) bits |= PlayerInput::Down;
    return PlayerInput{bits};
}

void Gamepads::CloseAll() {
    for (SDL_Gamepad* pad : pads_) SDL_CloseGamepad(pad);
    pads_.clear();
}

void Gamepads::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_EVENT_GAMEPAD_ADDED) {
        const SDL_JoystickID id = event.gdevice.which;
        const bool known = std::any_of(pads_.begin(), pads_.end(),
                                       [id](SDL_Gamepad* p) { return SDL_GetGamepadID(p) == id; });
        if (known) return;
        // A pad that cannot be opened is simply not used.
        if (SDL_Gamepad* pad = SDL_OpenGamepad(id)) pads_.push_back(pad);
    } else if (event.type == SDL_EVENT_GAMEPAD_REMOVED) {
        const SDL_JoystickID id = event.gdevice.which;
        std::erase_if(pads_, [id](SDL_Gamepad* p) {
            if (SDL_GetGamepadID(p) != id) return false;
            SDL_CloseGamepad(p);
            return true;
        });
    }
}

PlayerInput Gamepads::Held() const {
    PlayerInput held;
    for (SDL_Gamepad* p : pads_) {
        const PadState state{
            .dpadLeft = SDL_GetGamepadButton(p, SDL_GAMEPAD_BUTTON_DPAD_LEFT),
            .dpadRight = SDL_GetGamepadButton(p, SDL_GAMEPAD_BUTTON_DPAD_RIGHT),
            .dpadUp = SDL_GetGamepadButton(p, SDL_GAMEPAD_BUTTON_DPAD_UP),
            .dpadDown = SDL_GetGamepadButton(p, SDL_GAMEPAD_BUTTON_DPAD_DOWN),
            .south = SDL_GetGamepadButton(p, SDL_GAMEPAD_BUTTON_SOUTH),
            .stickX = SDL_GetGamepadAxis(p, SDL_GAMEPAD_AXIS_LEFTX),
            .stickY = SDL_GetGamepadAxis(p, SDL_GAMEPAD_AXIS_LEFTY),
        };
        held = held | PadInput(state);
    }
    return held;
}

}  // namespace cloudhop
