/*
 * Loads, saves and updates the player's choices kept in preferences.json in the user data folder.
 * ParsePreferencesDocument parses the text, and ReadChoices fills a Preferences from the keys it
 * knows while the whole parsed document is kept. EncodePreferences writes the choices back into
 * that document and touches a field only when the choice differs from what the field already reads
 * as, or from the default when the field is absent. UpdatePreferencesIn holds a folder lock while
 * it re-reads the file, applies the caller's change and writes the result. LoadPreferences and
 * UpdatePreferences wrap these for the user data folder and send each distinct problem once to
 * standard error through Report.
 */
#include "game/platform/preferences.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/base/user_data.hpp"

namespace cloudhop {
namespace {

using leveljson::Value;

// A missing or null key leaves the target untouched, so its default stays. A value of the wrong
// type returns the read error. Taking a callback lets one helper fill both plain bool fields and
// the optional SoundsEnabled.
Result<> ReadBool(const Value& object, std::string_view key, auto&& store) {
    const Value* value = leveljson::FindMember(object, key);
    if (value == nullptr || value->IsNull()) return {};
    auto b = leveljson::ReadBool(*value, key);
    if (!b) return Fail(b.error());
    store(*b);
    return {};
}

// The newline is added before writing so the whole line goes out in one fputs call, and the flush
// keeps it from waiting in a buffer.
void Tell(const std::string& line) {
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

// Every running copy reads the file more than once (the window, the
// screens); the same trouble is told once.
void Report(const std::string& line) {
    // The lock and the set are shared by every call and thread for the life of the process, and
    // the set keeps every distinct line it has seen.
    static std::mutex lock;
    static std::set<std::string> said;
    const std::scoped_lock held(lock);
    // insert(...).second is true only for a line not seen before, so a repeated line is not
    // printed again.
    if (said.insert(line).second) Tell(line);
}

// A whole number; out of range it is brought into range, not refused, and
// the player is told.
Result<> ReadPercent(const Value& object, std::string_view key, int& into, std::vector<std::string>& adjusted) {
    const Value* value = leveljson::FindMember(object, key);
    if (value == nullptr || value->IsNull()) return {};
    auto n = leveljson::ReadInt64(*value, key);
    if (!n) return Fail(n.error());
    // The clamp happens in 64 bits before the narrowing cast, so a huge value cannot wrap. For
    // example, 500 becomes 100 and -3 becomes 0, and the clamped value is the one used.
    into = static_cast<int>(std::clamp<std::int64_t>(*n, 0, 100));
    // Each clamped value adds one line to adjusted, and LoadPreferences later prints that line.
    if (into != *n) adjusted.push_back(Sprintf("%q is %d, not 0 to 100; the game uses %d", key, *n, into));
    return {};
}

// The offered speed nearest to the one asked for (the faster of two as near).
int NearestSpeed(std::int64_t asked) {
    // The search starts at the first offered speed, and the strict < keeps the earlier speed on a
    // tie. Because GameSpeeds lists the faster speeds first, 95 stays 100 (both 100 and 90 are 5
    // away), and 80 becomes 75.
    int nearest = GameSpeeds[0];
    for (int speed : GameSpeeds) {
        const auto off = [&](int s) { return s > asked ? s - asked : asked - s; };
        if (off(speed) < off(nearest)) nearest = speed;
    }
    return nearest;
}

// Entries are read in order. A non-list or a non-string name stops the read with an error giving
// its line and column, and any actions already stored in into stay stored. Each action's list
// replaces whatever into held for that action.
Result<> ReadKeys(const Value& object, std::map<std::string, std::vector<std::string>>& into) {
    const Value* keys = leveljson::FindMember(object, "keys");
    if (keys == nullptr || keys->IsNull()) return {};
    if (keys->kind != Value::Kind::Object) return Fail(leveljson::NotAnObject(*keys, "keys"));
    for (const leveljson::Member& m : keys->members) {
        if (m.value.kind != Value::Kind::Array) {
            return Fail(Errorf("%d:%d: keys: %s must be a list of key names", m.value.line, m.value.column, m.key));
        }
        std::vector<std::string> list;
        for (const Value& name : m.value.items) {
            auto text = leveljson::ReadString(name, "keys");
            if (!text) return Fail(text.error());
            list.push_back(std::move(*text));
        }
        into[m.key] = std::move(list);
    }
    return {};
}

// LoadPreferences adds this text after the error when a file cannot be loaded.
const char* const Advice = "fix or remove the file; the game uses its defaults meanwhile";

}  // namespace

namespace {

// The choices a document holds.
Result<> ReadChoices(const Value& root, PreferencesDocument& read) {
    // Only a version above PreferencesVersion is recorded. An equal or lower version is read
    // normally, and a non-integer version fails the whole read.
    if (const Value* version = leveljson::FindMember(root, "version"); version != nullptr && !version->IsNull()) {
        auto n = leveljson::ReadInt64(*version, "version");
        if (!n) return Fail(n.error());
        if (*n > PreferencesVersion) read.newerVersion = *n;
    }
    Preferences& p = read.preferences;
    // The reads stop at the first error, but fields read before it are already filled.
    // EncodePreferences relies on that partial result.
    if (auto r = ReadBool(root, "fullscreen", [&](bool v) { p.Fullscreen = v; }); !r) return Fail(r.error());
    if (auto r = ReadBool(root, "sounds_enabled", [&](bool v) { p.SoundsEnabled = v; }); !r) return Fail(r.error());
    // Out-of-range volumes are not errors: they are clamped and noted in adjusted.
    if (auto r = ReadPercent(root, "music_volume", p.MusicVolume, read.adjusted); !r) return Fail(r.error());
    if (auto r = ReadPercent(root, "effects_volume", p.EffectsVolume, read.adjusted); !r) return Fail(r.error());
    if (auto r = ReadBool(root, "show_timer", [&](bool v) { p.ShowTimer = v; }); !r) return Fail(r.error());
    if (auto r = ReadBool(root, "show_ghosts", [&](bool v) { p.ShowGhosts = v; }); !r) return Fail(r.error());
    if (const Value* speed = leveljson::FindMember(root, "game_speed"); speed != nullptr && !speed->IsNull()) {
        auto asked = leveljson::ReadInt64(*speed, "game_speed");
        if (!asked) return Fail(asked.error());
        // A speed the menu does not offer is taken as the nearest it does.
        p.GameSpeed = NearestSpeed(*asked);
        if (p.GameSpeed != *asked) {
            read.adjusted.push_back(
                Sprintf("\"game_speed\" is %d, not one of 100, 90, 75 or 50; the game uses %d", *asked, p.GameSpeed));
        }
    }
    // Actions present in p.Keys that are not named in the file keep their entries.
    if (auto r = ReadKeys(root, p.Keys); !r) return Fail(r.error());
    if (const Value* author = leveljson::FindMember(root, "author"); author != nullptr && !author->IsNull()) {
        auto name = leveljson::ReadString(*author, "author");
        if (!name) return Fail(name.error());
        p.Author = std::move(*name);
    }
    return {};
}

}  // namespace

// A root that is not an object is refused before any field is read.
Result<PreferencesDocument> ParsePreferencesDocument(std::string_view json) {
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    if (root->kind != Value::Kind::Object) return Fail(leveljson::NotAnObject(*root, "the preferences"));
    PreferencesDocument read;
    if (auto r = ReadChoices(*root, read); !r) return Fail(r.error());
    // The root is moved only after ReadChoices has finished reading from it. On failure, nothing
    // of the document is returned.
    read.document = std::move(*root);
    return read;
}

// Keeps only the choices. The document, newerVersion and the adjusted lines are dropped.
Result<Preferences> ParsePreferences(std::string_view json) {
    auto read = ParsePreferencesDocument(json);
    if (!read) return Fail(read.error());
    return read->preferences;
}

// A document that is not an object is replaced by a fresh object carrying the current version.
std::string EncodePreferences(const Preferences& preferences, Value document) {
    if (document.kind != Value::Kind::Object) {
        document = leveljson::ObjectValue();
        leveljson::SetMember(document, "version", leveljson::IntegerValue(PreferencesVersion));
    }
    // fullscreen is written every time. sounds_enabled is written only once it has been set, so an
    // unset choice leaves the file's value alone.
    leveljson::SetMember(document, "fullscreen", leveljson::BoolValue(preferences.Fullscreen));
    if (preferences.SoundsEnabled) {
        leveljson::SetMember(document, "sounds_enabled", leveljson::BoolValue(*preferences.SoundsEnabled));
    }
    // Author is also written when it is empty, if the file already has the key. That way a cleared
    // name replaces the old one.
    if (!preferences.Author.empty() || leveljson::FindMember(document, "author") != nullptr) {
        leveljson::SetMember(document, "author", leveljson::StringValue(preferences.Author));
    }
    // A fresh file holds only what differs from the defaults, so it says
    // what was chosen; a field already there follows the choice, and stays
    // as written while it reads as the choice (a volume of 500 stays 500).
    const Preferences defaults;
    PreferencesDocument was;
    (void)ReadChoices(document, was);
    const Preferences& read = was.preferences;
    // Suppose the file has music_volume 500, which reads as 100. A choice of 100 leaves the 500 as
    // written, while a choice of 80 writes 80. When the field is absent, only a non-default choice
    // is written.
    const auto put = [&](std::string_view field, auto Preferences::*choice, auto value) {
        const bool there = leveljson::FindMember(document, field) != nullptr;
        if (there ? preferences.*choice != read.*choice : preferences.*choice != defaults.*choice) {
            leveljson::SetMember(document, field, value(preferences.*choice));
        }
    };
    const auto integer = [](int v) { return leveljson::IntegerValue(v); };
    const auto boolean = [](bool v) { return leveljson::BoolValue(v); };
    put("music_volume", &Preferences::MusicVolume, integer);
    put("effects_volume", &Preferences::EffectsVolume, integer);
    put("show_timer", &Preferences::ShowTimer, boolean);
    put("show_ghosts", &Preferences::ShowGhosts, boolean);
    put("game_speed", &Preferences::GameSpeed, integer);
    // Each action's list is written only when it changed: actions and key
    // names this game does not know stay as they are.
    const Value* keysThere = leveljson::FindMember(document, "keys");
    // Starting from a copy of the existing keys object keeps actions this game does not know. A
    // non-object "keys" is replaced only if some list changes.
    Value keys = keysThere != nullptr && keysThere->kind == Value::Kind::Object ? *keysThere : leveljson::ObjectValue();
    bool keysChanged = false;
    for (const auto& [action, names] : preferences.Keys) {
        const auto before = read.Keys.find(action);
        // When the file has no keys object, every action is written. Actions missing from
        // preferences.Keys are never removed from the file.
        if (keysThere != nullptr && before != read.Keys.end() && before->second == names) continue;
        std::vector<Value> list;
        for (const auto& name : names) list.push_back(leveljson::StringValue(name));
        leveljson::SetMember(keys, action, leveljson::ArrayValue(std::move(list)));
        keysChanged = true;
    }
    if (keysChanged) leveljson::SetMember(document, "keys", std::move(keys));
    return leveljson::Encode(document) + "\n";
}

Result<PreferencesDocument> LoadPreferencesFrom(const std::string& folder) {
    const std::string path = JoinPath({folder, PreferencesFile});
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        // A missing file is not an error. It yields the defaults and an empty document, and
        // EncodePreferences later turns that document into a fresh one.
        if (bytes.error().Is(ErrorKind::NotFound)) return PreferencesDocument{};
        return Fail(Error(FileMessage(path, bytes.error())));
    }
    auto read = ParsePreferencesDocument(*bytes);
    // Parse errors start with line:column, so the message reads path:line:column.
    if (!read) return Fail(Errorf("%s:%w", path, read.error()));
    return read;
}

Result<> UpdatePreferencesIn(const std::string& folder, const std::function<void(Preferences&)>& change) {
    const std::string path = JoinPath({folder, PreferencesFile});
    // The lock lives until the function returns, so it covers the read, the change and the write.
    const FolderLock lock(folder);
    PreferencesDocument now;
    if (auto bytes = ReadWholeFile(path); bytes) {
        auto read = ParsePreferencesDocument(*bytes);
        if (!read) {
            // Someone's file that we cannot read is kept, never written over.
            auto aside = MoveAside(path);
            if (!aside) return Fail(Errorf("%s: not saved: %w", path, aside.error()));
            Tell(Sprintf("%s: the file that could not be read is kept as %s; a new one holds the change", path,
                         *aside));
        } else {
            now = std::move(*read);
        }
    } else if (!bytes.error().Is(ErrorKind::NotFound)) {
        // Any read failure other than a missing file stops the save before anything is written.
        return Fail(Error(FileMessage(path, bytes.error()) + "; not saved, the choice lasts for this run"));
    }
    // The check comes before the change is applied, so a newer file is never touched.
    if (now.newerVersion) {
        return Fail(Errorf("%s: written by a newer game (version %d); left as it is, the choice lasts for this run",
                           path, *now.newerVersion));
    }
    // The change is applied to the preferences just re-read from disk, not to the caller's copy.
    change(now.preferences);
    if (auto written = WriteFileSafely(path, EncodePreferences(now.preferences, std::move(now.document)));
        !written) {
        return Fail(written.error());
    }
    return {};
}

// Every failure returns the defaults. Because Report deduplicates, repeated loads print each
// problem only once.
Preferences LoadPreferences() {
    auto folder = UserDataFolder();
    if (!folder) {
        Report(Sprintf("preferences: %v; the game uses its defaults", folder.error()));
        return {};
    }
    auto loaded = LoadPreferencesFrom(*folder);
    if (!loaded) {
        Report(Sprintf("%v; %s", loaded.error(), Advice));
        return {};
    }
    if (loaded->newerVersion) {
        Report(Sprintf("%s: written by a newer game (version %d); read as far as understood and never rewritten",
                       JoinPath({*folder, PreferencesFile}), *loaded->newerVersion));
    }
    // Values clamped on reading are reported here, while the file keeps them unchanged.
    for (const std::string& line : loaded->adjusted) {
        Report(Sprintf("%s: %s; the file keeps it as written", JoinPath({*folder, PreferencesFile}), line));
    }
    return loaded->preferences;
}

void UpdatePreferences(const std::function<void(Preferences&)>& change) {
    auto folder = UserDataFolder();
    if (!folder) {
        Report(Sprintf("preferences: %v; the choice lasts for this run", folder.error()));
        return;
    }
    // The error's message already names the file and says that the choice lasts for this run.
    if (auto saved = UpdatePreferencesIn(*folder, change); !saved) Report(saved.error().Message());
}

}  // namespace cloudhop
