#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cloudhop::assetgen {

struct PlacedTile {
    std::string name;
    int gx = 0, gy = 0;
    bool flipped = false;
};

struct PlacedEntity {
    std::string type;
    int gx = 0, gy = 0;
    bool flipped = false;
};

struct Settings {
    bool sounds_enabled = true;
    std::vector<std::string> water, ladder, no_collision, special;
    // Touched by the player: collected, deadly, a respawn point.
    std::vector<std::string> coins, hazards, checkpoints;
};

struct Level {
    std::vector<PlacedTile> tiles;
    std::vector<PlacedEntity> entities;
};

// The files in the game's own layout: two-space indent, no final newline.
std::string level_json(const std::vector<PlacedTile>& tiles);
std::string entities_json(const std::vector<PlacedEntity>& entities);
std::string settings_json(const Settings& s);

std::optional<std::vector<PlacedTile>> read_level(const std::string& text, std::string* error);
std::optional<std::vector<PlacedEntity>> read_entities(const std::string& text, std::string* error);
std::optional<Settings> read_settings(const std::string& text, std::string* error);

// Turns a character map (one line per grid row) into tiles and frogs,
// choosing edge and corner pieces from each cell's neighbours.
std::optional<Level> level_from_layout(const std::string& layout, std::string* error);
// The tile classes as the game should see them, from the tile sheet itself.
Settings default_settings();

}  // namespace cloudhop::assetgen
