#pragma once

#include <string>

#include "world/base/error.hpp"

namespace cloudhop {

// The user's own data folder, $XDG_DATA_HOME/cloudhop/cloudhop (by default
// ~/.local/share/cloudhop/cloudhop): the folder SDL_GetPrefPath names for
// org and app "cloudhop", found here by the same XDG base directory rules
// so that the world library needs no SDL. Made when missing; an error when
// neither variable names a home.
Result<std::string> UserDataFolder();

// Where the data files (level.json, entities.json, settings.json) live. A
// game whose base folder it may write keeps everything there, as it always
// has; an installed copy, or one whose base is read-only, writes into the
// user's data folder and reads what it finds there before the shipped file.
struct DataTarget {
    std::string path;
    bool inUserFolder = false;
};

struct DataPlaces {
    std::string base;  // "" for the working directory
    bool baseWritable = true;
    std::string userFolder;  // "" when unknown or not needed

    // Where a data file is read: the user's own copy first when the base
    // is not ours to write. Absolute names are used as they are.
    std::string ReadPath(const std::string& name) const;
    // Where a data file is saved: beside the shipped one, or in the user's
    // folder (made as needed) when the base is not ours to write.
    Result<DataTarget> WriteTarget(const std::string& name) const;
};

// The places for the running game. The user folder is looked up only when
// the base cannot be written.
DataPlaces CurrentDataPlaces();

// The same over CurrentDataPlaces().
std::string ResolveDataReadPath(const std::string& name);
Result<DataTarget> ResolveDataWriteTarget(const std::string& name);

}  // namespace cloudhop
