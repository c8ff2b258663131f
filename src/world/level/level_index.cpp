#include "world/level/level_index.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "world/base/assets.hpp"
#include "world/edit/autosave.hpp"
#include "world/level/entity.hpp"
#include "world/level/missing_art.hpp"
#include "world/base/files.hpp"
#include "world/base/level_json.hpp"
#include "world/level/tile.hpp"
#include "world/base/user_data.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;
using leveljson::Value;

constexpr const char* LevelsFolder = "levels";
constexpr const char* IndexName = "index.json";

// Where the level files are read and written. Given a base folder, every
// file lies in it. Without one, the game's data rule applies: names stay
// relative, read from the user's data folder before the shipped ones and
// written where the game may write (see user_data.hpp); level folders are
// looked for in both places.
class Places {
public:
    explicit Places(const std::string& base) : base_(base) {
        if (base_.empty()) data_ = CurrentDataPlaces();
        findOwn();
    }
    explicit Places(DataPlaces data) : data_(std::move(data)) { findOwn(); }
    // The name the maps are given: resolved again on every load and save.
    std::string Name(const std::string& relative) const {
        return base_.empty() ? relative : JoinPath({base_, relative});
    }
    // What progress calls the level file: relative in the data folder,
    // absolute for a folder of its own.
    std::string Key(const std::string& relative) const {
        if (base_.empty()) return relative;
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(base_, ec);
        return JoinPath({ec ? base_ : absolute.string(), relative});
    }
    // A name made by Name() is read where it lies.
    std::string Read(const std::string& name) const {
        if (name.starts_with('/')) return name;
        return base_.empty() ? data_.ReadPath(name) : JoinPath({base_, name});
    }
    Result<std::string> Write(const std::string& relative) const {
        if (!base_.empty()) return JoinPath({base_, relative});
        auto target = data_.WriteTarget(relative);
        if (!target) return Fail(target.error());
        return target->path;
    }
    // Where the game's own levels/ folder is, whatever the user has.
    std::string Shipped(const std::string& relative) const {
        if (!base_.empty()) return JoinPath({base_, relative});
        return JoinPath({data_.base, relative});
    }
    // The user's data folder, which holds the player's own levels; "" when
    // there is none, or when it is the base itself.
    const std::string& Own() const { return own_; }
    // Every folder that can hold levels/<folder>.
    std::vector<std::string> Roots() const {
        if (!base_.empty()) return {base_};
        std::vector<std::string> roots = {data_.base.empty() ? std::string(".") : data_.base};
        if (!data_.baseWritable && !data_.userFolder.empty()) roots.push_back(data_.userFolder);
        return roots;
    }

private:
    void findOwn() {
        own_ = data_.userFolder;
        if (own_.empty()) {
            if (auto folder = UserDataFolder()) own_ = *folder;
        }
        const std::string base = base_.empty() ? data_.base : base_;
        std::error_code ec;
        if (!own_.empty() && fs::equivalent(own_, base.empty() ? "." : base, ec)) own_.clear();
    }

    std::string base_;
    DataPlaces data_;
    std::string own_;
};

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

Result<LevelIndex::Entry> ReadEntry(const Value& item) {
    if (item.kind != Value::Kind::Object) return Fail(Error("levels: an entry is not an object"));
    LevelIndex::Entry entry;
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
std::string WithPath(const std::string& path, const Error& error) { return FileMessage(path, error); }

LevelInfo MakeInfo(const Places& places, const std::string& folder, std::string title) {
    LevelInfo info;
    info.folder = folder;
    info.title = std::move(title);
    const auto [levelFile, entitiesFile] = LevelFilesOfFolder(folder);
    info.levelFile = places.Name(levelFile);
    info.entitiesFile = places.Name(entitiesFile);
    info.key = places.Key(levelFile);
    return info;
}

using Warn = std::function<void(const std::string&)>;

// A recovery file that the editor would not restore is told now, while the
// level is listed: it is kept as it is for its owner to mend.
void CheckRecovery(const std::string& levelFile, const Warn& warn, const std::function<std::string(std::string_view)>& check) {
    const std::string recovery = RecoveryPathFor(levelFile);
    auto bytes = ReadWholeFile(recovery);
    if (!bytes && bytes.error().Is(ErrorKind::NotFound)) return;
    std::string problem = bytes ? check(*bytes) : FileMessage(recovery, bytes.error());
    if (problem.empty()) return;
    warn(problem + "; the unsaved edits there are kept as they are and not restored: fix or remove the file");
}

// Reads both files as play would, to tell a broken level in the list.
std::string CheckFiles(const Places& places, const LevelInfo& info, const Warn& warn, const LevelChecks& checks) {
    const std::string levelPath = places.Read(info.levelFile);
    const std::string entitiesPath = places.Read(info.entitiesFile);
    TileMap read(levelPath);
    const bool held = checks.held != nullptr && checks.held->Path() == info.levelFile;
    if (!held) {
        if (auto loaded = read.Load(); !loaded) return WithPath(levelPath, loaded.error());
    }
    const TileMap& tiles = held ? *checks.held : read;
    // (The first level's own file is the game's to tell of, at start.)
    if (std::error_code ec; !info.folder.empty() && !fs::exists(levelPath, ec)) warn(MissingLevelFile(levelPath));
    EntityMap entities(entitiesPath);
    if (auto loaded = entities.Load(); !loaded) return WithPath(entitiesPath, loaded.error());
    if (checks.enemies) {
        if (auto missing = MissingEnemyPicture(entities.Entities, *checks.enemies, entitiesPath); !missing.empty()) {
            return missing;
        }
    }
    if (checks.tiles) {
        for (const std::string& line : UnknownTileNames(tiles, *checks.tiles, levelPath)) warn(line);
    }
    CheckRecovery(levelPath, warn, [&](std::string_view bytes) -> std::string {
        TileMap recovered(levelPath);
        if (auto decoded = recovered.Decode(bytes); !decoded) return FileMessage(RecoveryPathFor(levelPath), decoded.error());
        return {};
    });
    CheckRecovery(entitiesPath, warn, [&](std::string_view bytes) -> std::string {
        const std::string recovery = RecoveryPathFor(entitiesPath);
        EntityMap recovered(entitiesPath);
        if (auto decoded = recovered.Decode(bytes); !decoded) return FileMessage(recovery, decoded.error());
        if (!checks.enemies) return {};
        return MissingEnemyPicture(recovered.Entities, *checks.enemies, recovery);
    });
    return {};
}

// Whether levels/<folder> exists in any of the places.
bool FolderExists(const Places& places, const std::string& folder) {
    for (const std::string& root : places.Roots()) {
        if (IsDirectory(JoinPath({root, LevelsFolder, folder}))) return true;
    }
    return false;
}

}  // namespace

Result<LevelIndex> ParseLevelIndex(std::string_view json) {
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    LevelIndex index;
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
                    if (*version < LevelIndex::Version) {
                        return Fail(Errorf("%d:%d: unsupported index version %d", v.line, v.column, *version));
                    }
                    if (*version > LevelIndex::Version) index.newerVersion = *version;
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

Result<std::string> AddIndexEntry(std::string_view json, const LevelIndex::Entry& entry) {
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    Value item = leveljson::ObjectValue();
    leveljson::SetMember(item, "folder", leveljson::StringValue(entry.folder));
    leveljson::SetMember(item, "title", leveljson::StringValue(entry.title));
    if (root->IsNull()) leveljson::SetMember(*root, "version", leveljson::IntegerValue(LevelIndex::Version));
    if (Value* levels = leveljson::FindMember(*root, "levels"); levels != nullptr && levels->kind == Value::Kind::Array) {
        levels->items.push_back(std::move(item));
    } else {
        leveljson::SetMember(*root, "levels", leveljson::ArrayValue({std::move(item)}));
    }
    return leveljson::Encode(*root);
}

bool IsPlainFolderName(std::string_view folder) {
    if (folder.empty() || folder == "." || folder == "..") return false;
    return std::none_of(folder.begin(), folder.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; });
}

std::string MissingLevelFile(const std::string& path) {
    return Sprintf("%s: missing; the level is empty until one is saved there from the editor", path);
}

std::optional<std::string> LevelFolderOfKey(std::string_view key) {
    if (key == "level.json") return std::string();
    const std::string prefix = std::string(LevelsFolder) + "/";
    constexpr std::string_view suffix = "/level.json";
    if (!key.starts_with(prefix) || !key.ends_with(suffix) || key.size() <= prefix.size() + suffix.size()) {
        return std::nullopt;
    }
    const std::string_view folder = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    if (!IsPlainFolderName(folder)) return std::nullopt;
    return std::string(folder);
}

std::pair<std::string, std::string> LevelFilesOfFolder(const std::string& folder) {
    const std::string dir = folder.empty() ? std::string() : JoinPath({LevelsFolder, folder});
    return {JoinPath({dir, "level.json"}), JoinPath({dir, "entities.json"})};
}

std::string DefaultLevelTitle(size_t number) { return Sprintf("Level %d", static_cast<std::uint64_t>(number)); }

namespace {

// The index at `path`; a missing one is empty, a broken one is warned about
// and empty too.
LevelIndex ReadIndex(const std::string& path, const Warn& warn) {
    auto bytes = ReadWholeFile(path, MostIndexBytes);
    if (!bytes) {
        if (!bytes.error().Is(ErrorKind::NotFound)) {
            warn(FileMessage(path, bytes.error()) + "; levels are listed by folder name");
        }
        return {};
    }
    auto parsed = ParseLevelIndex(*bytes);
    if (!parsed) {
        warn(WithPath(path, parsed.error()) + "; levels are listed by folder name");
        return {};
    }
    if (parsed->newerVersion) {
        warn(Sprintf("%s: written by a newer game (version %d); read as far as understood and never rewritten", path,
                     *parsed->newerVersion));
    }
    return std::move(*parsed);
}

// The level folders directly inside `levels` (those holding a level.json).
std::set<std::string> LevelFolders(const std::string& levels) {
    std::set<std::string> folders;
    std::error_code ec;
    for (fs::directory_iterator it(levels, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsPlainFolderName(name) || !IsDirectory(it->path().string())) continue;
        if (!IsFile(JoinPath({it->path().string(), "level.json"}))) continue;
        folders.insert(name);
    }
    return folders;
}

// Every folder name the game ships in levels/: a folder of that name in the
// user's data folder holds the user's copy of a shipped level, never a
// level of the user's own.
std::set<std::string> ShippedFolders(const Places& places) {
    std::set<std::string> folders;
    std::error_code ec;
    for (fs::directory_iterator it(places.Shipped(LevelsFolder), ec), end; !ec && it != end; it.increment(ec)) {
        folders.insert(it->path().filename().string());
    }
    return folders;
}

LevelInfo OwnInfo(const std::string& own, const std::string& folder, std::string title) {
    LevelInfo info;
    info.folder = folder;
    info.title = std::move(title);
    info.own = true;
    const std::string dir = JoinPath({own, LevelsFolder, folder});
    info.levelFile = JoinPath({dir, "level.json"});
    info.entitiesFile = JoinPath({dir, "entities.json"});
    info.key = JoinPath({LevelsFolder, folder, "level.json"});
    return info;
}

// The entries of an index at `path` that name a level folder, each once,
// titled (by the folder's name when the title is empty); the others are
// passed to `warn`. `listed` collects the folders taken.
std::vector<LevelIndex::Entry> UsableEntries(const LevelIndex& index, const std::string& path,
                                             const std::function<bool(const std::string&)>& exists,
                                             std::set<std::string>& listed,
                                             const Warn& warn) {
    std::vector<LevelIndex::Entry> usable;
    for (const auto& entry : index.levels) {
        if (!IsPlainFolderName(entry.folder)) {
            warn(Sprintf("%s: folder %q is not a folder name; skipped", path, entry.folder));
        } else if (!listed.insert(entry.folder).second) {
            warn(Sprintf("%s: folder %q is listed twice; the first counts", path, entry.folder));
        } else if (!exists(entry.folder)) {
            warn(Sprintf("%s: folder %q is missing; skipped", path, entry.folder));
        } else {
            usable.push_back({entry.folder, entry.title.empty() ? entry.folder : entry.title});
        }
    }
    return usable;
}

// A level folder's own settings, when it has them.
std::string SettingsOf(const Places& places, const LevelInfo& info) {
    if (info.folder.empty()) return {};
    const std::string own = JoinPath({DirName(info.levelFile), "settings.json"});
    return IsFile(places.Read(own)) ? own : std::string();
}

std::vector<LevelInfo> List(const Places& places, const Warn& warn, const LevelChecks& checks) {
    const std::string indexName = JoinPath({LevelsFolder, IndexName});
    // The game's own index, never a user's copy of it: a newer version's
    // levels always show.
    const std::string indexPath = places.Shipped(indexName);
    const LevelIndex index = ReadIndex(indexPath, warn);

    std::vector<LevelInfo> levels;
    levels.push_back(MakeInfo(places, "", index.firstTitle.value_or(DefaultLevelTitle(1))));
    std::set<std::string> listed;
    const auto exists = [&](const std::string& folder) { return FolderExists(places, folder); };
    for (const auto& entry : UsableEntries(index, indexPath, exists, listed, warn)) {
        levels.push_back(MakeInfo(places, entry.folder, entry.title));
    }
    const std::set<std::string> shipped = ShippedFolders(places);
    // Folders the index does not name; the user's own are the next group's.
    for (const std::string& folder : LevelFolders(places.Shipped(LevelsFolder))) {
        if (!listed.contains(folder)) levels.push_back(MakeInfo(places, folder, folder));
    }

    // The player's own levels, by the user's index. An index written before
    // the player's levels had a group of their own repeats the shipped
    // entries: those are the shipped levels' and are passed over quietly.
    if (!places.Own().empty()) {
        const std::string own = places.Own();
        const std::string ownIndexPath = JoinPath({own, indexName});
        LevelIndex ownIndex = ReadIndex(ownIndexPath, warn);
        std::erase_if(ownIndex.levels, [&](const LevelIndex::Entry& e) {
            return shipped.contains(e.folder) || listed.contains(e.folder);
        });
        const std::set<std::string> folders = LevelFolders(JoinPath({own, LevelsFolder}));
        const auto isOwn = [&](const std::string& folder) { return folders.contains(folder); };
        std::set<std::string> ownListed;
        for (const auto& entry : UsableEntries(ownIndex, ownIndexPath, isOwn, ownListed, warn)) {
            levels.push_back(OwnInfo(own, entry.folder, entry.title));
        }
        for (const auto& folder : folders) {
            if (shipped.contains(folder) || listed.contains(folder) || ownListed.contains(folder)) continue;
            levels.push_back(OwnInfo(own, folder, folder));
        }
    }

    for (auto& level : levels) {
        level.settingsFile = SettingsOf(places, level);
        level.error = CheckFiles(places, level, warn, checks);
    }
    return levels;
}

}  // namespace

std::vector<LevelInfo> ListLevels(const std::string& base, const Warn& warn, const LevelChecks& checks) {
    return List(Places(base), warn, checks);
}

std::vector<LevelInfo> ListLevels(const DataPlaces& data, const Warn& warn, const LevelChecks& checks) {
    return List(Places(data), warn, checks);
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
            std::string piece = row.empty() && column.empty() ? "center" : row.empty() ? column
                                : column.empty()                ? row
                                                                : row + "_" + column;
            map.Place("terrain_grass_" + piece, x, y, false);
        }
    }
    map.Place("sign_exit", Width - 2, 8, false);
    return map.Encode();
}

Result<std::string> StarterEntitiesJson() {
    EntityMap entities("entities.json");
    entities.EntitiesCreated = true;
    return entities.Encode();
}

namespace {

Result<std::string> Create(const Places& places, size_t levelCount) {
    std::string folder;
    for (size_t n = levelCount + 1;; ++n) {
        folder = Sprintf("level-%d", static_cast<std::uint64_t>(n));
        if (!FolderExists(places, folder)) break;
    }
    const auto write = [&](const char* name, const Result<std::string>& bytes) -> Result<> {
        auto path = places.Write(JoinPath({LevelsFolder, folder, name}));
        if (!path) return Fail(path.error());
        if (!bytes) return Fail(Errorf("%s: %w", *path, bytes.error()));
        std::error_code ec;
        fs::create_directories(DirName(*path), ec);
        if (ec) return Fail(Errorf("%s: %s", DirName(*path), ec.message()));
        return WriteFileSafely(*path, *bytes);
    };
    if (auto r = write("level.json", StarterLevelJson()); !r) return Fail(r.error());
    if (auto r = write("entities.json", StarterEntitiesJson()); !r) return Fail(r.error());

    const std::string indexName = JoinPath({LevelsFolder, IndexName});
    auto indexPath = places.Write(indexName);
    if (!indexPath) return Fail(indexPath.error());
    // The user's index names the player's own levels: a new one starts
    // empty rather than as a copy of the game's.
    std::string text = "null";
    if (auto bytes = ReadWholeFile(*indexPath, MostIndexBytes); bytes) {
        auto parsed = ParseLevelIndex(*bytes);
        // A broken index is the user's to mend, and a newer game's is not
        // ours to rewrite; the new level still lists by its folder name.
        if (!parsed || parsed->newerVersion) return folder;
        text = std::move(*bytes);
        // An older game wrote the user's index as a copy of the game's: the
        // copy's shipped entries and first title go, once.
        if (*indexPath != places.Shipped(indexName)) {
            const std::set<std::string> shipped = ShippedFolders(places);
            const auto isShipped = [&](const LevelIndex::Entry& e) { return shipped.contains(e.folder); };
            if (parsed->firstTitle || std::ranges::any_of(parsed->levels, isShipped)) {
                std::erase_if(parsed->levels, isShipped);
                parsed->firstTitle.reset();
                text = EncodeLevelIndex(*parsed);
            }
        }
    } else if (!bytes.error().Is(ErrorKind::NotFound)) {
        return folder;
    }
    auto added = AddIndexEntry(text, {folder, DefaultLevelTitle(levelCount + 1)});
    if (!added) return folder;
    if (auto written = WriteFileSafely(*indexPath, *added); !written) return Fail(written.error());
    return folder;
}

}  // namespace

Result<std::string> CreateLevel(const std::string& base, size_t levelCount) {
    return Create(Places(base), levelCount);
}

Result<std::string> CreateLevel(const DataPlaces& data, size_t levelCount) {
    return Create(Places(data), levelCount);
}

}  // namespace cloudhop
