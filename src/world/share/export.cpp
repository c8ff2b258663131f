#include "world/share/export.hpp"

#include <filesystem>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/level/fingerprint.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;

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
    auto absolute = fs::absolute(levelFile, ec);
    const std::string path = ec ? levelFile : absolute.lexically_normal().string();
    return JoinPath({userFolder, "exported", LevelFingerprintOf(path, "", "") + ".json"});
}

Result<CheckedPackage> ExportLevel(const ExportRequest& request, const std::string& assetsFolder) {
    PackageSource source;
    for (auto [path, bytes] : {std::pair{&request.levelFile, &source.level},
                               std::pair{&request.entitiesFile, &source.entities},
                               std::pair{&request.settingsFile, &source.settings}}) {
        auto read = ReadWholeFile(*path);
        if (!read) return Fail(Errorf("%s: %w", *path, read.error()));
        *bytes = std::move(*read);
    }
    source.title = request.title;
    source.author = request.author;
    source.thumbnail = request.thumbnail;
    const std::string fingerprint = LevelFingerprintOf(source.level, source.entities, source.settings);
    if (auto run = LoadReplay(AuthorRunPath(request.userFolder, fingerprint)); run) source.authorRun = std::move(*run);
    const std::string metaFile =
        request.metaFile.empty() ? ExportedMetaPath(request.userFolder, request.levelFile) : request.metaFile;
    if (auto bytes = ReadWholeFile(metaFile); bytes) {
        if (auto meta = ParsePackageMeta(*bytes); meta) source.previous = std::move(*meta);
    }
    auto package = MakePackage(source, request.out, assetsFolder);
    if (!package) return Fail(package.error());
    auto archive = EncodePackage(package->files);
    if (!archive) return Fail(archive.error());
    if (auto written = WriteMaking(request.out, *archive); !written) return Fail(written.error());
    // The id stays with the level for its next export. A failure here only
    // costs the next export a new id.
    (void)WriteMaking(metaFile, package->files.meta);
    return package;
}

}  // namespace cloudhop
