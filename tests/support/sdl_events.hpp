#pragma once

// Synthetic SDL events as the frame loop passes them on.

#include <SDL3/SDL.h>

namespace cloudhop::testing_support {

// The key code is the one the US layout gives the key, as SDL reports it.
inline SDL_Event KeyDown(SDL_Scancode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = key;
    e.key.key = SDL_GetKeyFromScancode(key, SDL_KMOD_NONE, false);
    e.key.down = true;
    e.key.repeat = repeat;
    return e;
}

inline SDL_Event KeyUp(SDL_Scancode key) {
    SDL_Event e = KeyDown(key);
    e.type = SDL_EVENT_KEY_UP;
    e.key.down = false;
    return e;
}

// A key pressed with modifiers held (SDL_KMOD_CTRL, SDL_KMOD_SHIFT...).
inline SDL_Event KeyDownWith(SDL_Scancode key, SDL_Keymod mod) {
    SDL_Event e = KeyDown(key);
    e.key.mod = mod;
    return e;
}

inline SDL_Event GamepadButtonDown(SDL_GamepadButton button) {
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    e.gbutton.button = static_cast<Uint8>(button);
    e.gbutton.down = true;
    return e;
}

inline SDL_Event ButtonDown(Uint8 button, float x, float y) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = button;
    e.button.down = true;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event ButtonUp(Uint8 button, float x, float y) {
    SDL_Event e = ButtonDown(button, x, y);
    e.type = SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.down = false;
    e.button.clicks = 0;
    return e;
}

// `buttons` is the mask of the buttons held (SDL_BUTTON_MMASK...).
inline SDL_Event Motion(float x, float y, SDL_MouseButtonFlags buttons = 0) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = buttons;
    return e;
}

inline SDL_Event Wheel(float x, float y, Sint32 integerX = 0) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_WHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.integer_x = integerX;
    e.wheel.integer_y = static_cast<Sint32>(y);
    // Far outside the picker: the wheel does not look at the pointer.
    e.wheel.mouse_x = -500;
    e.wheel.mouse_y = 2000;
    return e;
}

inline SDL_Event WindowEvent(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

}  // namespace cloudhop::testing_support
