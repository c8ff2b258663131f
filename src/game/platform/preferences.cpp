#include "game/platform/preferences.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/base/user_data.hpp"

namespace cloudhop {
namespace {

using Json = nlohmann::json;

Result<void> ReadBool(const Json& object, const char* key, auto&& store) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_boolean()) {
        return Fail(Errorf("preferences: %s: cannot use JSON %s as a boolean", key, it->type_name()));
    }
    store(it->get<bool>());
    return {};
}

// A whole number; out of range it is brought into range, not refused.
Result<void> ReadPercent(const Json& object, const char* key, int& into) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_number_integer()) {
        return Fail(Errorf("preferences: %s: cannot use JSON %s as a whole number", key, it->type_name()));
    }
    into = static_cast<int>(std::clamp<std::int64_t>(it->get<std::int64_t>(), 0, 100));
    return {};
}

Result<void> ReadKeys(const Json& object, std::map<std::string, std::vector<std::string>>& into) {
    const auto it = object.find("keys");
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_object()) return Fail(Errorf("preferences: keys: cannot use JSON %s as an object", it->type_name()));
    for (const auto& [action, names] : it->items()) {
        if (!names.is_array()) {
            return Fail(Errorf("preferences: keys: %s: cannot use JSON %s as a list", action, names.type_name()));
        }
        std::vector<std::string> list;
        for (const auto& name : names) {
            if (!name.is_string()) {
                return Fail(Errorf("preferences: keys: %s: cannot use JSON %s as a key name", action, name.type_name()));
            }
            list.push_back(name.get<std::string>());
        }
        into[action] = std::move(list);
    }
    return {};
}

void Report(const Error& error) {
    std::fputs(Sprintf("preferences: %v\n", error).c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

Result<Preferences> ParsePreferences(std::string_view json) {
    Json root;
    try {
        root = Json::parse(json);
    } catch (const Json::exception& e) {
        return Fail(Errorf("preferences: %s", e.what()));
    }
    if (!root.is_object()) {
        return Fail(Errorf("preferences: cannot use JSON %s as the preferences object", root.type_name()));
    }
    Preferences preferences;
    if (auto r = ReadBool(root, "fullscreen", [&](bool v) { preferences.Fullscreen = v; }); !r) {
        return Fail(r.error());
    }
    if (auto r = ReadBool(root, "sounds_enabled", [&](bool v) { preferences.SoundsEnabled = v; }); !r) {
        return Fail(r.error());
    }
    if (auto r = ReadPercent(root, "music_volume", preferences.MusicVolume); !r) return Fail(r.error());
    if (auto r = ReadPercent(root, "effects_volume", preferences.EffectsVolume); !r) return Fail(r.error());
    if (auto r = ReadBool(root, "show_timer", [&](bool v) { preferences.ShowTimer = v; }); !r) return Fail(r.error());
    if (auto r = ReadBool(root, "show_ghosts", [&](bool v) { preferences.ShowGhosts = v; }); !r) {
        return Fail(r.error());
    }
    int speed = 100;
    if (auto r = ReadPercent(root, "game_speed", speed); !r) return Fail(r.error());
    // A speed the menu does not offer is taken as full speed.
    if (std::find(std::begin(GameSpeeds), std::end(GameSpeeds), speed) != std::end(GameSpeeds)) {
        preferences.GameSpeed = speed;
    }
    if (auto r = ReadKeys(root, preferences.Keys); !r) return Fail(r.error());
    return preferences;
}

std::string EncodePreferences(const Preferences& preferences) {
    std::string out = "{\n  \"version\": " + std::to_string(PreferencesVersion);
    out += ",\n  \"fullscreen\": ";
    out += preferences.Fullscreen ? "true" : "false";
    if (preferences.SoundsEnabled) {
        out += ",\n  \"sounds_enabled\": ";
        out += *preferences.SoundsEnabled ? "true" : "false";
    }
    // Only what differs from the defaults, so a file says what was chosen.
    const Preferences defaults;
    if (preferences.MusicVolume != defaults.MusicVolume) {
        out += Sprintf(",\n  \"music_volume\": %d", preferences.MusicVolume);
    }
    if (preferences.EffectsVolume != defaults.EffectsVolume) {
        out += Sprintf(",\n  \"effects_volume\": %d", preferences.EffectsVolume);
    }
    if (preferences.ShowTimer != defaults.ShowTimer) out += ",\n  \"show_timer\": false";
    if (preferences.ShowGhosts != defaults.ShowGhosts) out += ",\n  \"show_ghosts\": false";
    if (preferences.GameSpeed != defaults.GameSpeed) out += Sprintf(",\n  \"game_speed\": %d", preferences.GameSpeed);
    if (!preferences.Keys.empty()) {
        out += ",\n  \"keys\": {";
        bool first = true;
        for (const auto& [action, names] : preferences.Keys) {
            out += first ? "\n    " : ",\n    ";
            out += Json(action).dump() + ": " + Json(names).dump();
            first = false;
        }
        out += "\n  }";
    }
    out += "\n}\n";
    return out;
}

Result<Preferences> LoadPreferencesFrom(const std::string& folder) {
    auto bytes = ReadWholeFile(JoinPath({folder, PreferencesFile}));
    if (!bytes) {
        if (bytes.error().Is(ErrorKind::NotFound)) return Preferences{};
        return Fail(bytes.error());
    }
    return ParsePreferences(*bytes);
}

Result<> SavePreferencesTo(const std::string& folder, const Preferences& preferences) {
    return WriteFileSafely(JoinPath({folder, PreferencesFile}), EncodePreferences(preferences));
}

Preferences LoadPreferences() {
    auto folder = UserDataFolder();
    if (!folder) {
        Report(folder.error());
        return {};
    }
    auto loaded = LoadPreferencesFrom(*folder);
    if (!loaded) {
        Report(loaded.error());
        return {};
    }
    return *loaded;
}

void UpdatePreferences(const std::function<void(Preferences&)>& change) {
    auto folder = UserDataFolder();
    if (!folder) {
        Report(folder.error());
        return;
    }
    // A broken file is replaced: the choice just made is worth more.
    Preferences preferences = LoadPreferencesFrom(*folder).value_or(Preferences{});
    change(preferences);
    if (auto saved = SavePreferencesTo(*folder, preferences); !saved) Report(saved.error());
}

}  // namespace cloudhop
