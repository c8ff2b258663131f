#pragma once

#include <SDL3/SDL.h>

#include "engine/player_input.hpp"

namespace cloudhop {

// Where the player's input for the next world step comes from. The game
// reads the keyboard; tests and replays script it.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual PlayerInput Held() const = 0;
};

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

// Input set by hand, for tests and headless runs.
class ScriptedInput final : public InputSource {
public:
    PlayerInput Held() const override { return held_; }
    void Set(PlayerInput held) { held_ = held; }
    void Press(std::uint8_t bits) { held_.Bits |= bits; }
    void Release(std::uint8_t bits) { held_.Bits &= static_cast<std::uint8_t>(~bits); }
    void ReleaseAll() { held_ = {}; }
    bool IsDown(std::uint8_t bit) const { return (held_.Bits & bit) != 0; }

private:
    PlayerInput held_;
};

}  // namespace cloudhop
