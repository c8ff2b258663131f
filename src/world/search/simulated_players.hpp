#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "world/play/world.hpp"
#include "world/search/reachability.hpp"
#include "world/search/replay.hpp"

namespace cloudhop {

// A kind of player, by the human limits the simulation gives it (see
// docs/design/simulated-players.md for where the numbers come from).
struct PlayerProfile {
    const char* name;
    // From seeing the screen to the keys changing.
    int reactionSteps;
    // The spread (one standard deviation) of when a planned change of keys
    // really happens, and of how long Up is held for a short hop.
    double timingErrorSteps;
    // The spread of where a planned take-off really happens: the player
    // misjudges the distance to an edge or a foe.
    double positionErrorPixels;
    // A take-off is only chosen when starting it this many steps earlier or
    // later would land as well; without one the player waits for a foe to
    // move, or takes the best he has.
    int cautionSteps;
    // Steps without getting any further before he presses Retry.
    int patienceSteps;
};

// novice, average, expert.
inline constexpr int ProfileCount = 3;
const std::array<PlayerProfile, ProfileCount>& PlayerProfiles();

// The check's runs per profile unless told, and the most it takes.
inline constexpr int DefaultPlayerRuns = 100;
inline constexpr int MaxPlayerRuns = 100000;

// A player who dies this many times gives up: "clears within 10 tries".
inline constexpr int TriesCounted = 10;

struct PlayersOptions {
    // Runs per profile.
    int runs = 100;
    std::uint64_t seed = 1;
    // World steps a run may take, planning included, before it is cut
    // short (0: by the level's length).
    std::int64_t stepBudget = 0;
    std::stop_token stop;
    // Runs finished so far and the runs in all, after each run; called on
    // the thread that runs the simulation.
    std::function<void(int done, int total)> progress;
};

// How one profile fared.
struct ProfileOutcome {
    int runs = 0;
    int cleared = 0;              // reached the exit within TriesCounted tries
    int deaths = 0;               // in all runs together (a retry counts)
    std::int64_t clearSteps = 0;  // in all cleared runs together
    int cutShort = 0;             // runs stopped at their step budget

    int ClearPercent() const;
    double MeanDeaths() const;
    double MeanClearSeconds() const;
};

struct DeathCount {
    GridCell cell;
    int count = 0;
};

struct PlayersResult {
    std::array<ProfileOutcome, ProfileCount> profiles;
    // Where novices died, by cell, left to right, top to bottom.
    std::vector<DeathCount> deathMap;
    // The three cells where novices die most, most first (ties by cell).
    std::vector<DeathCount> Worst(size_t count = 3) const;
    int NoviceDeaths() const;
    int CutShort() const;
    // A stop from outside ended it: the counts are of the runs done.
    bool gaveUp = false;
};

// Plays the level `runs` times with each profile. Every run is a player
// who knows the way (the solver's `route`, as one who has watched the
// level played), sees only what is on his screen, decides `reactionSteps`
// late, misjudges take-offs and timing, waits for foes when a jump would
// not be safe, goes on from his last flag after a death, and gives up after
// TriesCounted tries. Without a route every profile clears nothing. The
// same level, route and seed give the same answer.
PlayersResult SimulatePlayers(const World& start, const Replay& route, const PlayersOptions& options = {});

// One run of one profile, with the keys it held step by step.
struct SimulatedRun {
    bool cleared = false;
    bool cutShort = false;
    int deaths = 0;
    std::int64_t steps = 0;
    std::vector<GridCell> deathCells;
    std::vector<PlayerInput> inputs;
};
SimulatedRun PlaySimulated(const World& start, const Replay& route, const PlayerProfile& profile, std::uint64_t seed,
                           std::int64_t stepBudget = 0);

// "novice 92%, average 97%, expert 100%".
std::string DescribeClearRates(const PlayersResult& result);

}  // namespace cloudhop
