/*
 * Builds the list of playable levels from the base folder's own level and the levels folder, and
 * creates new levels. ListLevels reads levels/index.json through ParseLevelIndex for order and
 * titles. It then adds any unlisted folder that holds a level.json, in name order, and loads each
 * level's two files to record which are broken. CreateLevel writes a starter level into a fresh
 * level-N folder and appends it to the index. EncodeLevelIndex writes the index back in the same
 * shape ParseLevelIndex reads.
 */
#include "engine/level_index.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/assets.hpp"
#include "engine/entity.hpp"
#include "engine/files.hpp"
#include "engine/level_json.hpp"
#include "engine/tile.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;
using leveljson::Value;

constexpr const char* LevelsFolder = "levels";
constexpr const char* IndexName = "index.json";

Result<LevelIndex::Entry> ReadEntry(const Value& item) {
    if (item.kind != Value::Kind::Object) return Fail(Error("levels: an entry is not an object"));
    LevelIndex::Entry entry;
    // A null field leaves its part empty; an entry whose folder stays empty is later skipped by
    // ListLevels as not a folder name.
    auto read = leveljson::ForEachField(item, {"folder", "title"}, [&](size_t field, const Value& v) -> Result<> {
        if (v.IsNull()) return {};
        auto text = leveljson::ReadString(v, field == 0 ? "folder" : "title");
        if (!text) return Fail(text.error());
        (field == 0 ? entry.folder : entry.title) = std::move(*text);
        return {};
    });
    if (!read) return Fail(read.error());
    return entry;
}

// A file's errors start with its path, whoever reports them.
std::string WithPath(const std::string& path, const Error& error) {
    const std::string& message = error.Message();
    // The prefix is skipped when the message already starts with the path, so the path is not
    // printed twice.
    if (message.starts_with(path)) return message;
    return path + ": " + message;
}

std::string LevelFileKey(const std::string& folder) {
    // The base level's key is level.json; folder foo's key is levels/foo/level.json.
    return folder.empty() ? "level.json" : std::string(LevelsFolder) + "/" + folder + "/level.json";
}

LevelInfo MakeInfo(const std::string& base, const std::string& folder, std::string title) {
    LevelInfo info;
    info.folder = folder;
    info.title = std::move(title);
    // An empty folder names the base level, whose files sit directly in base.
    const std::string dir = folder.empty() ? base : JoinPath({base, LevelsFolder, folder});
    info.levelFile = JoinPath({dir, "level.json"});
    info.entitiesFile = JoinPath({dir, "entities.json"});
    info.key = LevelFileKey(folder);
    return info;
}

// Reads both files as play would, to tell a broken level in the list.
std::string CheckFiles(const LevelInfo& info) {
    TileMap tiles(info.levelFile);
    if (auto loaded = tiles.Load(); !loaded) return WithPath(info.levelFile, loaded.error());
    EntityMap entities(info.entitiesFile);
    if (auto loaded = entities.Load(); !loaded) return WithPath(info.entitiesFile, loaded.error());
    // An empty string means both files loaded.
    return {};
}

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

Result<LevelIndex> ParseLevelIndex(std::string_view json) {
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    LevelIndex index;
    // A JSON null reads as an empty index with no version check.
    if (root->IsNull()) return index;
    if (root->kind != Value::Kind::Object) return Fail(Error("the index is not a JSON object"));
    bool versioned = false;
    auto read = leveljson::ForEachField(
        *root, {"version", "first_title", "levels"}, [&](size_t field, const Value& v) -> Result<> {
            if (v.IsNull()) return {};
            switch (field) {
                case 0: {
                    auto version = leveljson::ReadInt64(v, "version");
                    if (!version) return Fail(version.error());
                    // Any version but LevelIndex::Version fails, and so does an index with no
                    // version at all, which is checked after the fields.
                    if (*version != LevelIndex::Version) {
                        return Fail(Errorf("unsupported index version %d", *version));
                    }
                    versioned = true;
                    return {};
                }
                case 1: {
                    auto title = leveljson::ReadString(v, "first_title");
                    if (!title) return Fail(title.error());
                    index.firstTitle = std::move(*title);
                    return {};
                }
                default: {
                    if (v.kind != Value::Kind::Array) return Fail(Error("levels: not a list"));
                    // Cleared so the list holds exactly the array's entries; one bad entry fails
                    // the whole index.
                    index.levels.clear();
                    for (const Value& item : v.items) {
                        auto entry = ReadEntry(item);
                        if (!entry) return Fail(entry.error());
                        index.levels.push_back(std::move(*entry));
                    }
                    return {};
                }
            }
        });
    if (!read) return Fail(read.error());
    if (!versioned) return Fail(Error("no \"version\": 1"));
    return index;
}

std::string EncodeLevelIndex(const LevelIndex& index) {
    // For one level foo titled Foo and no first_title, the output is version 1 and a levels array
    // holding one object with folder foo and title Foo, spread over lines with two-space indents.
    // With no levels, the array prints as [] on one line.
    std::string out = "{\n  \"version\": 1,\n";
    if (index.firstTitle) out += "  \"first_title\": " + leveljson::Quote(*index.firstTitle) + ",\n";
    out += "  \"levels\": [";
    for (size_t i = 0; i < index.levels.size(); ++i) {
        const auto& entry = index.levels[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\n      \"folder\": " + leveljson::Quote(entry.folder) + ",\n      \"title\": " +
               leveljson::Quote(entry.title) + "\n    }";
    }
    out += index.levels.empty() ? "]\n}" : "\n  ]\n}";
    return out;
}

bool IsPlainFolderName(std::string_view folder) {
    // Rejects names that could leave the levels folder or name it: empty, . and .., and anything
    // with a slash, backslash or NUL.
    if (folder.empty() || folder == "." || folder == "..") return false;
    return std::none_of(folder.begin(), folder.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; });
}

std::string DefaultLevelTitle(size_t number) { return Sprintf("Level %d", static_cast<std::uint64_t>(number)); }

std::vector<LevelInfo> ListLevels(const std::string& base, const std::function<void(const std::string&)>& warn) {
    const std::string levelsDir = JoinPath({base, LevelsFolder});
    const std::string indexPath = JoinPath({levelsDir, IndexName});
    LevelIndex index;
    // A missing index is normal and silent. An unreadable or broken one warns, and the levels fall
    // back to folder order.
    if (auto bytes = ReadWholeFile(indexPath); bytes) {
        if (auto parsed = ParseLevelIndex(*bytes); parsed) {
            index = std::move(*parsed);
        } else {
            warn(WithPath(indexPath, parsed.error()) + "; levels are listed by folder name");
        }
    } else if (!bytes.error().Is(ErrorKind::NotFound)) {
        warn(WithPath(indexPath, bytes.error()));
    }

    std::vector<LevelInfo> levels;
    // The base folder's level always comes first, titled by first_title or Level 1.
    levels.push_back(MakeInfo(base, "", index.firstTitle.value_or(DefaultLevelTitle(1))));
    std::set<std::string> listed;
    for (const auto& entry : index.levels) {
        if (!IsPlainFolderName(entry.folder)) {
            warn(Sprintf("%s: folder %q is not a folder name; skipped", indexPath, entry.folder));
            continue;
        }
        // Only the first listing of a folder counts, whether or not that listing is kept.
        if (!listed.insert(entry.folder).second) {
            warn(Sprintf("%s: folder %q is listed twice; the first counts", indexPath, entry.folder));
            continue;
        }
        if (!IsDirectory(JoinPath({levelsDir, entry.folder}))) {
            warn(Sprintf("%s: folder %q is missing; skipped", indexPath, entry.folder));
            continue;
        }
        // An empty title shows the folder name.
        const std::string title = entry.title.empty() ? entry.folder : entry.title;
        levels.push_back(MakeInfo(base, entry.folder, title));
    }

    std::vector<std::string> unlisted;
    std::error_code ec;
    // A scan error ends the scan quietly; the levels found so far stay.
    for (fs::directory_iterator it(levelsDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (listed.contains(name) || !IsPlainFolderName(name)) continue;
        if (!IsDirectory(it->path().string())) continue;
        // Only folders that hold a level.json file are offered, sorted by name so the list does
        // not depend on directory order.
        if (!IsFile(JoinPath({it->path().string(), "level.json"}))) continue;
        unlisted.push_back(name);
    }
    std::sort(unlisted.begin(), unlisted.end());
    for (const auto& folder : unlisted) levels.push_back(MakeInfo(base, folder, folder));

    // Each level, the base one included, is loaded now so a broken one shows its error in the list
    // instead of failing later.
    for (auto& level : levels) level.error = CheckFiles(level);
    return levels;
}

Result<std::string> StarterLevelJson() {
    // A grass floor sixteen cells wide and three deep with the exit at its
    // right end; the player drops onto its left end.
    constexpr int Width = 16;
    TileMap map("level.json");
    for (int x = 0; x < Width; ++x) {
        const std::string column = x == 0 ? "left" : x == Width - 1 ? "right" : "";
        for (int y = 9; y <= 11; ++y) {
            const std::string row = y == 9 ? "top" : y == 11 ? "bottom" : "";
            // Edge cells join row and column, and interior cells are center. For example, x 0, y 9
            // gives terrain_grass_top_left; x 5, y 10 gives terrain_grass_center; x 15, y 10 gives
            // terrain_grass_right.
            std::string piece = row.empty() && column.empty() ? "center" : row.empty() ? column
                                : column.empty()                ? row
                                                                : row + "_" + column;
            map.Place("terrain_grass_" + piece, x, y, false);
        }
    }
    // The sign sits at x 14, one cell in from the right end, and row 8, just above the top row.
    map.Place("sign_exit", Width - 2, 8, false);
    return map.Encode();
}

Result<std::string> StarterEntitiesJson() {
    EntityMap entities("entities.json");
    entities.EntitiesCreated = true;
    return entities.Encode();
}

Result<std::string> CreateLevel(const std::string& base, size_t levelCount) {
    const std::string levelsDir = JoinPath({base, LevelsFolder});
    std::string folder;
    // Numbering starts after the current count and skips names already taken or whose existence
    // cannot be checked. With 2 levels and level-3 present, level-4 is used.
    for (size_t n = levelCount + 1;; ++n) {
        folder = Sprintf("level-%d", static_cast<std::uint64_t>(n));
        std::error_code ec;
        if (!fs::exists(JoinPath({levelsDir, folder}), ec) && !ec) break;
    }
    const std::string dir = JoinPath({levelsDir, folder});
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Fail(Errorf("%s: %s", dir, ec.message()));
    const auto write = [&](const char* name, const Result<std::string>& bytes) -> Result<> {
        const std::string path = JoinPath({dir, name});
        // A failed encoding is reported under the file it was meant for.
        if (!bytes) return Fail(Errorf("%s: %w", path, bytes.error()));
        return leveljson::WriteFileAtomic(path, *bytes);
    };
    if (auto r = write("level.json", StarterLevelJson()); !r) return Fail(r.error());
    if (auto r = write("entities.json", StarterEntitiesJson()); !r) return Fail(r.error());

    const std::string indexPath = JoinPath({levelsDir, IndexName});
    LevelIndex index;
    if (auto bytes = ReadWholeFile(indexPath); bytes) {
        auto parsed = ParseLevelIndex(*bytes);
        // A broken index is the user's to mend; the new level still lists
        // by its folder name.
        if (!parsed) return folder;
        index = std::move(*parsed);
    } else if (!bytes.error().Is(ErrorKind::NotFound)) {
        return folder;
    }
    // With no index file, this entry starts a new one. The title is numbered by count, so it can
    // differ from the folder number.
    index.levels.push_back({folder, DefaultLevelTitle(levelCount + 1)});
    // A failed index write fails the call even though the level's folder and files were already
    // written.
    if (auto written = leveljson::WriteFileAtomic(indexPath, EncodeLevelIndex(index)); !written) {
        return Fail(written.error());
    }
    return folder;
}

}  // namespace cloudhop
