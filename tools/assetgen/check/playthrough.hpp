#pragma once
#include <filesystem>
#include <string>

namespace cloudhop::assetgen {

struct PlaythroughResult {
    bool won = false;
    int problems = 0;    // the check's problems beyond being unwinnable
    std::string story;   // the solver's answer in one line, or what kept it from playing
    std::string report;  // every line the check has to say
    int difficulty = -1;  // 0 to 100 on a winnable level
    int layoutIssues = 0;  // rules of thumb for people the level breaks
};

// Plays the level in `data` (level.json, entities.json, settings.json) with
// the game's own world library, on the sheets in `assets`: the real player,
// frogs and blocks, searched for a winning route by the game's solver, and
// the rest of the game's level check (reachable cells, unreachable coins
// and flags, needs, difficulty, dead ends).
PlaythroughResult play_level(const std::filesystem::path& assets, const std::filesystem::path& data);
// The same for a level folder whose settings lie elsewhere.
PlaythroughResult play_level(const std::filesystem::path& assets, const std::filesystem::path& folder,
                             const std::filesystem::path& settings);

}  // namespace cloudhop::assetgen
