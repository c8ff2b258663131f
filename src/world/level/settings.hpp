#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "world/base/error.hpp"

namespace cloudhop {

// The contents of settings.json: the sound switch and the tile classes.
struct Settings {
    std::optional<bool> SoundsEnabled;
    std::vector<std::string> WaterTiles;
    std::vector<std::string> LadderTiles;
    std::vector<std::string> NoCollisionTiles;
    std::vector<std::string> SpecialBlockTiles;
    // Tiles the player touches: coins and gems to collect, hazards that
    // kill, flags that move the respawn point. Absent (older settings files)
    // means the built-in lists of the shipped tiles (see touch_tiles.hpp).
    std::optional<std::vector<std::string>> CoinTiles;
    std::optional<std::vector<std::string>> HazardTiles;
    std::optional<std::vector<std::string>> CheckpointTiles;

    // True when the switch is absent.
    bool IsSoundsEnabled() const { return SoundsEnabled.value_or(true); }
};

using SettingsPtr = std::shared_ptr<Settings>;

// Reads the file (resolved by the resource rule). A missing file gives
// empty settings; anything else that goes wrong is an error.
Result<SettingsPtr> LoadSettings(const std::string& name);

// Parses settings JSON text.
Result<SettingsPtr> ParseSettings(std::string_view json);

// Makes the settings current; none installs empty settings.
void SetSettings(SettingsPtr settings);
SettingsPtr CurrentSettings();

// The current sound switch; safe to call from any thread.
bool IsSoundsEnabled();

// Changes the current settings' switch (present from then on); main thread.
void setCurrentSoundsEnabled(bool enabled);

}  // namespace cloudhop
