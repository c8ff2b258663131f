#pragma once

#include <array>
#include <cstdint>
#include <stop_token>
#include <utility>
#include <vector>

#include "world/search/special_moves.hpp"
#include "world/play/world.hpp"

namespace cloudhop {

// A grid cell: column and row.
using GridCell = std::pair<std::int64_t, std::int64_t>;

// A place the player can reach and never get to the exit from: the first
// such state found in one dead-end region (his box's top-left corner).
struct DeadEnd {
    float x = 0;
    float y = 0;
};

struct ReachOptions {
    // Distinct states before the exploration stops (0: by the level's
    // size). The answer depends on this and the level alone.
    std::int64_t stateBudget = 0;
    // A safety stop on wall time, in seconds (0: none); reaching it gives up.
    double secondsLimit = 0;
    std::stop_token stop;
    // Whether dead ends are looked for and each one confirmed by the solver.
    bool deadEnds = true;
};

// Everything the player can reach from a level's start under its rules.
struct Reachability {
    // The cells he can stand or climb in (the cell of his feet), sorted.
    std::vector<GridCell> cells;
    // The cells his living body overlapped, in the air too, sorted: what
    // he can touch (coins and flags count over their whole cell).
    std::vector<GridCell> touched;
    // One per dead-end region, left to right; only on a winnable level
    // whose exploration ran to the end.
    std::vector<DeadEnd> deadEnds;
    // The special moves without which the exploration never reaches the
    // exit; only when it reached the exit and ran to the end.
    SpecialMoves exitNeeds = 0;
    // For each other special move, a way to the exit through the
    // exploration's states that never makes it: the moves' keys in order.
    // States a few pixels apart are merged, so the way may not play out
    // the same from the start (WinsWithout tells).
    std::array<std::vector<std::uint8_t>, SpecialMoveCount> waysWithout;
    std::int64_t states = 0;  // distinct states reached
    std::int64_t steps = 0;   // world steps taken
    bool exitReached = false;
    // Every state was expanded; false when the budget ran out first.
    bool exhausted = false;
    // A stop from outside or the time limit ended it.
    bool gaveUp = false;

    bool Touches(std::int64_t gridX, std::int64_t gridY) const;
};

// Explores every state the player can reach from `start`, breadth first,
// with the moves of the solver held a step at a time, to the end rather
// than until the exit: where he can stand, what he can touch and, on a
// winnable level, from where the exit can no longer be reached (a box he
// cannot leave, a pit, a flag he respawns at only to die again, a fall
// without end). A death goes on from where the player respawns.
Reachability ExploreReach(const World& start, const ReachOptions& options = {});

// Whether playing `way` (keys of the exploration's moves) from `start`
// reaches the exit without ever making one of `without`.
bool WinsWithout(const World& start, const std::vector<std::uint8_t>& way, SpecialMoves without);

// The state budget for a level: half a million, and ten thousand more for
// every column past a hundred.
std::int64_t StateBudgetFor(const TileMap& tiles);

}  // namespace cloudhop
