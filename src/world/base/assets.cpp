/*
 * Turns path names into file system paths under one resource base, using lexical cleaning only,
 * apart from two checks for whether a candidate base exists. CleanRaw is the core: JoinPath,
 * CleanPath and DirName all pass their result through it. ResourceBaseFor picks the base from the
 * executable's path. The functions taking an executable path hold all the rules, and the public
 * functions without one pass them ExecutablePath().
 */
#include "world/base/assets.hpp"

#include <filesystem>
#include <system_error>

namespace cloudhop {
namespace {

// Splits at every slash and keeps the empty pieces: "/a//b/" gives "", "a", "", "b", "". An empty
// path gives one empty piece.
std::vector<std::string> SplitSlash(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Cleans lexically; returns "" for an empty relative result.
std::string CleanRaw(const std::string& path) {
    if (path.empty()) return "";
    const bool rooted = path.front() == '/';
    std::vector<std::string> kept;
    for (const std::string& part : SplitSlash(path)) {
        if (part.empty() || part == ".") continue;
        // A ".." removes the last kept name. When there is none, a relative path keeps the ".."
        // and a rooted one drops it, so "a/../../b" cleans to "../b" and "/../b" to "/b".
        if (part == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!rooted) {
                kept.push_back("..");
            }
            continue;
        }
        kept.push_back(part);
    }
    // A rooted path with no names left comes out as "/".
    std::string out = rooted ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += '/';
        out += kept[i];
    }
    return out;
}

std::vector<std::string> WithPrefix(const std::string& first, const std::vector<std::string>& rest) {
    std::vector<std::string> all{first};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

std::string JoinPath(const std::vector<std::string>& elements) {
    std::string joined;
    for (const std::string& e : elements) {
        if (e.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += e;
    }
    // A rooted first element keeps the result rooted: {"/x/bin/", "..", "Resources"} joins to
    // "/x/bin//../Resources" and cleans to "/x/Resources".
    return CleanRaw(joined);
}

std::string CleanPath(const std::string& path) {
    std::string cleaned = CleanRaw(path);
    return cleaned.empty() ? "." : cleaned;
}

std::string DirName(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // The slash is kept before cleaning, so "/a" gives "/" rather than an empty string, and "a/b"
    // gives "a".
    return CleanPath(path.substr(0, slash + 1));
}

std::optional<std::string> ExecutablePath() {
    std::error_code ec;
    // This reads the proc link that Linux provides. Where reading it fails, there is no executable
    // path and the working directory becomes the base.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe.string();
}

ResourceBase ResourceBaseFor(const std::optional<std::string>& executable) {
    if (!executable) return {};
    // Any kind of entry counts, a plain file included.
    auto present = [](const std::string& path) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        // Status follows symbolic links, so a dangling link counts as absent.
        return !ec && std::filesystem::exists(status);
    };
    // For /opt/x/bin/cloudhop this probes /opt/x/Resources, and then /opt/x/share/cloudhop.
    const std::string beside = JoinPath({DirName(*executable), "..", "Resources"});
    if (present(beside)) return {ResourceBase::Kind::Beside, beside};
    // Where `make install` puts the data of PREFIX/bin/cloudhop.
    const std::string installed = JoinPath({DirName(*executable), "..", "share", "cloudhop"});
    if (present(installed)) return {ResourceBase::Kind::Installed, installed};
    return {};
}

ResourceBase CurrentResourceBase() { return ResourceBaseFor(ExecutablePath()); }

std::string ResourcePathFor(const std::optional<std::string>& executable,
                            const std::vector<std::string>& elements) {
    const ResourceBase base = ResourceBaseFor(executable);
    // With the working directory as base the result stays relative, and no elements give "".
    if (base.kind == ResourceBase::Kind::WorkingDirectory) return JoinPath(elements);
    return JoinPath(WithPrefix(base.dir, elements));
}

std::string resolveResourcePathFor(const std::optional<std::string>& executable,
                                   const std::string& path) {
    // An absolute path is returned exactly as given, without cleaning.
    if (IsAbsolute(path)) return path;
    // The cleaned path is split again and joined after the base, so a leading ".." is folded
    // against the base's own names.
    return ResourcePathFor(executable, SplitSlash(CleanPath(path)));
}

std::string resolveAssetPathFor(const std::optional<std::string>& executable,
                                const std::string& path) {
    if (IsAbsolute(path)) return path;
    std::string cleaned = CleanPath(path);
    // A leading "assets/" is stripped so that "assets/x.png" and "x.png" name the same file.
    if (cleaned.starts_with("assets/")) cleaned.erase(0, 7);
    if (cleaned == "assets") return ResourcePathFor(executable, {"assets"});
    return ResourcePathFor(executable, WithPrefix("assets", SplitSlash(cleaned)));
}

std::string ResourcePath(const std::vector<std::string>& elements) {
    return ResourcePathFor(ExecutablePath(), elements);
}

std::string AssetPath(const std::vector<std::string>& elements) {
    // This adds the "assets" prefix without the stripping that resolveAssetPath does.
    return ResourcePath(WithPrefix("assets", elements));
}

std::string resolveResourcePath(const std::string& path) {
    return resolveResourcePathFor(ExecutablePath(), path);
}

std::string resolveAssetPath(const std::string& path) {
    return resolveAssetPathFor(ExecutablePath(), path);
}

}  // namespace cloudhop
