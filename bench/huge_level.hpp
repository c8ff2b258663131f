#pragma once

// A level of a million tiles, 2,000 columns of 500 rows, written as the
// editor writes it (about 93 MB), always the same bytes: the stress case of
// the level reader. The benchmark loads it; cloudhop-huge-level writes it
// for timing the game itself.

#include <cstdint>
#include <optional>
#include <string>

#include "world/base/error.hpp"
#include "world/base/files.hpp"
#include "world/level/entity.hpp"
#include "world/level/tile.hpp"
#include "world/play/world.hpp"
#include "world/search/replay.hpp"

namespace cloudhop::bench {

inline constexpr std::int64_t HugeColumns = 2000;
inline constexpr std::int64_t HugeRows = 500;

// Ground below row 9 with water, ladders, coins and decorations mixed in by
// a fixed pattern, so that the tile classes and names vary as in a real
// level.
inline const char* HugeTileName(std::int64_t x, std::int64_t y) {
    static const char* const Names[] = {
        "terrain_grass_center", "terrain_dirt_block", "terrain_stone_center", "water",
        "ladder_middle",        "coin_gold",          "deco_bush",            "terrain_grass_block",
    };
    if (y == 0) return "terrain_grass_top";
    const auto mixed = static_cast<std::uint64_t>(x * 7 + y * 13 + (x * y) % 5);
    return Names[mixed % (sizeof Names / sizeof Names[0])];
}

// The three files of the level into folder: level.json, entities.json (one
// frog) and settings.json (the shipped settings' text).
inline Result<> WriteHugeLevel(const std::string& folder, const std::string& settingsText) {
    TileMap map(folder + "/level.json");
    for (std::int64_t x = 0; x < HugeColumns; ++x) {
        for (std::int64_t y = 0; y < HugeRows; ++y) map.Place(HugeTileName(x, y), x, y + 9, false);
    }
    if (auto saved = map.Save(); !saved) return saved;
    EntityMap entities(folder + "/entities.json");
    entities.Place("frog_idle", 12, 8, false);
    if (auto saved = entities.Save(); !saved) return saved;
    return WriteFileSafely(folder + "/settings.json", settingsText);
}

// The tile map alone, read from folder.
inline Result<std::optional<TileMap>> LoadHugeTiles(const std::string& folder) {
    std::optional<TileMap> map(std::in_place, folder + "/level.json");
    if (auto loaded = map->Load(); !loaded) return Fail(loaded.error());
    return map;
}

// What stands between --replay and its first step: the three files, the
// sheets, and a fresh world on its copy of the map.
struct StartedLevel {
    LoadedLevel level;
    World world;
};

inline Result<std::optional<StartedLevel>> StartHugeLevel(const std::string& folder) {
    auto level = LoadLevel(folder + "/level.json", folder + "/entities.json", folder + "/settings.json");
    if (!level) return Fail(level.error());
    auto world = level->NewWorld();
    if (!world) return Fail(world.error());
    return std::optional<StartedLevel>(StartedLevel{std::move(*level), std::move(*world)});
}

}  // namespace cloudhop::bench
