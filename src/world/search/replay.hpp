#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/level/entity.hpp"
#include "world/base/error.hpp"
#include "world/play/player_input.hpp"
#include "world/level/settings.hpp"
#include "world/level/tile.hpp"
#include "world/play/world.hpp"

namespace cloudhop {

class SheetCache;

// The level a run was made on: its level file as the progress file names
// it ("level.json", "levels/<folder>/level.json") and the fingerprint of
// its three files then (LevelFingerprint).
struct ReplayLevel {
    std::string Path;
    std::string Fingerprint;

    bool operator==(const ReplayLevel&) const = default;
};

// The inputs of a run of play, one per world step from the level's start.
//
// The file is text, a line each:
//
//   cloudhop-replay 2          format name and version
//   level FINGERPRINT PATH     the level it was made on (version 2 only;
//                              may be left out)
//   steps N                    how many steps the run has
//   S MASK                     from step S (0-based) on, MASK is held
//   ...                        (ascending S, each below N)
//
// MASK is the sum of 1 Left, 2 Right, 4 Up, 8 Down and 16 Retry (a press
// that lasts one step: back to the last flag at once). Nothing is held before
// the first change. Blank lines and lines starting with '#' are skipped.
// Version 1 is the same without the level line; a replay that names no
// level is written as version 1, so that older games still read it.
struct Replay {
    static constexpr int Version = 2;
    static constexpr int OldestVersion = 1;
    std::vector<PlayerInput> Inputs;
    std::optional<ReplayLevel> Level = std::nullopt;

    bool operator==(const Replay&) const = default;
};

std::string EncodeReplay(const Replay& replay);
// `name` goes into errors, which say the line that is wrong.
Result<Replay> ParseReplay(std::string_view text, const std::string& name);
Result<Replay> LoadReplay(const std::string& path);
Result<> SaveReplay(const std::string& path, const Replay& replay);

// The level line for a level's files as the game reads them (each looked
// for by the data folder rule of user_data.hpp); `path` is the name the
// progress file gives the level.
Result<ReplayLevel> ReplayLevelOf(const std::string& path, const std::string& levelFile,
                                  const std::string& entitiesFile, const std::string& settingsFile);

// A level as the files hold it, with the sheets the world needs, ready to
// make worlds from without SDL.
struct LoadedLevel {
    std::unique_ptr<TileMap> tiles;
    std::unique_ptr<EntityMap> entities;
    SettingsPtr settings;
    WorldArt art;
    std::shared_ptr<enemies::EnemyArtCache> enemyArt;
    SpritesheetPtr enemySheet;  // what enemyArt draws from, for the level page's checks

    Result<World> NewWorld() const;
};

// Reads the three level files (paths as the resource rule resolves them)
// and the tile, character and enemy sheets from the assets (or from another
// folder of generated sheets, as the asset checker does).
Result<LoadedLevel> LoadLevel(const std::string& levelFile, const std::string& entitiesFile,
                              const std::string& settingsFile, const std::string& assetsFolder = "assets");
// The same from the files' bytes (a package's); errors name each file
// under `name`. With a cache, the sheets come from it.
Result<LoadedLevel> LoadLevelFromBytes(std::string_view levelJson, std::string_view entitiesJson,
                                       std::string_view settingsJson, const std::string& name,
                                       const std::string& assetsFolder = "assets", SheetCache* sheets = nullptr);

// How a replayed run ended.
struct ReplayOutcome {
    std::int64_t steps = 0;
    float playerX = 0;
    float playerY = 0;
    std::int64_t wonAtStep = 0;  // 0: not won
};

ReplayOutcome RunReplay(World world, const Replay& replay);

// The lines a replay prints.
std::string DescribeOutcome(const std::string& prefix, const ReplayOutcome& outcome);

}  // namespace cloudhop
