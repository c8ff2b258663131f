#pragma once

#include <optional>
#include <string>

#include "world/base/error.hpp"
#include "world/search/replay.hpp"
#include "world/share/package.hpp"

namespace cloudhop {

inline constexpr int ThumbnailWidth = 320;
inline constexpr int ThumbnailHeight = 180;
inline constexpr const char* NotValidatedByAuthor = "not validated by its author";

// A package whose every file the game's own readers have read: the meta,
// the level, its placements and settings, the thumbnail (320x180), and the
// author's run replayed on the packaged level.
struct CheckedPackage {
    // author.replay only when it wins; the meta's author_steps likewise.
    PackageFiles files;
    PackageMeta meta;
    // Empty when the author's run wins the level; else why the package is
    // not validated: NotValidatedByAuthor, or what is wrong with the run.
    std::string notValidated;

    bool validated() const { return notValidated.empty(); }
};

// A broken inner file is refused with the package's name and the file's;
// an author run that does not read or does not win only drops the run.
Result<CheckedPackage> CheckPackage(PackageFiles files, const std::string& name,
                                    const std::string& assetsFolder = "assets");

// What an export packs.
struct PackageSource {
    std::string level;
    std::string entities;
    std::string settings;
    std::string thumbnail;  // PNG, 320x180
    std::optional<Replay> authorRun;
    std::string title;
    std::string author;
    // The meta of this level's last export: its id is kept, its version
    // raised. None at a first export, which makes a new random id.
    std::optional<PackageMeta> previous;
};

// Builds the package and checks it as an import would, so that nothing is
// exported that the game would refuse. `name` goes into errors.
Result<CheckedPackage> MakePackage(const PackageSource& source, const std::string& name,
                                   const std::string& assetsFolder = "assets");

// A fresh package id: 32 hex digits from the system's random source.
std::string NewPackageId();

// The player's level folder that holds the package of this id (its
// meta.json says so); none when there is none.
std::optional<std::string> FindPackageFolder(const std::string& userFolder, const std::string& id);

struct Installed {
    std::string folder;  // under levels/ in the user's data folder
    bool replaced = false;
};

// Adds a checked package to the player's levels: a new folder under
// levels/ in the user's data folder (named from the title and the id), or,
// with `replace`, the folder of the same id, whose old files go to trash/.
// The files are written into a folder beside levels/ and renamed into
// place, and the index is written last: a failure leaves nothing behind.
// Without `replace`, a package already installed is refused.
Result<Installed> InstallPackage(const CheckedPackage& package, const std::string& userFolder, bool replace);

}  // namespace cloudhop
