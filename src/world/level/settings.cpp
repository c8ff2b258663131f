/*
 * Parses settings.json into a Settings object and holds the process-wide current settings. Each
 * known key has a reader that leaves the field unset when the key is absent or null. LoadSettings
 * resolves the path and treats a missing file as empty settings. The current settings sit behind a
 * mutex in a CurrentState that is never destroyed, and the sound switch is mirrored in an atomic
 * so sound tasks can read it without the lock. SetSettings and setCurrentSoundsEnabled change the
 * pointer and the mirror together.
 */
#include "world/level/settings.hpp"

#include <atomic>
#include <mutex>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/base/level_json.hpp"
#include "world/base/user_data.hpp"

namespace cloudhop {
namespace {

using leveljson::Value;

// The settings in force before any SetSettings turn sound on explicitly.
SettingsPtr MakeBuiltIn() {
    auto settings = std::make_shared<Settings>();
    settings->SoundsEnabled = true;
    return settings;
}

// settings and soundsEnabled are only changed together under lock; soundsEnabled alone is read
// without it.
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

// The files' one key rule, exact match preferred, a repeated key's last value.
const Value* FindKey(const Value& object, std::string_view key) { return leveljson::FindMember(object, key); }

// Names the JSON type for error messages; all three number kinds read as "number".
const char* TypeName(const Value& value) {
    switch (value.kind) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return "boolean";
        case Value::Kind::Integer:
        case Value::Kind::Unsigned:
        case Value::Kind::Float: return "number";
        case Value::Kind::String: return "string";
        case Value::Kind::Array: return "array";
        case Value::Kind::Object: return "object";
    }
    return "value";
}

Error TypeError(std::string_view key, const Value& value, std::string_view expected) {
    return Errorf("%d:%d: settings: %s: cannot use JSON %s as %s", value.line, value.column, key,
                  TypeName(value), expected);
}

// An absent or null key leaves out as it was.
Result<void> ReadBool(const Value& object, std::string_view key, std::optional<bool>& out) {
    const Value* value = FindKey(object, key);
    if (value == nullptr || value->IsNull()) return {};
    if (value->kind != Value::Kind::Bool) return Fail(TypeError(key, *value, "a boolean"));
    out = value->boolean;
    return {};
}

// Appends to out. The first non-string element fails the list, with that element's own line and
// column.
Result<void> ReadNames(const Value& object, std::string_view key, std::vector<std::string>& out) {
    const Value* value = FindKey(object, key);
    if (value == nullptr || value->IsNull()) return {};
    if (value->kind != Value::Kind::Array) return Fail(TypeError(key, *value, "a list of names"));
    for (const Value& element : value->items) {
        if (element.kind != Value::Kind::String) return Fail(TypeError(key, element, "a name"));
        out.push_back(element.text);
    }
    return {};
}

// Tells absent or null (nullopt) apart from an empty list, which sets an empty vector.
Result<void> ReadOptionalNames(const Value& object, std::string_view key,
                               std::optional<std::vector<std::string>>& out) {
    const Value* value = FindKey(object, key);
    if (value == nullptr || value->IsNull()) return {};
    std::vector<std::string> names;
    if (auto read = ReadNames(object, key, names); !read) return read;
    out = std::move(names);
    return {};
}

}  // namespace

Result<SettingsPtr> ParseSettings(std::string_view json) {
    auto parsed = leveljson::Parse(json, "settings: ");
    if (!parsed) return Fail(parsed.error());
    const Value& root = *parsed;
    auto settings = std::make_shared<Settings>();
    // A bare null reads as nothing set, as it does for the level files.
    if (root.IsNull()) return settings;
    if (root.kind != Value::Kind::Object) {
        return Fail(Errorf("%d:%d: settings: cannot use JSON %s as the settings object", root.line, root.column,
                           TypeName(root)));
    }
    // Every key is read before any result is checked, and the first failure in this order is
    // reported. If both sounds_enabled and water_tiles are wrong, the sounds_enabled error is the
    // one returned.
    const Result<void> steps[] = {
        ReadBool(root, "sounds_enabled", settings->SoundsEnabled),
        ReadNames(root, "water_tiles", settings->WaterTiles),
        ReadNames(root, "ladder_tiles", settings->LadderTiles),
        ReadNames(root, "no_collision_tiles", settings->NoCollisionTiles),
        ReadNames(root, "special_block_tiles", settings->SpecialBlockTiles),
        ReadOptionalNames(root, "coin_tiles", settings->CoinTiles),
        ReadOptionalNames(root, "hazard_tiles", settings->HazardTiles),
        ReadOptionalNames(root, "checkpoint_tiles", settings->CheckpointTiles),
    };
    for (const Result<void>& step : steps) {
        if (!step) return Fail(step.error());
    }
    return settings;
}

Result<SettingsPtr> LoadSettings(const std::string& name) {
    const std::string path = ResolveDataReadPath(name);
    auto contents = ReadWholeFile(path);
    if (!contents) {
        // Here SoundsEnabled is left unset, unlike MakeBuiltIn, though IsSoundsEnabled still reads
        // it as true.
        if (contents.error().Is(ErrorKind::NotFound)) return std::make_shared<Settings>();
        return Fail(contents.error());
    }
    auto settings = ParseSettings(*contents);
    if (!settings) return Fail(Errorf("%s:%w", path, settings.error()));
    return settings;
}

void SetSettings(SettingsPtr settings) {
    // A null pointer becomes empty settings, so state.settings is never null.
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

// Reads only the atomic, so a sound task never waits on the mutex.
bool IsSoundsEnabled() { return current().soundsEnabled.load(); }

// Edits the shared Settings in place, so every holder of the current pointer sees the switch, now
// present.
void setCurrentSoundsEnabled(bool enabled) {
    CurrentState& state = current();
    std::lock_guard guard(state.lock);
    state.settings->SoundsEnabled = enabled;
    state.soundsEnabled.store(enabled);
}

}  // namespace cloudhop
