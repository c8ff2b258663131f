#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "world/search/replay.hpp"
#include "world/play/world.hpp"

namespace cloudhop {

// How hard to look for a winning route.
struct SolveOptions {
    // Search nodes (moves tried, each on a copy of the world) before the
    // search stops. The answer depends on this and the level alone, never
    // on how fast the machine is.
    std::int64_t nodeBudget = 1000000;
    // A safety stop on wall time, in seconds (0: none). Reaching it gives up;
    // it is never taken as an answer.
    double secondsLimit = 0;
    // How much being nearer the exit counts against steps already taken.
    // Above 1 the search goes for the exit sooner and may return a longer
    // route than the shortest.
    double greed = 4;
    // A stop asked from outside (an edit while the editor checks) gives up too.
    std::stop_token stop;
};

// What a search found.
struct SolveResult {
    enum class Outcome { Winnable, NoRoute, GaveUp };
    Outcome outcome = Outcome::NoRoute;
    // Winnable: what to hold at each step from the start, up to and
    // including the step that touches the exit.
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
// copies of the world, never expanding a state in which the player died.
SolveResult Solve(const World& start, const SolveOptions& options = {});

// "solve: winnable in N steps", "solve: no route found; furthest point
// (X, Y)" or "solve: gave up after N nodes", without a line end.
std::string SolveHeadline(const SolveResult& result);
// The headline and, when the node budget cut a search short, a second line
// saying so; each line ends with a newline.
std::string DescribeSolve(const SolveResult& result);

// One search at a time on a worker thread, on a world of its own. Starting
// another or cancelling stops the one running.
class BackgroundSolve {
public:
    BackgroundSolve() = default;
    BackgroundSolve(BackgroundSolve&&) noexcept = default;
    BackgroundSolve& operator=(BackgroundSolve&&) noexcept = default;
    ~BackgroundSolve() { Cancel(); }

    void Start(World start, SolveOptions options);
    // Stops the search (waiting for the worker) and drops its answer.
    void Cancel();
    bool Running() const { return thread_.joinable() && !Finished(); }
    // The answer, once, when the search has ended.
    std::optional<SolveResult> Take();

private:
    struct Slot {
        std::mutex mutex;
        std::optional<SolveResult> result;
        bool finished = false;
    };
    bool Finished() const;

    std::shared_ptr<Slot> slot_;
    std::jthread thread_;
};

}  // namespace cloudhop
