#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cloudhop {

// Lexical path handling: join drops empty elements and cleans the result
// ("" for nothing); CleanPath writes an empty result as ".".
std::string JoinPath(const std::vector<std::string>& elements);
std::string CleanPath(const std::string& path);
std::string DirName(const std::string& path);

// The running executable's absolute path, if the system tells it.
std::optional<std::string> ExecutablePath();

// Everything is found under one base: a `Resources` entry beside the
// executable's directory when it exists; for an installed copy
// (PREFIX/bin/cloudhop) PREFIX/share/cloudhop; else the working directory.
std::string ResourcePath(const std::vector<std::string>& elements);
std::string AssetPath(const std::vector<std::string>& elements);
std::string resolveResourcePath(const std::string& path);
std::string resolveAssetPath(const std::string& path);

// Which base the rule found, and its directory ("" for the working directory).
struct ResourceBase {
    enum class Kind { Beside, Installed, WorkingDirectory };
    Kind kind = Kind::WorkingDirectory;
    std::string dir;
};
ResourceBase ResourceBaseFor(const std::optional<std::string>& executable);
ResourceBase CurrentResourceBase();

// The same rules for a given executable path, so tests can lay out bundles.
std::string ResourcePathFor(const std::optional<std::string>& executable,
                            const std::vector<std::string>& elements);
std::string resolveResourcePathFor(const std::optional<std::string>& executable,
                                   const std::string& path);
std::string resolveAssetPathFor(const std::optional<std::string>& executable,
                                const std::string& path);

}  // namespace cloudhop
