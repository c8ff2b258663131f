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
#include "world/level/own_levels.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;

// The author's run, when it reads and wins the packaged level; else why not.
std::string CheckAuthorRun(const PackageFiles& files, const LoadedLevel& level, const std::string& name,
                           std::int64_t& steps) {
    if (!files.authorReplay) return NotValidatedByAuthor;
    auto run = ParseReplay(*files.authorReplay, name + ": author.replay");
    if (!run) return Sprintf("%s (%s)", NotValidatedByAuthor, run.error().Message());
    auto world = level.NewWorld();
    if (!world) return Sprintf("%s (%s)", NotValidatedByAuthor, world.error().Message());
    const ReplayOutcome outcome = RunReplay(std::move(*world), *run);
    if (outcome.wonAtStep == 0) return Sprintf("%s (the author's run does not win this level)", NotValidatedByAuthor);
    steps = static_cast<std::int64_t>(run->Inputs.size());
    return {};
}

}  // namespace

Result<CheckedPackage> CheckPackage(PackageFiles files, const std::string& name, const std::string& assetsFolder) {
    CheckedPackage checked;
    auto meta = ParsePackageMeta(files.meta);
    if (!meta) return Fail(Errorf("%s: meta.json: %w", name, meta.error()));
    checked.meta = std::move(*meta);
    auto level = LoadLevelFromBytes(files.level, files.entities, files.settings, name, assetsFolder);
    if (!level) return Fail(level.error());
    auto thumbnail = DecodePNGBytes(files.thumbnail, "thumbnail.png");
    if (!thumbnail) return Fail(Errorf("%s: thumbnail.png: %w", name, thumbnail.error()));
    if (thumbnail->Width != ThumbnailWidth || thumbnail->Height != ThumbnailHeight) {
        return Fail(Errorf("%s: thumbnail.png: %dx%d pixels, not %dx%d", name, thumbnail->Width, thumbnail->Height,
                           ThumbnailWidth, ThumbnailHeight));
    }
    std::int64_t steps = 0;
    checked.notValidated = CheckAuthorRun(files, *level, name, steps);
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

std::string NewPackageId() {
    std::random_device random;
    std::string id;
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", random());
    return id;
}

Result<CheckedPackage> MakePackage(const PackageSource& source, const std::string& name,
                                   const std::string& assetsFolder) {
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
    return CheckPackage(std::move(files), name, assetsFolder);
}

std::optional<std::string> FindPackageFolder(const std::string& userFolder, const std::string& id) {
    std::error_code ec;
    for (fs::directory_iterator it(JoinPath({userFolder, "levels"}), ec), end; !ec && it != end; it.increment(ec)) {
        auto bytes = ReadWholeFile(JoinPath({it->path().string(), "meta.json"}));
        if (!bytes) continue;
        auto meta = ParsePackageMeta(*bytes);
        if (meta && meta->id == id) return it->path().filename().string();
    }
    return std::nullopt;
}

Result<Installed> InstallPackage(const CheckedPackage& package, const std::string& userFolder, bool replace) {
    OwnLevels own(userFolder);
    Installed installed;
    const auto existing = FindPackageFolder(userFolder, package.meta.id);
    if (existing && !replace) {
        return Fail(Errorf("%q is installed already as levels/%s", package.meta.title, *existing));
    }
    installed.replaced = existing.has_value();
    installed.folder = existing ? *existing : own.FreeFolder(package.meta.title, package.meta.id.substr(0, 8));

    std::error_code ec;
    fs::create_directories(own.LevelsFolder(), ec);
    if (ec) return Fail(Errorf("%s: %s", own.LevelsFolder(), ec.message()));
    std::string staging = JoinPath({userFolder, ".import-XXXXXX"});
    if (::mkdtemp(staging.data()) == nullptr) return Fail(Errorf("%s: %s", staging, std::strerror(errno)));
    const auto cleanUp = [&] {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
    };
    const PackageFiles& files = package.files;
    const std::pair<const char*, const std::string*> written[] = {
        {"level.json", &files.level},         {"entities.json", &files.entities}, {"settings.json", &files.settings},
        {"meta.json", &files.meta},           {"thumbnail.png", &files.thumbnail},
        {"author.replay", files.authorReplay ? &*files.authorReplay : nullptr}};
    for (const auto& [file, bytes] : written) {
        if (bytes == nullptr) continue;
        if (auto ok = WriteFileSafely(JoinPath({staging, file}), *bytes); !ok) {
            cleanUp();
            return Fail(ok.error());
        }
    }
    ::chmod(staging.c_str(), 0755);
    const std::string target = own.FolderPath(installed.folder);
    std::string trashed;
    if (existing) {
        auto moved = own.MoveToTrash(installed.folder);
        if (!moved) {
            cleanUp();
            return Fail(moved.error());
        }
        trashed = *moved;
    }
    fs::rename(staging, target, ec);
    if (ec) {
        cleanUp();
        if (!trashed.empty()) {
            std::error_code ignored;
            fs::rename(trashed, target, ignored);
        }
        return Fail(Errorf("%s: %s", target, ec.message()));
    }
    // A broken index stays the user's to mend; the level then lists by its
    // folder name.
    (void)own.Add(installed.folder, package.meta.title);
    return installed;
}

}  // namespace cloudhop
