#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "world/base/commons.hpp"
#include "world/base/error.hpp"
#include "world/search/replay.hpp"
#include "world/share/package.hpp"

namespace cloudhop {

inline constexpr int ThumbnailWidth = 320;
inline constexpr int ThumbnailHeight = 180;
inline constexpr const char* NotValidatedByAuthor = "not validated by its author";

// The longest author run that is ever replayed: 30 minutes of play.
inline constexpr std::int64_t MostAuthorRunSteps = std::int64_t{30} * 60 * StepsPerSecond;

// Every placed foe is stepped with the player: a run's steps times the
// placements plus one are at most this, which is 30 minutes of play among
// 5 foes, 8 among 25, and under a second of checking whatever the level.
inline constexpr std::int64_t MostAuthorRunWork = 750'000;

// How many steps a winning run of the level can need: a minute of play,
// and a second for each column its tiles span and ten for each row (the
// shipped levels' routes take under a third of it), never more than
// MostAuthorRunSteps nor MostAuthorRunWork over the placements plus one.
// A longer run is not replayed.
std::int64_t AuthorRunBound(const TileMap& tiles, size_t placements);

// A package whose every file the game's own readers have read: the meta,
// the level, its placements and settings, the thumbnail (320x180), and the
// author's run replayed on the packaged level.
struct CheckedPackage {
    // author.replay only when it wins; the meta's author_steps likewise.
    PackageFiles files;
    PackageMeta meta;
    // Empty when the author's run wins the level; else why the package is
    // not validated: NotValidatedByAuthor alone when it has no run, or
    // "NotValidatedByAuthor: why" when its run was not replayed to a win.
    std::string notValidated;

    bool validated() const { return notValidated.empty(); }
    // The package came with a run that did not validate (or whose check
    // was stopped): the player decides whether it goes in all the same.
    bool runRefused() const { return !validated() && notValidated != NotValidatedByAuthor; }
};

struct PackageCheckOptions {
    std::string assetsFolder = "assets";
    // A lower bound on the run than the level's own (the fuzzer's).
    std::int64_t mostAuthorSteps = MostAuthorRunSteps;
    // Asked to stop, the check ends at once, its run not validated.
    std::stop_token stop = {};
    // Sheets kept from one check to the next (one thread's only).
    SheetCache* sheets = nullptr;
};

// A broken inner file is refused with the package's name and the file's,
// and so is a level that cannot be started (an enemy without a picture):
// the level page would refuse it too. The thumbnail's size is checked
// from its header before any pixel is decoded. An author run that does not
// read, is longer than AuthorRunBound or does not win only drops the run.
Result<CheckedPackage> CheckPackage(PackageFiles files, const std::string& name,
                                    const PackageCheckOptions& options = {});

// A package file read and checked on a thread of its own, so that the
// window keeps drawing and can stop it.
class BackgroundPackageCheck {
public:
    BackgroundPackageCheck(std::string path, PackageCheckOptions options = {});
    // Stops the check and waits for it.
    ~BackgroundPackageCheck() = default;
    BackgroundPackageCheck(const BackgroundPackageCheck&) = delete;
    BackgroundPackageCheck& operator=(const BackgroundPackageCheck&) = delete;

    const std::string& path() const { return path_; }
    // Ends the author's run at once: the result comes soon after, the run
    // not validated ("the check was stopped").
    void Stop() { thread_.request_stop(); }
    bool stopped() const { return thread_.get_stop_token().stop_requested(); }
    // The result once the check is done, taken once.
    std::optional<Result<CheckedPackage>> Take();

private:
    std::string path_;
    std::mutex lock_;
    std::optional<Result<CheckedPackage>> result_;
    std::jthread thread_;  // last: it ends before what it writes into
};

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
                                   const PackageCheckOptions& options = {});

// A fresh package id: 32 hex digits from the system's random source.
std::string NewPackageId();

// The player's level folder that holds the package of this id (its
// meta.json says so); none when there is none.
// Each meta.json is read only up to MostMetaBytes.
inline constexpr std::uint64_t MostMetaBytes = 64 * 1024;
std::optional<std::string> FindPackageFolder(const std::string& userFolder, const std::string& id);
// Tidies what imports and duplicates killed halfway left, under the lock:
// for the game's start.
void ClearDeadStaging(const std::string& userFolder);

struct Installed {
    std::string folder;  // under levels/ in the user's data folder
    bool replaced = false;
};

// Adds a checked package to the player's levels: a new folder under
// levels/ in the user's data folder (named from the title and the id), or,
// with `replace`, the folder of the same id, whose old files go to trash/.
// The files are written into a staging folder beside levels/ and renamed
// into place; a replaced folder is swapped with it in one step, so the
// level is listed and whole at every instant, and the old files leave for
// trash/ after. The index is written last, all under the data folder's
// lock. A failure leaves nothing behind; a kill leaves a staging folder
// that the next import or start tidies (OwnLevels::ClearDeadStagingLocked).
// Without `replace`, a package already installed is refused.
Result<Installed> InstallPackage(const CheckedPackage& package, const std::string& userFolder, bool replace);

}  // namespace cloudhop
