#pragma once

#include <string>

#include "world/base/error.hpp"

namespace cloudhop {

// A short fingerprint of a level's three files (16 hex digits), so that a
// run kept from earlier can tell whether the level it was made on has
// changed since. Any byte changed in any of the files changes it.
Result<std::string> LevelFingerprint(const std::string& levelFile, const std::string& entitiesFile,
                                     const std::string& settingsFile);

// The same over bytes already in memory.
std::string LevelFingerprintOf(const std::string& level, const std::string& entities, const std::string& settings);

}  // namespace cloudhop
