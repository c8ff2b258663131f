#include "world/edit/recovery.hpp"

#include <algorithm>
#include <filesystem>

#include "world/base/files.hpp"
#include "world/base/user_data.hpp"

namespace cloudhop {
namespace {

// Beside the file a save writes, which is where the game may write.
std::string RecoveryOf(const std::string& name) {
    auto target = ResolveDataWriteTarget(name);
    return RecoveryPathFor(target ? target->path : ResolveDataReadPath(name));
}

}  // namespace

Recovery::Recovery(LevelDocument& document, Report report) : document_(document), report_(std::move(report)) {}

std::pair<std::string, std::string> Recovery::Paths() const {
    return {RecoveryOf(document_.Tiles().Path()),
            document_.HasEntityFile() ? RecoveryOf(document_.Entities().path) : std::string()};
}

RecoveryWriter& Recovery::writer() {
    if (!writer_) writer_ = std::make_unique<RecoveryWriter>();
    return *writer_;
}

void Recovery::LevelChanged() {
    recoveredRevision_ = document_.History().Revision();
    waitingSince_.reset();
    // Whatever was found for the level left belongs to it.
    restore_.reset();
    held_.clear();
    Check();
}

void Recovery::Check() {
    const auto [tilePath, entityPath] = Paths();
    // Most often there is none: then the level, which may be huge, is not
    // copied to compare against it.
    const auto missing = [](const std::string& path) {
        std::error_code ec;
        return path.empty() || std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found;
    };
    if (missing(tilePath) && missing(entityPath)) return;
    const TileMap& level = document_.Tiles();
    const EntityMap& placements = document_.Entities();
    const bool withEntities = document_.HasEntityFile();
    // Newer than the level files the game loaded.
    const bool newer = RecoveryIsNewer(ResolveDataReadPath(level.Path()), tilePath) ||
                       (withEntities && RecoveryIsNewer(ResolveDataReadPath(placements.path), entityPath));
    // Parts without a recovery file keep what the level files hold.
    TileMap tiles(level.Path());
    tiles.ReplaceTiles(level.Tiles.Items(), level.TilesCreated());
    EntityMap entities(placements.path);
    entities.Entities = placements.Entities;
    entities.EntitiesCreated = placements.EntitiesCreated;
    std::vector<std::string> found;
    std::vector<std::string> read;
    bool readable = true;
    // Even a file too old to restore is read: one that cannot be read is
    // someone's work that no autosave may write over.
    const auto load = [&](const std::string& path, auto& map) {
        if (path.empty()) return;
        auto bytes = ReadWholeFile(path);
        if (!bytes && bytes.error().Is(ErrorKind::NotFound)) return;
        found.push_back(path);
        Result<> decoded = bytes ? map.Decode(*bytes) : Fail(bytes.error());
        if (!decoded) {
            report_.print(Sprintf("editor: cannot restore unsaved edits from %s: %v (the file is left as it is)\n",
                                  path, decoded.error()));
            readable = false;
            return;
        }
        read.push_back(path);
    };
    load(tilePath, tiles);
    load(entityPath, entities);
    // Placements play could not make would end the game at the next start.
    if (readable && checkPlacements_ && std::find(read.begin(), read.end(), entityPath) != read.end()) {
        if (const std::string why = checkPlacements_(entities.Entities, entityPath); !why.empty()) {
            report_.print(Sprintf("editor: cannot restore unsaved edits from %s (the file is left as it is)\n", why));
            readable = false;
        }
    }
    if (!readable) {
        // The two files go together: neither is used, and both stay as
        // they are until someone moves them away.
        held_ = found;
        return;
    }
    if (!newer) return;
    Restore restore;
    restore.tilesDiffer = tiles.Tiles.Items() != level.Tiles.Items() || tiles.TilesCreated() != level.TilesCreated();
    restore.entitiesDiffer = withEntities && (entities.Entities != placements.Entities ||
                                              entities.EntitiesCreated != placements.EntitiesCreated);
    restore.tiles = tiles.Tiles.Items();
    restore.tilesCreated = tiles.TilesCreated();
    restore.entities = std::move(entities.Entities);
    restore.entitiesCreated = entities.EntitiesCreated;
    restore.files = std::move(read);
    restore_ = std::move(restore);
}

void Recovery::Enter() {
    // While an unreadable recovery file is kept nothing is autosaved: the
    // designer sees it on entering, not only in the line printed at start.
    if (held()) {
        report_.show(Sprintf("Autosave off until %s is moved away",
                             std::filesystem::path(held_.front()).filename().string()),
                     true);
    }
    if (!restore_) return;
    Restore restore = std::move(*restore_);
    restore_.reset();
    EditHistory& history = document_.History();
    if (!history.ReplaceLevel(std::move(restore.tiles), restore.tilesCreated, std::move(restore.entities),
                              restore.entitiesCreated)) {
        return;
    }
    const auto [tilePath, entityPath] = Paths();
    for (const std::string& path : restore.files) {
        if ((path == tilePath && restore.tilesDiffer) || (path == entityPath && restore.entitiesDiffer)) {
            report_.print(Sprintf("editor: restored unsaved edits from %s\n", path));
        }
    }
    report_.show("Restored unsaved edits (Ctrl+Z takes them back)", false);
    // The recovery files hold this state already.
    recoveredRevision_ = history.Revision();
}

void Recovery::Edited(std::uint64_t now) {
    if (!waitingSince_) waitingSince_ = now;
}

bool Recovery::held() {
    std::erase_if(held_, [](const std::string& path) {
        std::error_code ec;
        return !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    });
    return !held_.empty();
}

void Recovery::write() {
    waitingSince_.reset();
    const EditHistory& history = document_.History();
    const std::uint64_t revision = history.Revision();
    if (revision == recoveredRevision_ || held()) return;
    // Undone back to the saved level: recovery files of the undone edits
    // would bring them back at the next start.
    if (!history.Dirty()) {
        remove();
        return;
    }
    const auto [tilePath, entityPath] = Paths();
    std::vector<RecoveryWriter::Document> documents;
    auto tiles = document_.Tiles().Encode();
    if (!tiles) {
        report_.print(Sprintf("editor: autosave failed: %v\n", tiles.error()));
        return;
    }
    // The bigger file first: when the disk is full it is the one to fail,
    // and then neither recovery file changes.
    documents.push_back({tilePath, std::move(*tiles)});
    if (document_.HasEntityFile()) {
        auto entities = document_.Entities().Encode();
        if (!entities) {
            report_.print(Sprintf("editor: autosave failed: %v\n", entities.error()));
            return;
        }
        documents.push_back({entityPath, std::move(*entities)});
    }
    writer().Write(std::move(documents));
    recoveredRevision_ = revision;
}

// The recovery files go, after any write of them still under way.
void Recovery::remove() {
    recoveredRevision_ = document_.History().Revision();
    std::vector<std::string> stale;
    const auto [tiles, entities] = Paths();
    for (const std::string& path : {tiles, entities}) {
        if (!path.empty() && std::find(held_.begin(), held_.end(), path) == held_.end()) stale.push_back(path);
    }
    writer().Remove(std::move(stale));
}

void Recovery::Saved() {
    // The level files hold everything now.
    waitingSince_.reset();
    remove();
}

void Recovery::report() {
    if (!writer_) return;
    for (const auto& outcome : writer_->TakeOutcomes()) {
        if (!outcome.error) continue;
        if (outcome.kind == RecoveryWriter::Outcome::Kind::Written) {
            report_.print(Sprintf("editor: autosave failed: %v\n", *outcome.error));
            report_.show(Sprintf("Autosave failed: %v", *outcome.error), true);
            // The next edit tries again.
            recoveredRevision_ = 0;
        } else {
            report_.print(Sprintf("editor: %v\n", *outcome.error));
        }
    }
}

void Recovery::Poll(std::uint64_t now) {
    report();
    if (waitingSince_ && now - *waitingSince_ >= DelayNs) write();
}

void Recovery::WriteNow() { write(); }

void Recovery::Finish() {
    if (writer_) writer_->Flush();
    report();
}

}  // namespace cloudhop
