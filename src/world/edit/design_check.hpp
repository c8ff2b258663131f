#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "world/base/error.hpp"
#include "world/play/world.hpp"
#include "world/search/level_check.hpp"

namespace cloudhop {

// One thing on the level the designer should look at.
struct CheckProblem {
    // A death place is not a fault but a place where simulated novices
    // die most.
    enum class Kind { NoRoute, UnreachableCoin, UnreachableCheckpoint, DeadEnd, DeathPlace };
    Kind kind = Kind::NoRoute;
    // The middle of the place, in level pixels: an item's cell, the player's
    // box at a dead end or at the furthest point of a level without a route.
    float x = 0;
    float y = 0;
    // What the problems list says, as the check's line says it.
    std::string text;
};

// The problems of a check, left to right (top to bottom where they share a
// column), which is the order the list shows and N visits them. The
// player's box size places the dead ends and the furthest point.
std::vector<CheckProblem> ProblemsOf(const LevelCheck& check, float playerW, float playerH);

// The places where the check's simulated novices die most, most first, as
// marks N visits after the problems ("novices die at (X, Y): N% of deaths").
std::vector<CheckProblem> DeathPlacesOf(const PlayersResult& players);

// The lines of the problems panel after its problems: the route, the
// needs and the difficulty, what was reached.
std::vector<std::string> CheckSummary(const LevelCheck& check);

// The editor's whole check of the level, run in the background so the
// editor stays usable: started with a fresh world of the level as designed,
// dropped by any edit, and its answer taken up once it ends; then, on a
// winnable level, simulated players play it in the background too and
// their answer joins the first. The caller gives where the lines go.
class DesignCheck {
public:
    using Print = std::function<void(const std::string&)>;
    // What the status line says while a check runs.
    static constexpr const char* CheckingLine = "checking...";
    // The longest each search of a check may run before it gives up.
    static constexpr double Seconds = 120;

    explicit DesignCheck(Print print, int playerRuns = DefaultPlayerRuns)
        : print_(std::move(print)), playerRuns_(playerRuns) {}

    // Starts over with `world` (the level as designed now); a world that
    // could not be made is the answer at once.
    void Start(Result<World> world);
    // Stops a check under way and forgets the last answer.
    void Drop();
    // Takes up the answer of a check that has ended.
    void Poll();

    bool Running() const { return search_.Running() || players_.Running(); }
    // While the simulated players play: their runs done and in all.
    std::optional<std::pair<int, int>> PlayersProgress() const;
    // "checking...", or the last answer's headline ("; N problems" after
    // it when a winnable level has any); empty when there is none.
    const std::string& Line() const { return line_; }
    // Whether the answer found something wrong with the level, or none.
    bool Failed() const { return failed_; }
    // The last answer, while it stands.
    const std::optional<LevelCheck>& Answer() const { return answer_; }
    const std::vector<CheckProblem>& Problems() const { return problems_; }
    // The centre of the player along the route found, one point per step.
    const std::vector<std::pair<float, float>>& Route() const { return route_; }

    // Where the simulated novices die most, once they have played.
    const std::vector<CheckProblem>& DeathPlaces() const { return places_; }

    // The problem after the one shown last, then the death places, from the
    // first again after the last; none when there are none.
    const CheckProblem* NextProblem();
    // The mark N showed last, if any: an index into the problems, then the
    // death places after them.
    std::optional<std::size_t> Shown() const { return shown_; }

private:
    void startPlayers();

    Print print_;
    int playerRuns_;
    BackgroundCheck search_;
    BackgroundSearch<PlayersResult> players_;
    std::shared_ptr<std::atomic<int>> playersDone_;
    std::optional<World> start_;
    std::vector<CheckProblem> places_;
    std::string line_;
    bool failed_ = false;
    float playerW_ = 0;
    float playerH_ = 0;
    std::optional<LevelCheck> answer_;
    std::vector<CheckProblem> problems_;
    std::optional<std::size_t> shown_;
    std::vector<std::pair<float, float>> route_;
};

}  // namespace cloudhop
