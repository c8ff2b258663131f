/*
 * Keeps the author's winning runs and the metas of past exports under the user's data folder, and
 * writes level packages. ExportLevel reads the three level files, picks up the author's run by the
 * files' fingerprint and the last export's meta, and has MakePackage build and check the package.
 * Under the folder lock it then rereads that meta, so an export made meanwhile by another copy
 * keeps its id and raises the version. A package an import would refuse by size is not written;
 * after writing, the meta is kept for the next export.
 */
#include "world/share/export.hpp"

#include <filesystem>
#include <optional>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/level/fingerprint.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;

// Parent folders are made first, and a failure there is reported with the folder's path.
Result<> WriteMaking(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(DirName(path), ec);
    if (ec) return Fail(Errorf("%s: %s", DirName(path), ec.message()));
    return WriteFileSafely(path, bytes);
}

}  // namespace

std::string AuthorRunPath(const std::string& userFolder, const std::string& fingerprint) {
    return JoinPath({userFolder, "author-runs", fingerprint + ".replay"});
}

Result<> KeepAuthorRun(const std::string& userFolder, const std::string& fingerprint, const Replay& run) {
    return WriteMaking(AuthorRunPath(userFolder, fingerprint), EncodeReplay(run));
}

std::string ExportedMetaPath(const std::string& userFolder, const std::string& levelFile) {
    std::error_code ec;
    // The normalised absolute path makes two spellings of one file share a meta; when it cannot be
    // had, the path is used as given.
    auto absolute = fs::absolute(levelFile, ec);
    const std::string path = ec ? levelFile : absolute.lexically_normal().string();
    return JoinPath({userFolder, "exported", LevelFingerprintOf(path, "", "") + ".json"});
}

namespace {

// The meta of the level's last export, when there is one that reads.
std::optional<PackageMeta> PreviousMeta(const std::string& metaFile) {
    // A missing, oversized or unreadable meta all count as no previous export.
    auto bytes = ReadWholeFile(metaFile, MostMetaBytes);
    if (!bytes) return std::nullopt;
    auto meta = ParsePackageMeta(*bytes);
    if (!meta) return std::nullopt;
    return std::move(*meta);
}

// Why an import would refuse the package by its size; empty when it fits.
std::string OverBounds(const PackageFiles& files, std::uint64_t archiveBytes, const PackageLimits& limits) {
    // Each file is checked alone first, then the sum, then the archive; the first bound passed is
    // the reason. An absent author.replay is skipped by its null pointer.
    std::uint64_t total = 0;
    for (const auto& [name, bytes] :
         {std::pair{"meta.json", &files.meta}, std::pair{"level.json", &files.level},
          std::pair{"entities.json", &files.entities}, std::pair{"settings.json", &files.settings},
          std::pair{"thumbnail.png", &files.thumbnail},
          std::pair{"author.replay", files.authorReplay ? &*files.authorReplay : nullptr}}) {
        if (bytes == nullptr) continue;
        if (bytes->size() > limits.entryBytes) {
            return Sprintf("%s would be %d bytes, more than the %d a package may hold in one file", name, bytes->size(),
                           limits.entryBytes);
        }
        total += bytes->size();
    }
    if (total > limits.totalBytes) {
        return Sprintf("its files would be %d bytes, more than the %d a package may hold in all", total,
                       limits.totalBytes);
    }
    if (archiveBytes > limits.archiveBytes) {
        return Sprintf("the package would be %d bytes, more than the %d an import reads", archiveBytes,
                       limits.archiveBytes);
    }
    return {};
}

}  // namespace

Result<CheckedPackage> ExportLevel(const ExportRequest& request, const std::string& assetsFolder) {
    const PackageLimits limits;
    PackageSource source;
    for (auto [path, bytes] : {std::pair{&request.levelFile, &source.level},
                               std::pair{&request.entitiesFile, &source.entities},
                               std::pair{&request.settingsFile, &source.settings}}) {
        // A file no import would take is not even read whole.
        auto read = ReadWholeFile(*path, limits.entryBytes);
        if (!read) return Fail(Error(FileMessage(*path, read.error()), std::make_shared<const Error>(read.error())));
        *bytes = std::move(*read);
    }
    source.title = request.title;
    source.author = request.author;
    source.thumbnail = request.thumbnail;
    // The fingerprint covers the bytes just read, so an edit to any of the three files finds no
    // kept run.
    const std::string fingerprint = LevelFingerprintOf(source.level, source.entities, source.settings);
    if (auto run = LoadReplay(AuthorRunPath(request.userFolder, fingerprint)); run) source.authorRun = std::move(*run);
    const std::string metaFile =
        request.metaFile.empty() ? ExportedMetaPath(request.userFolder, request.levelFile) : request.metaFile;
    source.previous = PreviousMeta(metaFile);
    PackageCheckOptions options;
    options.assetsFolder = assetsFolder;
    auto package = MakePackage(source, request.out, options);
    if (!package) return Fail(package.error());

    std::error_code ec;
    fs::create_directories(request.userFolder, ec);
    // The id and version are taken and kept under the data folder's lock:
    // another copy may have exported the level meanwhile.
    const FolderLock lock(request.userFolder);
    // When the meta changed since it was first read, its id is taken and its version raised: if
    // MakePackage made version 4 from 3 and another copy wrote 4 meanwhile, this package becomes
    // 5. The meta bytes are encoded again either way.
    if (auto now = PreviousMeta(metaFile); now != source.previous) {
        if (now) {
            package->meta.id = now->id;
            package->meta.version = now->version + 1;
        }
        package->files.meta = EncodePackageMeta(package->meta);
    }
    // The archive's size is only known once it is encoded, so the bounds are checked after.
    auto archive = EncodePackage(package->files);
    if (!archive) return Fail(archive.error());
    if (auto over = OverBounds(package->files, archive->size(), limits); !over.empty()) {
        return Fail(Errorf("%s: not written: %s, and an import would refuse it", request.out, over));
    }
    // The package is written before the meta, so a failed write leaves the last export's meta as
    // it was.
    if (auto written = WriteMaking(request.out, *archive); !written) return Fail(written.error());
    // The id stays with the level for its next export. A failure here only
    // costs the next export a new id.
    (void)WriteMaking(metaFile, package->files.meta);
    return package;
}

}  // namespace cloudhop
