#include "game/platform/preferences.hpp"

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
    if (const auto it = root.find("author"); it != root.end() && !it->is_null()) {
        if (!it->is_string()) {
            return Fail(Errorf("preferences: author: cannot use JSON %s as a string", it->type_name()));
        }
        preferences.Author = it->get<std::string>();
    }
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
    if (!preferences.Author.empty()) out += ",\n  \"author\": " + Json(preferences.Author).dump();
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
