#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "world/base/error.hpp"

namespace cloudhop {

// A level package, NAME.cloudhop: a zip archive of one level's three files,
// its meta.json and thumbnail.png, and optionally author.replay (the
// designer's own winning run). Nothing else may be in it.
inline constexpr const char* PackageExtension = ".cloudhop";

// meta.json:
//
//   {"format": 1, "id": "<32 hex digits>", "version": 3, "title": "...",
//    "author": "...", "game_version": "...", "author_steps": 2023}
//
// The id is made at a level's first export and kept by every later export
// of it, whose version counts up; "author_steps" is there only with an
// author.replay.
struct PackageMeta {
    static constexpr int Format = 1;
    int format = Format;
    std::string id;
    std::int64_t version = 1;
    std::string title;
    std::string author;
    std::string gameVersion;
    std::optional<std::int64_t> authorSteps;

    bool operator==(const PackageMeta&) const = default;
};

// Keys match exactly or regardless of letter case, unknown keys are
// ignored; a format other than 1 is refused rather than misread.
Result<PackageMeta> ParsePackageMeta(std::string_view json);
std::string EncodePackageMeta(const PackageMeta& meta);
// Whether an id is one this game makes: 32 lower-case hex digits.
bool IsPackageId(std::string_view id);

// The bytes of each file of a package, as written and as read back.
struct PackageFiles {
    std::string meta;
    std::string level;
    std::string entities;
    std::string settings;
    std::string thumbnail;
    std::optional<std::string> authorReplay;

    bool operator==(const PackageFiles&) const = default;
};

// How much a package may hold. A level many times the shipped ones'
// size fits well inside; a zip bomb stops here.
struct PackageLimits {
    std::uint64_t archiveBytes = 32u << 20;  // the .cloudhop file itself
    std::uint64_t entryBytes = 16u << 20;    // any one file, unpacked
    std::uint64_t totalBytes = 32u << 20;    // all files, unpacked
};

// The zip archive of the files (deflated, entries in a fixed order with a
// fixed time, so the same files give the same bytes).
Result<std::string> EncodePackage(const PackageFiles& files);

// Unpacks an archive held in memory. Refused, with `name` and the inner
// file in the message: anything but a readable zip; entry names with "..",
// absolute paths, symbolic links, folders, duplicates or files a package
// does not hold; encrypted entries and methods other than stored and
// deflated; a missing file; an entry or a total over the limits, by its
// header and again while inflating (the reading stops at the bound, so a
// lying header costs no more memory than the bound); a wrong CRC. Only
// the bytes are read here: CheckPackage reads what they say.
Result<PackageFiles> DecodePackage(std::string_view archive, const std::string& name,
                                   const PackageLimits& limits = {});
// The same from a file, whose size is checked before it is read.
Result<PackageFiles> ReadPackage(const std::string& path, const PackageLimits& limits = {});

}  // namespace cloudhop
