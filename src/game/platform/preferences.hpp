#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/base/error.hpp"
#include "world/base/level_json.hpp"

namespace cloudhop {

// Choices the player makes in the running game and expects back next time.
// They live in "preferences.json" in the user's data folder, never in
// settings.json.
struct Preferences {
    bool Fullscreen = false;
    // Absent until the sound switch is first flipped; settings.json decides
    // until then.
    std::optional<bool> SoundsEnabled;
    // Percent, 0 to 100 ("music_volume", "effects_volume").
    int MusicVolume = 100;
    int EffectsVolume = 100;
    // The run timer in play ("show_timer") and the ghost of the best run
    // ("show_ghosts").
    bool ShowTimer = true;
    bool ShowGhosts = true;
    // Game speed in percent, one of GameSpeeds ("game_speed").
    int GameSpeed = 100;
    // The player's own keys ("keys"): action name to SDL key names as
    // SDL_GetKeyName writes them. An action not named keeps its default
    // keys; the names are checked where they are used (Keymap).
    std::map<std::string, std::vector<std::string>> Keys = {};
    // The name level packages carry as their author; empty until the
    // player writes one into the file.
    std::string Author{};

    bool operator==(const Preferences&) const = default;
};

inline constexpr int PreferencesVersion = 1;
// The game speeds offered: the world still steps 1/60 s at a time, only
// fewer steps a second.
inline constexpr int GameSpeeds[] = {100, 90, 75, 50};
inline constexpr const char* PreferencesFile = "preferences.json";

// The file as read: the choices, and the whole document they came from, so
// that a rewrite keeps every key this game does not know where it was.
struct PreferencesDocument {
    Preferences preferences;
    leveljson::Value document;
    // Written by a newer game: read as far as understood, never rewritten.
    std::optional<std::int64_t> newerVersion;
    // Values out of range, each taken as the nearest valid one for the run
    // and left in the file as written: one line each, to tell the player.
    std::vector<std::string> adjusted = {};
};

// Keys follow the files' key rule; unknown keys are kept, not read. Errors
// give the line and column first.
Result<PreferencesDocument> ParsePreferencesDocument(std::string_view json);
Result<Preferences> ParsePreferences(std::string_view json);
// The document with the choices written into it (the keys it has keep
// their places; "version" is added to a new one). A value already there
// that reads as the choice stays as written (an out-of-range volume, key
// names or actions this game does not know).
std::string EncodePreferences(const Preferences& preferences, leveljson::Value document = {});

// The file in a given folder: a missing file gives the defaults. Errors
// start with the file's path.
Result<PreferencesDocument> LoadPreferencesFrom(const std::string& folder);
// Re-reads the file just before writing, under a lock on the folder, and
// applies the change to what is there now, so that two running copies
// keep each other's choices. A file that cannot be parsed is moved aside
// (preferences.json.broken, -2, ...), never written over; one that cannot
// be read at all, or comes from a newer game, is left alone and the change
// lasts for this run only (an error says so).
Result<> UpdatePreferencesIn(const std::string& folder, const std::function<void(Preferences&)>& change);

// The same in the user's data folder. Loading never stops the game: a
// broken or unreadable file is reported once on standard error, naming the
// file, and the defaults are used.
Preferences LoadPreferences();
// A failure is reported the same way and the game goes on.
void UpdatePreferences(const std::function<void(Preferences&)>& change);

}  // namespace cloudhop
