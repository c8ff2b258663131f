#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "world/play/pickups.hpp"
#include "world/search/background.hpp"
#include "world/play/world.hpp"
#include "world/search/difficulty.hpp"
#include "world/search/reachability.hpp"
#include "world/search/simulated_players.hpp"
#include "world/search/solver.hpp"
#include "world/search/special_moves.hpp"

namespace cloudhop {

struct CheckOptions {
    // Budgets (0: by the level's size) and the stops, shared by every search
    // of the check.
    std::int64_t nodeBudget = 0;
    std::int64_t stateBudget = 0;
    // A safety stop on wall time for each search, in seconds (0: none).
    double secondsLimit = 0;
    std::stop_token stop;
    // Simulated players' runs per profile on a winnable level (0: none),
    // and their seed.
    int players = 0;
    std::uint64_t seed = 1;
    // Players' runs done and in all, as they finish (on a worker thread).
    std::function<void(int done, int total)> playersProgress;
    // Cores the check may use: with two, the exploration runs beside the
    // route's search. The answer is the same with one.
    int threads = 2;
};

// A coin or flag the player can never touch.
struct UnreachableItem {
    TouchKind kind = TouchKind::Coin;
    std::int64_t gridX = 0;
    std::int64_t gridY = 0;
};

// Everything the check finds out about a level.
struct LevelCheck {
    SolveResult solve;
    Reachability reach;
    // Coins (gems too) and flags outside what the player can touch, left to
    // right. Left empty when the exploration was cut short.
    std::vector<UnreachableItem> unreachable;
    // On a winnable level: the special moves it cannot be won without, and
    // how hard its route is.
    std::optional<SpecialMoves> needs;
    std::optional<Difficulty> difficulty;
    // How simulated players fared, when asked for.
    std::optional<PlayersResult> players;
    // A stop from outside or a time limit ended the check before its end.
    bool gaveUp = false;

    bool Winnable() const { return solve.outcome == SolveResult::Outcome::Winnable; }
    // Unwinnable counts one, each unreachable item and each dead end one.
    int Problems() const;
};

// The whole check of a level from its start: the solver's route, what the
// player can reach and touch, the dead ends, the special moves the level
// needs and the route's difficulty. The same level gives the same answer.
LevelCheck CheckLevel(const World& start, const CheckOptions& options = {});

// The check's lines, each ending with a newline, "check: " first.
std::string DescribeCheck(const LevelCheck& check);
// The players' lines alone: their clear rates, where novices die most, and
// how many runs stopped at their budget.
std::string DescribePlayers(const PlayersResult& players);
// The same as one JSON object, on one line with a newline.
std::string CheckJson(const LevelCheck& check);

// The whole check on a worker thread, on a world of its own. Starting
// another or cancelling stops the one running.
class BackgroundCheck : public BackgroundSearch<LevelCheck> {
public:
    using BackgroundSearch::Start;
    void Start(World start, CheckOptions options) {
        Start([start = std::move(start), options](std::stop_token stop) mutable {
            options.stop = stop;
            return CheckLevel(start, options);
        });
    }
};

}  // namespace cloudhop
