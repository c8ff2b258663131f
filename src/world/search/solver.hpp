#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "world/search/background.hpp"
#include "world/search/replay.hpp"
#include "world/search/special_moves.hpp"
#include "world/play/world.hpp"

namespace cloudhop {

// How hard to look for a winning route.
struct SolveOptions {
    // Search nodes (moves tried, each on a copy of the world) before the
    // search stops. The answer depends on this and the level alone, never
    // on how fast the machine is. 0: by the level's size (NodeBudgetFor).
    std::int64_t nodeBudget = 0;
    // A safety stop on wall time, in seconds (0: none). Reaching it gives up;
    // it is never taken as an answer.
    double secondsLimit = 0;
    // How much being nearer the exit counts against steps already taken.
    // Above 1 the search goes for the exit sooner and may return a longer
    // route than the shortest.
    double greed = 4;
    // A stop asked from outside (an edit while the editor checks) gives up too.
    std::stop_token stop;
    // Moves the route may not use: a route that needs one of them is not
    // found (the check asks this to learn what a level demands).
    SpecialMoves forbidden = 0;
};

// Which keys are worth trying from a state, for the searches. While a jump
// rises, Up stays held (a full jump) except after 1, 2, 4 and 8 steps of the
// rise, where letting go is tried too: HoldsUp says Up must stay held now.
// In a plain fall (past the late jump and past any cut) Up would only queue
// a jump that pressing it on landing makes the same, and Down does nothing.
bool HoldsUp(const Player& player);
bool InPlainFall(const Player& player);

// The node budget for a level: a million, and ten thousand more for every
// column past a hundred, so that long levels are not cut short.
std::int64_t NodeBudgetFor(const TileMap& tiles);

// Steps a dead player with nothing held until he is back at his flag or
// at the start; the steps taken (0 when he was not dead). Gives up, still
// dead, after `limit` steps.
int StepUntilRespawned(World& world, int limit = 4 * Player::RespawnSteps);

// What a search found.
struct SolveResult {
    enum class Outcome { Winnable, NoRoute, GaveUp };
    Outcome outcome = Outcome::NoRoute;
    // Winnable: what to hold at each step from the start, up to and
    // including the step that touches the exit. A route may die after
    // reaching a flag, and go on from there.
    Replay route;
    // Winnable: the centre of the player's box after each step of the route.
    std::vector<std::pair<float, float>> trail;
    // Otherwise: where the player stood when the search came nearest the
    // exit (its box's top-left corner, as the level file writes positions).
    float furthestX = 0;
    float furthestY = 0;
    std::int64_t nodes = 0;     // moves tried
    std::int64_t states = 0;    // distinct states among their outcomes
    std::int64_t expanded = 0;  // states whose moves were queued
    // NoRoute: every state within reach was tried. False when the node
    // budget ran out first.
    bool exhausted = false;
};

// Looks for inputs that take the player from `start` to an exit tile under
// the world's own rules: a best-first search over short held inputs, from
// copies of the world. A death goes on where the player respawns, at the
// flag he reached; one that only starts the level over gains nothing.
SolveResult Solve(const World& start, const SolveOptions& options = {});

// "solve: winnable in N steps", "solve: no route found; furthest point
// (X, Y)" or "solve: gave up after N nodes", without a line end; `prefix`
// replaces "solve".
std::string SolveHeadline(const SolveResult& result, const char* prefix = "solve");
// The headline and, when the node budget cut a search short, a second line
// saying so; each line ends with a newline.
std::string DescribeSolve(const SolveResult& result, const char* prefix = "solve");

// The solver on a worker thread, on a world of its own. Starting another
// or cancelling stops the one running.
class BackgroundSolve : public BackgroundSearch<SolveResult> {
public:
    using BackgroundSearch::Start;
    void Start(World start, SolveOptions options) {
        Start([start = std::move(start), options](std::stop_token stop) mutable {
            options.stop = stop;
            return Solve(start, options);
        });
    }
};

}  // namespace cloudhop
