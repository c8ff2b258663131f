#pragma once

#include <string>
#include <unordered_map>

#include "world/base/error.hpp"
#include "world/art/spritesheet.hpp"

namespace cloudhop {

// Sprite sheets loaded once per path and shared, so that the level, the
// player, the frogs and the editor draw from one copy of each sheet. Sheets
// are immutable; a failed load is not kept and its error is passed on
// unchanged, for the caller to prefix as it always has.
class SheetCache {
public:
    Result<SpritesheetPtr> Load(const std::string& path);
    // The sheet if it was loaded already, else null.
    SpritesheetPtr Loaded(const std::string& path) const;

private:
    std::unordered_map<std::string, SpritesheetPtr> sheets_;
};

}  // namespace cloudhop
