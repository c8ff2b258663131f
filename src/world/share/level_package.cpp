#include "world/share/level_package.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "world/art/spritesheet.hpp"
#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/level/missing_art.hpp"
#include "world/level/own_levels.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;

// Why the thumbnail cannot be one, from its header alone.
Result<> CheckThumbnailHeader(const PngHeader& header) {
    if (header.Width == ThumbnailWidth && header.Height == ThumbnailHeight) return {};
    return Fail(Errorf("%dx%d pixels at %d bits, not %dx%d", header.Width, header.Height, header.BitDepth,
                       ThumbnailWidth, ThumbnailHeight));
}

// The level's world at its start, or why it cannot be started as the
// level page would say it.
Result<World> StartLevel(const LoadedLevel& level, const std::string& name) {
    if (auto missing = MissingEnemyPicture(level.entities->Entities, *level.enemySheet, name + ": entities.json");
        !missing.empty()) {
        return Fail(Error(missing));
    }
    auto world = level.NewWorld();
    if (!world) return Fail(Errorf("%s: %w", name, world.error()));
    return world;
}

std::string NotValidated(const std::string& why) { return Sprintf("%s: %s", NotValidatedByAuthor, why); }

// The author's run, when it reads and wins the packaged level within its
// bound; else why not.
std::string CheckAuthorRun(const PackageFiles& files, const LoadedLevel& level, World world, const std::string& name,
                           const PackageCheckOptions& options, std::int64_t& steps) {
    if (!files.authorReplay) return NotValidatedByAuthor;
    auto run = ParseReplay(*files.authorReplay, name + ": author.replay");
    if (!run) return NotValidated(run.error().Message());
    const auto length = static_cast<std::int64_t>(run->Inputs.size());
    const std::int64_t bound =
        std::min(AuthorRunBound(*level.tiles, level.entities->Entities.size()), options.mostAuthorSteps);
    if (length > bound) {
        return NotValidated(Sprintf("the run is %d steps, more than the %d this level can need", length, bound));
    }
    // Asked about a few times a second of play, which is well under a
    // millisecond of checking.
    constexpr std::int64_t StopEvery = 256;
    for (std::int64_t step = 0; step < length; ++step) {
        if (step % StopEvery == 0 && options.stop.stop_requested()) return NotValidated("the check was stopped");
        world.Step(run->Inputs[static_cast<size_t>(step)]);
        // After the victory the run is over: the game goes back to the menu.
        if (world.VictoryComplete()) break;
    }
    if (world.WonAtStep() == 0) {
        return NotValidated(Sprintf("the run ends without reaching the exit at step %d", length));
    }
    if (auto meta = ParsePackageMeta(files.meta); meta && meta->authorSteps && *meta->authorSteps != length) {
        return NotValidated(Sprintf("meta.json says the run is %d steps, it is %d", *meta->authorSteps, length));
    }
    steps = length;
    return {};
}

}  // namespace

std::int64_t AuthorRunBound(const TileMap& tiles, size_t placements) {
    const auto byWork = static_cast<std::int64_t>(static_cast<std::uint64_t>(MostAuthorRunWork) / (placements + 1));
    if (tiles.Tiles.empty()) return std::min<std::int64_t>(60 * StepsPerSecond, byWork);
    std::int64_t left = tiles.Tiles[0].GridX;
    std::int64_t right = left;
    std::int64_t top = tiles.Tiles[0].GridY;
    std::int64_t bottom = top;
    for (const PlacedTile& tile : tiles.Tiles) {
        left = std::min(left, tile.GridX);
        right = std::max(right, tile.GridX);
        top = std::min(top, tile.GridY);
        bottom = std::max(bottom, tile.GridY);
    }
    // As doubles: hostile grid numbers span up to the int64 limits.
    const double seconds = 60.0 + (static_cast<double>(right) - static_cast<double>(left) + 1.0) +
                           10.0 * (static_cast<double>(bottom) - static_cast<double>(top) + 1.0);
    const double steps = seconds * StepsPerSecond;
    const std::int64_t bySize =
        steps >= static_cast<double>(MostAuthorRunSteps) ? MostAuthorRunSteps : static_cast<std::int64_t>(steps);
    return std::min(bySize, byWork);
}

Result<CheckedPackage> CheckPackage(PackageFiles files, const std::string& name, const PackageCheckOptions& options) {
    CheckedPackage checked;
    auto meta = ParsePackageMeta(files.meta);
    if (!meta) return Fail(Errorf("%s: meta.json: %w", name, meta.error()));
    checked.meta = std::move(*meta);
    // The cheapest refusal first: a picture of the wrong size costs only
    // its header.
    auto thumbnail = DecodePNGBytes(files.thumbnail, "thumbnail.png", CheckThumbnailHeader);
    if (!thumbnail) return Fail(Errorf("%s: thumbnail.png: %w", name, thumbnail.error()));
    auto level =
        LoadLevelFromBytes(files.level, files.entities, files.settings, name, options.assetsFolder, options.sheets);
    if (!level) return Fail(level.error());
    auto world = StartLevel(*level, name);
    if (!world) return Fail(world.error());
    std::int64_t steps = 0;
    checked.notValidated = CheckAuthorRun(files, *level, std::move(*world), name, options, steps);
    if (checked.validated()) {
        checked.meta.authorSteps = steps;
    } else {
        checked.meta.authorSteps.reset();
        files.authorReplay.reset();
    }
    // The meta goes on as read, with the steps as the run has them.
    files.meta = EncodePackageMeta(checked.meta);
    checked.files = std::move(files);
    return checked;
}

BackgroundPackageCheck::BackgroundPackageCheck(std::string path, PackageCheckOptions options)
    : path_(std::move(path)), thread_([this, options = std::move(options)](std::stop_token stop) mutable {
          options.stop = stop;
          auto files = ReadPackage(path_);
          Result<CheckedPackage> checked =
              files ? CheckPackage(std::move(*files), path_, options) : Result<CheckedPackage>(Fail(files.error()));
          const std::scoped_lock held(lock_);
          result_ = std::move(checked);
      }) {}

std::optional<Result<CheckedPackage>> BackgroundPackageCheck::Take() {
    const std::scoped_lock held(lock_);
    return std::exchange(result_, std::nullopt);
}

std::string NewPackageId() {
    std::random_device random;
    std::string id;
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", random());
    return id;
}

Result<CheckedPackage> MakePackage(const PackageSource& source, const std::string& name,
                                   const PackageCheckOptions& options) {
    PackageMeta meta;
    if (source.previous) {
        meta.id = source.previous->id;
        meta.version = source.previous->version + 1;
    } else {
        meta.id = NewPackageId();
    }
    meta.title = source.title;
    meta.author = source.author;
    meta.gameVersion = CLOUDHOP_VERSION;
    PackageFiles files;
    files.meta = EncodePackageMeta(meta);
    files.level = source.level;
    files.entities = source.entities;
    files.settings = source.settings;
    files.thumbnail = source.thumbnail;
    if (source.authorRun) files.authorReplay = EncodeReplay(*source.authorRun);
    return CheckPackage(std::move(files), name, options);
}

std::optional<std::string> FindPackageFolder(const std::string& userFolder, const std::string& id) {
    std::error_code ec;
    for (fs::directory_iterator it(JoinPath({userFolder, "levels"}), ec), end; !ec && it != end; it.increment(ec)) {
        auto bytes = ReadWholeFile(JoinPath({it->path().string(), "meta.json"}), MostMetaBytes);
        if (!bytes) continue;
        auto meta = ParsePackageMeta(*bytes);
        if (meta && meta->id == id) return it->path().filename().string();
    }
    return std::nullopt;
}

void ClearDeadStaging(const std::string& userFolder) {
    std::error_code ec;
    if (!fs::is_directory(userFolder, ec)) return;
    const FolderLock lock(userFolder);
    OwnLevels(userFolder).ClearDeadStagingLocked();
}

namespace {

// The player knows the level's folder, not the staging folder its files
// were written into first.
Error AsTarget(const Error& error, const std::string& staging, const std::string& target) {
    std::string message = error.Message();
    for (size_t at = message.find(staging); at != std::string::npos; at = message.find(staging, at + target.size())) {
        message.replace(at, staging.size(), target);
    }
    return Error(message, std::make_shared<const Error>(error));
}

// The package's files into a fresh staging folder.
Result<std::string> Stage(const PackageFiles& files, const std::string& userFolder, const std::string& target) {
    auto staging = MakeStagingFolder(userFolder, "import");
    if (!staging) return Fail(Errorf("%s: %w", target, staging.error()));
    const std::pair<const char*, const std::string*> written[] = {
        {"level.json", &files.level},        {"entities.json", &files.entities},
        {"settings.json", &files.settings},  {"meta.json", &files.meta},
        {"thumbnail.png", &files.thumbnail}, {"author.replay", files.authorReplay ? &*files.authorReplay : nullptr}};
    for (const auto& [file, bytes] : written) {
        if (bytes == nullptr) continue;
        if (auto ok = WriteFileSafely(JoinPath({*staging, file}), *bytes); !ok) {
            std::error_code ignored;
            fs::remove_all(*staging, ignored);
            return Fail(AsTarget(ok.error(), *staging, target));
        }
    }
    ::chmod(staging->c_str(), 0755);
    return staging;
}

}  // namespace

Result<Installed> InstallPackage(const CheckedPackage& package, const std::string& userFolder, bool replace) {
    OwnLevels own(userFolder);
    std::error_code ec;
    fs::create_directories(own.LevelsFolder(), ec);
    if (ec) return Fail(Errorf("%s: %s", own.LevelsFolder(), ec.message()));
    // One writer at a time: two imports at once would pick one folder
    // name, or each write an index without the other's level.
    const FolderLock lock(userFolder);
    own.ClearDeadStagingLocked();
    Installed installed;
    const auto existing = FindPackageFolder(userFolder, package.meta.id);
    if (existing && !replace) {
        return Fail(Errorf("%q is installed already as levels/%s", package.meta.title, *existing));
    }
    installed.replaced = existing.has_value();
    installed.folder = existing ? *existing : own.FreeFolder(package.meta.title, package.meta.id.substr(0, 8));
    const std::string target = own.FolderPath(installed.folder);
    auto staging = Stage(package.files, userFolder, target);
    if (!staging) return Fail(staging.error());
    const auto cleanUp = [&] {
        std::error_code ignored;
        fs::remove_all(*staging, ignored);
    };
    if (!existing) {
        if (auto moved = RenameNoReplace(*staging, target); !moved) {
            cleanUp();
            return Fail(moved.error());
        }
    } else if (auto swapped = ExchangeFolders(*staging, target); swapped) {
        // The new level is in place; the staging folder holds the old one.
        fs::create_directories(JoinPath({userFolder, "trash"}), ec);
        if (auto moved = RenameNoReplace(*staging, own.FreeTrashPath(installed.folder)); !moved) {
            // The old files wait in the staging folder for the next tidy,
            // which takes them to trash/.
            return installed;
        }
    } else if (swapped.error().Is(ErrorKind::NotFound)) {
        // A file system that cannot swap: the old files leave first, and
        // come back when the new ones cannot go in.
        fs::create_directories(JoinPath({userFolder, "trash"}), ec);
        const std::string trashed = own.FreeTrashPath(installed.folder);
        if (auto moved = RenameNoReplace(target, trashed); !moved) {
            cleanUp();
            return Fail(moved.error());
        }
        if (auto moved = RenameNoReplace(*staging, target); !moved) {
            cleanUp();
            (void)RenameNoReplace(trashed, target);
            return Fail(moved.error());
        }
    } else {
        cleanUp();
        return Fail(swapped.error());
    }
    // A broken index stays the user's to mend; the level then lists by its
    // folder name.
    (void)own.AddLocked(installed.folder, package.meta.title);
    return installed;
}

}  // namespace cloudhop
