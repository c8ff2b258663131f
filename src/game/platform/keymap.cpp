/*
 * Keymap converts between the key names kept in preferences and SDL keycodes, and turns SDL's
 * keyboard state into the player's held input. FromNames checks each named list, places the keys
 * the player gave before any defaults, and skips any key already taken. That keeps every key in at
 * most one action's list. Bind keeps the same rule when a single key is rebound, and Names writes
 * the map back in the form FromNames reads.
 */
#include "game/platform/keymap.hpp"

#include <algorithm>

#include "world/base/error.hpp"

namespace cloudhop {

std::string_view KeyActionName(KeyAction action) {
    switch (action) {
        case KeyAction::Left: return "left";
        case KeyAction::Right: return "right";
        case KeyAction::Jump: return "jump";
        case KeyAction::Down: return "down";
        case KeyAction::Retry: return "retry";
        case KeyAction::Menu: return "menu";
        case KeyAction::Editor: return "editor";
    }
    // Reached only by a value that is none of the enumerators; the empty name matches no
    // preference entry.
    return "";
}

std::string_view KeyActionLabel(KeyAction action) {
    switch (action) {
        case KeyAction::Left: return "Left";
        case KeyAction::Right: return "Right";
        case KeyAction::Jump: return "Jump / climb up";
        case KeyAction::Down: return "Duck / climb down";
        case KeyAction::Retry: return "Retry (hold: restart)";
        case KeyAction::Menu: return "Back to menu";
        case KeyAction::Editor: return "Editor";
    }
    return "";
}

Keymap Keymap::Defaults() {
    Keymap map;
    map.keys_[index(KeyAction::Left)] = {SDLK_LEFT};
    map.keys_[index(KeyAction::Right)] = {SDLK_RIGHT};
    map.keys_[index(KeyAction::Jump)] = {SDLK_UP};
    map.keys_[index(KeyAction::Down)] = {SDLK_DOWN};
    map.keys_[index(KeyAction::Retry)] = {SDLK_R};
    map.keys_[index(KeyAction::Menu)] = {SDLK_ESCAPE};
    map.keys_[index(KeyAction::Editor)] = {SDLK_1};
    return map;
}

Keymap Keymap::FromNames(const std::map<std::string, std::vector<std::string>>& names,
                         const std::function<void(const std::string&)>& warn) {
    const Keymap defaults = Defaults();
    // The keys each action was given, if it was given any that SDL knows.
    std::array<std::optional<std::vector<SDL_Keycode>>, KeyActions.size()> given;
    for (const KeyAction action : KeyActions) {
        const auto it = names.find(std::string(KeyActionName(action)));
        if (it == names.end()) continue;
        std::vector<SDL_Keycode> keys;
        for (const std::string& name : it->second) {
            const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
            if (key == SDLK_UNKNOWN) {
                warn(Sprintf("preferences: keys: %s: unknown key name %q; using %s",
                             std::string(KeyActionName(action)), name, KeyNames(defaults.Keys(action))));
                // One unknown name spoils the whole list: clearing it leaves the action's slot
                // empty below, so it keeps its defaults.
                keys.clear();
                break;
            }
            keys.push_back(key);
        }
        // An explicitly empty list is kept and leaves the action unbound. For example, "jump": []
        // gives no keys, while "jump": ["Up", "Nope"] warns and falls back to the default Up.
        if (!keys.empty() || it->second.empty()) given[index(action)] = std::move(keys);
    }
    // The keys given go first, so that a default never takes a key the
    // player gave to another action.
    Keymap map;
    std::vector<SDL_Keycode> taken;
    const auto take = [&](KeyAction action, const std::vector<SDL_Keycode>& keys) {
        for (const SDL_Keycode key : keys) {
            // A repeated key is skipped. With "left": ["A"] and "jump": ["A"], A stays with left,
            // the earlier in KeyActions.
            if (std::find(taken.begin(), taken.end(), key) != taken.end()) continue;
            taken.push_back(key);
            map.keys_[index(action)].push_back(key);
        }
    };
    for (const KeyAction action : KeyActions) {
        if (given[index(action)]) take(action, *given[index(action)]);
    }
    for (const KeyAction action : KeyActions) {
        // Defaults fill only unnamed actions and skip keys given elsewhere. Giving Up to left
        // leaves jump, if not named, with no key at all.
        if (!given[index(action)]) take(action, defaults.Keys(action));
    }
    return map;
}

std::map<std::string, std::vector<std::string>> Keymap::Names() const {
    std::map<std::string, std::vector<std::string>> names;
    for (const KeyAction action : KeyActions) {
        // Indexing creates an entry even for an action with no keys, so an unbound action is
        // written as an empty list and read back unbound.
        auto& list = names[std::string(KeyActionName(action))];
        for (const SDL_Keycode key : Keys(action)) list.emplace_back(SDL_GetKeyName(key));
    }
    return names;
}

std::optional<KeyAction> Keymap::ActionOf(SDL_Keycode key) const {
    for (const KeyAction action : KeyActions) {
        const auto& keys = Keys(action);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return action;
    }
    return std::nullopt;
}

std::optional<KeyAction> Keymap::Bind(KeyAction action, SDL_Keycode key) {
    const std::optional<KeyAction> from = ActionOf(key);
    // The key leaves its old action first. Then the action's own earlier keys are all replaced,
    // and the returned action is the one that lost a key.
    if (from && *from != action) std::erase(keys_[index(*from)], key);
    keys_[index(action)] = {key};
    return from && *from != action ? from : std::nullopt;
}

PlayerInput Keymap::Held(const bool* keys, int count) const {
    PlayerInput in;
    if (keys == nullptr) return in;
    const auto down = [&](KeyAction action) {
        for (const SDL_Keycode key : Keys(action)) {
            // The state array is indexed by scancode, so each keycode is mapped through the
            // current layout. An unknown code, or one beyond count, counts as not held.
            const SDL_Scancode code = SDL_GetScancodeFromKey(key, nullptr);
            if (code != SDL_SCANCODE_UNKNOWN && code < count && keys[code]) return true;
        }
        return false;
    };
    // Only the four held actions become input bits; Retry, Menu and Editor act on their press
    // elsewhere.
    if (down(KeyAction::Left)) in.Bits |= PlayerInput::Left;
    if (down(KeyAction::Right)) in.Bits |= PlayerInput::Right;
    if (down(KeyAction::Jump)) in.Bits |= PlayerInput::Up;
    if (down(KeyAction::Down)) in.Bits |= PlayerInput::Down;
    return in;
}

std::string KeyNames(const std::vector<SDL_Keycode>& keys) {
    if (keys.empty()) return "none";
    std::string out;
    for (const SDL_Keycode key : keys) {
        if (!out.empty()) out += ", ";
        out += SDL_GetKeyName(key);
    }
    return out;
}

}  // namespace cloudhop
