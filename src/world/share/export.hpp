#pragma once

#include <optional>
#include <string>

#include "world/base/error.hpp"
#include "world/search/replay.hpp"
#include "world/share/level_package.hpp"

namespace cloudhop {

// What the game keeps in the user's data folder for sharing levels:
//
//   author-runs/<fingerprint>.replay   the designer's own winning run of a
//                                      level, by its files' fingerprint, so
//                                      that any edit leaves it behind
//   exported/<hash>.json               the meta of a level's last export
//                                      (its id and version), by its level
//                                      file's absolute path; the player's
//                                      own levels keep it as meta.json in
//                                      their folder instead
std::string AuthorRunPath(const std::string& userFolder, const std::string& fingerprint);
Result<> KeepAuthorRun(const std::string& userFolder, const std::string& fingerprint, const Replay& run);

struct ExportRequest {
    std::string levelFile;  // paths to read
    std::string entitiesFile;
    std::string settingsFile;
    std::string title;
    std::string author;
    std::string thumbnail;  // PNG, 320x180
    std::string userFolder;
    // Where the meta of the last export is kept ("" for the exported/ rule).
    std::string metaFile;
    std::string out;  // the .cloudhop file to write
};

// Packs the level (with the author's run kept for its files, when it still
// wins), writes the package in one step and keeps its meta for the next
// export. The result says whether the package is validated.
Result<CheckedPackage> ExportLevel(const ExportRequest& request, const std::string& assetsFolder = "assets");

// The meta file of a level exported from `levelFile` by the exported/ rule.
std::string ExportedMetaPath(const std::string& userFolder, const std::string& levelFile);

}  // namespace cloudhop
