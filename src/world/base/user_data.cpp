#include "world/base/user_data.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "world/base/assets.hpp"

namespace cloudhop {
namespace {

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::status(path, ec));
}

// The base of the user's data, by the XDG base directory rules: an
// absolute $XDG_DATA_HOME, else $HOME/.local/share.
Result<std::string> DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && IsAbsolute(xdg)) return std::string(xdg);
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return Fail(Error("user data folder: neither XDG_DATA_HOME nor HOME is set"));
    }
    return JoinPath({home, ".local", "share"});
}

// A file of a level folder (levels/<folder>/level.json) saved by the user
// needs its folder in the user's data folder too.
Result<DataTarget> UserTarget(const std::string& folder, const std::string& name) {
    const std::string path = JoinPath({folder, name});
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) return Fail(Errorf("user data folder: make %s: %s", DirName(path), ec.message()));
    return DataTarget{path, true};
}

}  // namespace

Result<std::string> UserDataFolder() {
    auto home = DataHome();
    if (!home) return Fail(home.error());
    const std::string folder = JoinPath({*home, "cloudhop", "cloudhop"});
    // Every folder missing on the way is made for the user alone.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return Fail(Errorf("user data folder: make %s: %s", part, std::strerror(errno)));
        }
        if (slash == std::string::npos) break;
    }
    return folder;
}

DataPlaces CurrentDataPlaces() {
    const ResourceBase base = CurrentResourceBase();
    DataPlaces places;
    places.base = base.dir;
    // Installed data is shared by every user and updated by the package, so
    // it is never written, whoever runs the game.
    if (base.kind == ResourceBase::Kind::Installed) {
        places.baseWritable = false;
    } else {
        places.baseWritable = ::access(base.dir.empty() ? "." : base.dir.c_str(), W_OK) == 0;
    }
    if (!places.baseWritable) {
        if (auto folder = UserDataFolder()) places.userFolder = *folder;
    }
    return places;
}

std::string DataPlaces::ReadPath(const std::string& name) const {
    if (IsAbsolute(name)) return name;
    if (!baseWritable && !userFolder.empty()) {
        const std::string own = JoinPath({userFolder, name});
        if (Exists(own)) return own;
    }
    return JoinPath({base, name});
}

Result<DataTarget> DataPlaces::WriteTarget(const std::string& name) const {
    if (IsAbsolute(name) || baseWritable) return DataTarget{ReadPath(name), false};
    if (userFolder.empty()) {
        auto folder = UserDataFolder();
        if (!folder) return Fail(folder.error());
        return UserTarget(*folder, name);
    }
    return UserTarget(userFolder, name);
}

std::string ResolveDataReadPath(const std::string& name) {
    return CurrentDataPlaces().ReadPath(name);
}

Result<DataTarget> ResolveDataWriteTarget(const std::string& name) {
    return CurrentDataPlaces().WriteTarget(name);
}

}  // namespace cloudhop
