/*
 * Parses JSON settings into a Settings object and keeps one process-wide current Settings behind a
 * mutex. ParseSettings reads five optional keys, each matched exactly or else by letter case, and
 * a null or absent key leaves its field as the fresh Settings has it. LoadSettings treats a
 * missing file as nothing set. SetSettings and setCurrentSoundsEnabled write the shared pointer
 * and an atomic copy of the sound switch in one critical section, so IsSoundsEnabled can be read
 * by background sound tasks without the lock.
 */
#include "engine/settings.hpp"

#include <atomic>
#include <cctype>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/assets.hpp"
#include "engine/files.hpp"
#include "engine/user_data.hpp"

namespace cloudhop {
namespace {

// Keeps the file's key order, so that among several letter-case variants of
// one key the last in the file wins, as a repeated key does.
using Json = nlohmann::ordered_json;

// The state before any SetSettings call has sounds switched on explicitly rather than left unset.
SettingsPtr MakeBuiltIn() {
    auto settings = std::make_shared<Settings>();
    settings->SoundsEnabled = true;
    return settings;
}

// Every writer here updates settings and soundsEnabled under the same lock, so the two never
// disagree for long.
struct CurrentState {
    std::mutex lock;
    SettingsPtr settings = MakeBuiltIn();
    // Mirrors the current switch for the background sound tasks.
    std::atomic<bool> soundsEnabled{true};
};

// Never destroyed: sound tasks may still ask for the switch during exit.
CurrentState& current() {
    static auto* state = new CurrentState;
    return *state;
}

// Compares byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above 127.
// Lengths must match, so only single-byte case changes count, e.g. "Sounds_Enabled" matches
// "sounds_enabled".
bool EqualFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb)) return false;
    }
    return true;
}

// The value for a key: an exact match first, else the last key that differs
// only in letter case.
const Json* FindKey(const Json& object, std::string_view key) {
    // An exact key wins wherever it sits in the file; otherwise the loop keeps overwriting found,
    // so with "WATER_TILES" then "Water_Tiles" a lookup of "water_tiles" returns the second.
    if (auto it = object.find(key); it != object.end()) return &*it;
    const Json* found = nullptr;
    for (const auto& [name, value] : object.items()) {
        if (EqualFold(name, key)) found = &value;
    }
    return found;
}

Error TypeError(std::string_view key, const Json& value, std::string_view expected) {
    // Produces, for example, "settings: sounds_enabled: cannot use JSON string as a boolean".
    return Errorf("settings: %s: cannot use JSON %s as %s", key, value.type_name(), expected);
}

// Null or absent leaves out untouched; any other non-boolean value fails naming the key and the
// JSON type.
Result<void> ReadBool(const Json& object, std::string_view key, std::optional<bool>& out) {
    const Json* value = FindKey(object, key);
    if (value == nullptr || value->is_null()) return {};
    if (!value->is_boolean()) return Fail(TypeError(key, *value, "a boolean"));
    out = value->get<bool>();
    return {};
}

// Appends rather than replaces. A non-string element fails after earlier names were pushed, but
// ParseSettings then drops the whole object, so the partial list is never handed out.
Result<void> ReadNames(const Json& object, std::string_view key, std::vector<std::string>& out) {
    const Json* value = FindKey(object, key);
    if (value == nullptr || value->is_null()) return {};
    if (!value->is_array()) return Fail(TypeError(key, *value, "a list of names"));
    for (const Json& element : *value) {
        if (!element.is_string()) return Fail(TypeError(key, element, "a name"));
        out.push_back(element.get<std::string>());
    }
    return {};
}

}  // namespace

Result<SettingsPtr> ParseSettings(std::string_view json) {
    Json root;
    try {
        root = Json::parse(json);
    } catch (const Json::exception& e) {
        // Syntax errors come back as "settings: " followed by the parser's own message.
        return Fail(Errorf("settings: %s", e.what()));
    }
    auto settings = std::make_shared<Settings>();
    // A bare null reads as nothing set, as it does for the level files.
    if (root.is_null()) return settings;
    if (!root.is_object()) {
        return Fail(Errorf("settings: cannot use JSON %s as the settings object", root.type_name()));
    }
    // All five reads run before any result is checked, and the loop then returns the first failure
    // in this listed order.
    const Result<void> steps[] = {
        ReadBool(root, "sounds_enabled", settings->SoundsEnabled),
        ReadNames(root, "water_tiles", settings->WaterTiles),
        ReadNames(root, "ladder_tiles", settings->LadderTiles),
        ReadNames(root, "no_collision_tiles", settings->NoCollisionTiles),
        ReadNames(root, "special_block_tiles", settings->SpecialBlockTiles),
    };
    for (const Result<void>& step : steps) {
        if (!step) return Fail(step.error());
    }
    return settings;
}

Result<SettingsPtr> LoadSettings(const std::string& name) {
    const std::string path = resolveDataReadPath(name);
    auto contents = ReadWholeFile(path);
    if (!contents) {
        // A missing file gives a fresh Settings rather than an error; any other read failure is
        // passed on.
        if (contents.error().Is(ErrorKind::NotFound)) return std::make_shared<Settings>();
        return Fail(contents.error());
    }
    return ParseSettings(*contents);
}

void SetSettings(SettingsPtr settings) {
    // Replacing null with a fresh object means CurrentSettings never hands out null.
    if (!settings) settings = std::make_shared<Settings>();
    CurrentState& state = current();
    std::lock_guard guard(state.lock);
    state.soundsEnabled.store(settings->IsSoundsEnabled());
    state.settings = std::move(settings);
}

SettingsPtr CurrentSettings() {
    CurrentState& state = current();
    std::lock_guard guard(state.lock);
    return state.settings;
}

// Lock-free read of the mirrored switch, used by sound tasks.
bool IsSoundsEnabled() { return current().soundsEnabled.load(); }

void setCurrentSoundsEnabled(bool enabled) {
    CurrentState& state = current();
    std::lock_guard guard(state.lock);
    // Mutates the shared Settings in place, so anyone holding the pointer from CurrentSettings
    // sees the new value too.
    state.settings->SoundsEnabled = enabled;
    state.soundsEnabled.store(enabled);
}

}  // namespace cloudhop
