/*
 * Chooses where data files are read and written. If the resource base directory is writable,
 * everything goes there. Otherwise the per-user folder from SDL is used. Reads prefer a copy in
 * that folder and fall back to the base. Writes go to the user folder, marked by the target's
 * second field. Absolute names are used as given. The resolve functions recompute the places on
 * every call.
 */
#include "engine/user_data.hpp"

#include <SDL3/SDL.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "engine/assets.hpp"

namespace cloudhop {
namespace {

// Only a leading '/' makes a name absolute.
bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool Exists(const std::string& path) {
    std::error_code ec;
    // Errors are reported through ec rather than thrown, and then read as "does not exist".
    return std::filesystem::exists(std::filesystem::status(path, ec));
}

}  // namespace

Result<std::string> UserDataFolder() {
    // The returned string must be released with SDL_free, so it is copied through CleanPath first.
    char* path = SDL_GetPrefPath("cloudhop", "cloudhop");
    if (path == nullptr) return Fail(Errorf("user data folder: %s", SDL_GetError()));
    std::string folder = CleanPath(path);
    SDL_free(path);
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
        // An empty base means the current directory.
        places.baseWritable = ::access(base.dir.empty() ? "." : base.dir.c_str(), W_OK) == 0;
    }
    if (!places.baseWritable) {
        // A failed lookup leaves userFolder empty; DataWriteTarget asks again when it is needed.
        if (auto folder = UserDataFolder()) places.userFolder = *folder;
    }
    return places;
}

std::string DataReadPath(const DataPlaces& places, const std::string& name) {
    if (IsAbsolute(name)) return name;
    // A user copy is only looked for when the base cannot be written.
    if (!places.baseWritable && !places.userFolder.empty()) {
        const std::string own = JoinPath({places.userFolder, name});
        if (Exists(own)) return own;
    }
    return JoinPath({places.base, name});
}

Result<DataTarget> DataWriteTarget(const DataPlaces& places, const std::string& name) {
    // False marks a target outside the user folder.
    if (IsAbsolute(name) || places.baseWritable) return DataTarget{DataReadPath(places, name), false};
    if (places.userFolder.empty()) {
        auto folder = UserDataFolder();
        // A lookup that fails here fails the write.
        if (!folder) return Fail(folder.error());
        return DataTarget{JoinPath({*folder, name}), true};
    }
    return DataTarget{JoinPath({places.userFolder, name}), true};
}

std::string resolveDataReadPath(const std::string& name) {
    return DataReadPath(CurrentDataPlaces(), name);
}

Result<DataTarget> resolveDataWriteTarget(const std::string& name) {
    return DataWriteTarget(CurrentDataPlaces(), name);
}

}  // namespace cloudhop
