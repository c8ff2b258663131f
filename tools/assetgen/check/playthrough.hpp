#pragma once
#include <string>
#include <vector>

#include "level.hpp"
#include "preview.hpp"

namespace cloudhop::assetgen {

struct PlaythroughResult {
    bool won = false;
    std::string story;  // how it ended, for the report
};

// Plays the level with the game's movement rules, pixel-exact against the
// tile sprites: hold right, jump at walls and gaps, climb ladders found on the
// way. Frogs are left out; a player can stomp or jump them.
PlaythroughResult play_level(const LoadedSheet& tiles, const LoadedSheet& characters, const Settings& settings,
                             const std::vector<PlacedTile>& placed);

}  // namespace cloudhop::assetgen
