#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
    // The name level packages carry as their author; empty until the
    // player writes one into the file.
    std::string Author{};

    bool operator==(const Preferences&) const = default;
};

inline constexpr int PreferencesVersion = 1;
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
