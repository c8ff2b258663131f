#pragma once

#include <SDL3/SDL.h>

#include "world/play/player_input.hpp"

namespace cloudhop {

// The arrow keys, from SDL's keyboard state.
class KeyboardInput final : public InputSource {
public:
    PlayerInput Held() const override {
        int count = 0;
        const bool* keys = SDL_GetKeyboardState(&count);
        const auto down = [&](SDL_Scancode key) { return keys != nullptr && key < count && keys[key]; };
        PlayerInput in;
        if (down(SDL_SCANCODE_LEFT)) in.Bits |= PlayerInput::Left;
        if (down(SDL_SCANCODE_RIGHT)) in.Bits |= PlayerInput::Right;
        if (down(SDL_SCANCODE_UP)) in.Bits |= PlayerInput::Up;
        if (down(SDL_SCANCODE_DOWN)) in.Bits |= PlayerInput::Down;
        return in;
    }
};

// The keyboard the game itself uses.
inline const InputSource& SystemInput() {
    static const KeyboardInput keyboard;
    return keyboard;
}

}  // namespace cloudhop
