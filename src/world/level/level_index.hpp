#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world/art/spritesheet.hpp"
#include "world/base/error.hpp"
#include "world/base/user_data.hpp"

namespace cloudhop {

class TileMap;

// levels/index.json: the order and titles of the levels after the first.
//
//   {"version": 1, "first_title": "...", "levels": [{"folder": "...", "title": "..."}, ...]}
//
// "first_title" (optional) names the first level, which stays in level.json
// and entities.json beside the levels folder. Each entry names a folder
// under levels/ holding that level's level.json and entities.json.
struct LevelIndex {
    static constexpr int Version = 1;
    struct Entry {
        std::string folder;
        std::string title;

        bool operator==(const Entry&) const = default;
    };
    std::optional<std::string> firstTitle;
    std::vector<Entry> levels;
    // A newer game's index: read as far as understood, never rewritten.
    std::optional<std::int64_t> newerVersion;

    bool operator==(const LevelIndex&) const = default;
};

// An index is read only up to this size (some 25,000 levels); a bigger
// one is told about and left as it is, the levels listed by folder name.
inline constexpr std::uint64_t MostIndexBytes = 4u << 20;

// Keys match exactly or regardless of letter case, unknown keys are
// ignored, as in the other files of the game. A version below 1 is refused
// rather than misread; a newer one is read as far as understood.
Result<LevelIndex> ParseLevelIndex(std::string_view json);
std::string EncodeLevelIndex(const LevelIndex& index);
// The index text with one more entry at the end of its list; every other
// key, and every entry's extra keys, stay as and where they were.
Result<std::string> AddIndexEntry(std::string_view json, const LevelIndex::Entry& entry);

// Whether a folder name can only mean a folder directly inside levels/.
bool IsPlainFolderName(std::string_view folder);

// One level as the game lists it.
struct LevelInfo {
    std::string folder;        // "" for the first level
    std::string title;
    std::string levelFile;     // paths to read and save
    std::string entitiesFile;
    // What the progress file calls it: in the game's data folder the level
    // file's path inside it ("level.json", "levels/<folder>/level.json"),
    // the same for shipped levels and the user's own; for a folder given
    // with --level the level file's absolute path, which no level of the
    // data folder can have.
    std::string key;
    // Its folder's own settings.json, when it has one (an imported level
    // does); empty: the shared settings.
    std::string settingsFile;
    // Why its files cannot be read, starting with the file's path; empty
    // when they read.
    std::string error;
    // One of the player's own levels, in the user's data folder (its
    // files named by absolute paths); the others are the game's.
    bool own = false;
};

// The levels found from `base`, the folder holding the first level's files
// (the folder given with --level; "" for the game's data folder, where the
// files are named relative to it and read and written by the user data
// folder rule of user_data.hpp): first that level, then
// the index's entries in order, then level folders the index does not
// name, by folder name; then the player's own levels in the user's data
// folder, by the user's levels/index.json and then by folder name. The
// game's index is always its own, so a newer version's levels show; the
// user's index lists only the player's levels (entries naming a shipped
// folder, as an older version wrote them, are passed over). An entry whose folder is missing is skipped, and
// so are repeated or unsafe folder names; each such problem, and a broken
// index, is passed to `warn` as one line. Every level's files are read to
// find the broken ones.
//
// With the sheets given, a level is checked as play would make it: an enemy
// without a picture makes it broken; unknown tile names, a missing
// level.json and recovery files that could not be restored (or would
// place such an enemy) are each told through `warn` without breaking it.
struct LevelChecks {
    SpritesheetPtr tiles;
    SpritesheetPtr enemies;
    // The level the caller holds, read without fault from the file of its
    // path: listed as read, so that a huge level is not read a second time.
    const TileMap* held = nullptr;
};
std::vector<LevelInfo> ListLevels(const std::string& base, const std::function<void(const std::string&)>& warn,
                                  const LevelChecks& checks = {});
// The same over given data places, as the game's own folder would give
// them: files read are looked for there, names stay relative.
std::vector<LevelInfo> ListLevels(const DataPlaces& data, const std::function<void(const std::string&)>& warn,
                                  const LevelChecks& checks = {});

// The line that tells of a level without its level.json.
std::string MissingLevelFile(const std::string& path);

// The level a progress key names ("level.json" for the first level,
// "levels/<folder>/level.json" for the others): its folder, "" for the
// first level; none when the key names no level of the data folder.
std::optional<std::string> LevelFolderOfKey(std::string_view key);
// The level and entities files of a level folder ("" for the first), named
// relative to the data folder as LevelInfo names them.
std::pair<std::string, std::string> LevelFilesOfFolder(const std::string& folder);

// The title a level gets when nothing names it: "Level N" for the Nth.
std::string DefaultLevelTitle(size_t number);

// Makes levels/level-N (the first N from the number of levels + 1 whose
// folder does not exist yet) with a small starting level: a floor, room for
// the player's start and an exit sign; then adds it to the index with its
// default title. A broken index is left as it is (the new folder is then
// listed by its name). Returns the new level's folder name.
Result<std::string> CreateLevel(const std::string& base, size_t levelCount);
Result<std::string> CreateLevel(const DataPlaces& data, size_t levelCount);

// The starting level's two files, for CreateLevel and its tests.
Result<std::string> StarterLevelJson();
Result<std::string> StarterEntitiesJson();

}  // namespace cloudhop
