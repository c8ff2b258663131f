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
struct DataPlaces {
    std::string base;  // "" for the working directory
    bool baseWritable = true;
    std::string userFolder;  // "" when unknown or not needed
};

struct DataTarget {
    std::string path;
    bool inUserFolder = false;
};

// The places for the running game. The user folder is looked up only when
// the base cannot be written.
DataPlaces CurrentDataPlaces();

// Absolute names are used as they are.
std::string DataReadPath(const DataPlaces& places, const std::string& name);
Result<DataTarget> DataWriteTarget(const DataPlaces& places, const std::string& name);

// The same over CurrentDataPlaces().
std::string resolveDataReadPath(const std::string& name);
Result<DataTarget> resolveDataWriteTarget(const std::string& name);

}  // namespace cloudhop
