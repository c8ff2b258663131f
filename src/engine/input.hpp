#pragma once

#include <SDL3/SDL.h>

#include <bitset>

namespace cloudhop {

// Which keys are held right now, by scancode. The game reads SDL's keyboard
// state; tests script their own.
class KeyState {
public:
    virtual ~KeyState() = default;
    virtual bool IsDown(SDL_Scancode key) const = 0;
};

class SDLKeyState final : public KeyState {
public:
    bool IsDown(SDL_Scancode key) const override {
        int count = 0;
        const bool* keys = SDL_GetKeyboardState(&count);
        return keys != nullptr && key >= 0 && key < count && keys[key];
    }
};

// The keyboard the game itself uses.
inline const KeyState& SystemKeys() {
    static const SDLKeyState keys;
    return keys;
}

class ScriptedKeys final : public KeyState {
public:
    bool IsDown(SDL_Scancode key) const override { return held_.test(static_cast<size_t>(key)); }
    void Set(SDL_Scancode key, bool down) { held_.set(static_cast<size_t>(key), down); }
    void Press(SDL_Scancode key) { Set(key, true); }
    void Release(SDL_Scancode key) { Set(key, false); }
    void ReleaseAll() { held_.reset(); }

private:
    std::bitset<SDL_SCANCODE_COUNT> held_;
};

}  // namespace cloudhop
