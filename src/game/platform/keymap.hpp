#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/play/player_input.hpp"

namespace cloudhop {

// What a key does in play. The first four are held and become the world's
// input; the others act on their press.
enum class KeyAction { Left, Right, Jump, Down, Retry, Menu, Editor };

inline constexpr std::array<KeyAction, 7> KeyActions = {KeyAction::Left,  KeyAction::Right, KeyAction::Jump,
                                                        KeyAction::Down,  KeyAction::Retry, KeyAction::Menu,
                                                        KeyAction::Editor};

// The action's name in preferences.json ("left", "jump", ...).
std::string_view KeyActionName(KeyAction action);
// How the Controls page names it ("Jump / climb up", ...).
std::string_view KeyActionLabel(KeyAction action);

// The player's keys: each action's list of keys, no key in two lists.
// Gamepads are not part of it; their layout is fixed.
class Keymap {
public:
    // The arrows, R to retry, Escape to the menu and 1 for the editor.
    static Keymap Defaults();
    // From the names kept in the preferences. An action not named keeps its
    // default keys; so does one naming a key SDL does not know, with one
    // line through `warn`. A key named for two actions stays with the
    // first of them in the order of KeyActions.
    static Keymap FromNames(const std::map<std::string, std::vector<std::string>>& names,
                            const std::function<void(const std::string&)>& warn);
    // Every action with the names of its keys, as SDL_GetKeyName writes them.
    std::map<std::string, std::vector<std::string>> Names() const;

    const std::vector<SDL_Keycode>& Keys(KeyAction action) const { return keys_[index(action)]; }
    std::optional<KeyAction> ActionOf(SDL_Keycode key) const;
    bool Is(KeyAction action, SDL_Keycode key) const { return ActionOf(key) == action; }
    // Makes the key the action's only key. A key bound to another action
    // is taken from it: that action is returned.
    std::optional<KeyAction> Bind(KeyAction action, SDL_Keycode key);
    // The held actions, from SDL's keyboard state.
    PlayerInput Held(const bool* keys, int count) const;

    bool operator==(const Keymap&) const = default;

private:
    static size_t index(KeyAction action) { return static_cast<size_t>(action); }
    std::array<std::vector<SDL_Keycode>, KeyActions.size()> keys_;
};

// A key's name for the player: SDL's, or "none".
std::string KeyNames(const std::vector<SDL_Keycode>& keys);

}  // namespace cloudhop
