#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "world/search/reachability.hpp"
#include "world/search/replay.hpp"
#include "world/play/world.hpp"

namespace cloudhop {

// How much room one move of a route leaves: a jump, or a walk off a ledge,
// from the step the keys change for it to the landing.
struct MoveRoom {
    std::int64_t step = 0;  // the step of the take-off, from the start
    GridCell cell;          // where the player stood for it (the cell of his feet)
    // The share of neighbouring timings that still land no lower than the
    // route did: the change of keys made up to eight steps earlier or later,
    // and the keys held up to four steps longer or shorter.
    double room = 1;
    // The share of runs with small random delays (each change of keys up to
    // two steps late) that still land.
    double survival = 1;
};

// How hard a route is to play, from 0 (a walk) to 100.
struct Difficulty {
    int score = 0;
    // The move with the least room; on a route without any, the start.
    MoveRoom hardest;
    std::vector<MoveRoom> moves;
};

// Rates a winning route on the level it wins: each move's timing room and
// its survival of late keys, the hardest move and the whole score (see
// docs/design/level-check.md for the formula).
// A stop request ends it early with the moves rated so far.
Difficulty RateRoute(const World& start, const Replay& route, std::stop_token stop = {});

}  // namespace cloudhop
