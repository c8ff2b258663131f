#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/base/error.hpp"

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

    bool operator==(const Preferences&) const = default;
};

inline constexpr int PreferencesVersion = 1;
// The game speeds offered: the world still steps 1/60 s at a time, only
// fewer steps a second.
inline constexpr int GameSpeeds[] = {100, 90, 75, 50};
inline constexpr const char* PreferencesFile = "preferences.json";

// Unknown keys are ignored, so a newer game's file still reads.
Result<Preferences> ParsePreferences(std::string_view json);
std::string EncodePreferences(const Preferences& preferences);

// The file in a given folder: a missing file gives the defaults.
Result<Preferences> LoadPreferencesFrom(const std::string& folder);
Result<> SavePreferencesTo(const std::string& folder, const Preferences& preferences);

// The same in the user's data folder. Loading never stops the game: a
// broken or unreadable file is reported on standard output as
// "preferences: ..." and the defaults are used.
Preferences LoadPreferences();
// Reads the file, applies the change and writes it back (atomically); a
// failure is reported the same way and the game goes on.
void UpdatePreferences(const std::function<void(Preferences&)>& change);

}  // namespace cloudhop
