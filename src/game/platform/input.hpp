#pragma once

#include <SDL3/SDL.h>

#include "game/platform/keymap.hpp"
#include "world/play/player_input.hpp"

namespace cloudhop {

// The keys held, from SDL's keyboard state, through a keymap (by default
// the arrow keys).
class KeyboardInput final : public InputSource {
public:
    PlayerInput Held() const override {
        int count = 0;
        const bool* keys = SDL_GetKeyboardState(&count);
        return keymap_.Held(keys, count);
    }
    void SetKeymap(const Keymap& keymap) { keymap_ = keymap; }

private:
    Keymap keymap_ = Keymap::Defaults();
};

// The keyboard the game itself uses.
inline const InputSource& SystemInput() {
    static const KeyboardInput keyboard;
    return keyboard;
}

}  // namespace cloudhop
