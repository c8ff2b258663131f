/*
 * Turns the background check of a designed level into what the editor shows: a sorted list of
 * marks, the places where simulated novices die, the lines of the problems panel and a one-line
 * status. DesignCheck::Start keeps a copy of the world and starts the search; each Poll takes the
 * search's answer once it ends, builds the marks and status, prints the description and then
 * starts the simulated players on the route found. A later Poll folds the players' result into
 * that answer and its death places. Drop cancels both background jobs and clears all state, and
 * Start calls it first so every check begins empty.
 */
#include "world/edit/design_check.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "world/base/commons.hpp"
#include "world/base/level_json.hpp"

namespace cloudhop {
namespace {

// Formats a pixel coordinate with the level file's float formatter; when the formatter gives no
// text the mark reads "NaN" rather than failing.
std::string Pixels(float v, const char* what) {
    const auto text = leveljson::FormatFloat32(v, what);
    return text ? *text : std::string("NaN");
}

// The check's own line without its "check: " and line end.
std::string Unprefixed(const std::string& line) {
    constexpr std::string_view Prefix = "check: ";
    return line.starts_with(Prefix) ? line.substr(Prefix.size()) : line;
}

}  // namespace

// Every mark sits at a centre: a no-route point and a dead end add half the player's box to the
// stored position, and an item takes the middle of its tile cell.
std::vector<CheckProblem> ProblemsOf(const LevelCheck& check, float playerW, float playerH) {
    using Kind = CheckProblem::Kind;
    std::vector<CheckProblem> problems;
    if (check.solve.outcome == SolveResult::Outcome::NoRoute) {
        problems.push_back({Kind::NoRoute, check.solve.furthestX + playerW / 2, check.solve.furthestY + playerH / 2,
                            Unprefixed(SolveHeadline(check.solve, "check"))});
    }
    for (const UnreachableItem& item : check.unreachable) {
        // Any touch kind other than Checkpoint is reported as a coin.
        const bool coin = item.kind != TouchKind::Checkpoint;
        const float half = TileSize / 2.0f;
        // Cell (3, 5) gives x = 3 * TileSize + TileSize / 2, the middle of that cell in pixels.
        problems.push_back({coin ? Kind::UnreachableCoin : Kind::UnreachableCheckpoint,
                            static_cast<float>(item.gridX * TileSize) + half,
                            static_cast<float>(item.gridY * TileSize) + half,
                            Sprintf("unreachable %s at (%d, %d)", coin ? "coin" : "checkpoint", item.gridX,
                                    item.gridY)});
    }
    for (const DeadEnd& dead : check.reach.deadEnds) {
        problems.push_back({Kind::DeadEnd, dead.x + playerW / 2, dead.y + playerH / 2,
                            Sprintf("dead end at (%s, %s)", Pixels(dead.x, "x"), Pixels(dead.y, "y"))});
    }
    // Stable, so that the list keeps the check's own order among equals.
    std::ranges::stable_sort(problems, [](const CheckProblem& a, const CheckProblem& b) {
        // Orders by x, then y; marks at the same point keep their push order: the no-route mark,
        // then unreachable items, then dead ends.
        return std::tie(a.x, a.y) < std::tie(b.x, b.y);
    });
    return problems;
}

std::vector<CheckProblem> DeathPlacesOf(const PlayersResult& players) {
    std::vector<CheckProblem> places;
    const int deaths = players.NoviceDeaths();
    const float half = TileSize / 2.0f;
    // Worst() sets the order; each share is the place's count over all novice deaths, rounded, so
    // 7 of 20 deaths reads as 35%.
    for (const DeathCount& d : players.Worst()) {
        places.push_back({CheckProblem::Kind::DeathPlace, static_cast<float>(d.cell.first * TileSize) + half,
                          static_cast<float>(d.cell.second * TileSize) + half,
                          Sprintf("novices die at (%d, %d): %d%% of deaths", d.cell.first, d.cell.second,
                                  static_cast<std::int64_t>(std::lround(100.0 * d.count / deaths)))});
    }
    return places;
}

// The headline is left out on a level with no route, because the no-route mark already carries it
// as the first problem.
std::vector<std::string> CheckSummary(const LevelCheck& check) {
    std::vector<std::string> lines;
    if (check.solve.outcome != SolveResult::Outcome::NoRoute) {
        lines.push_back(Unprefixed(SolveHeadline(check.solve, "check")));
    }
    // A check that gave up keeps only the headline: difficulty, needs, reach and players are left
    // out.
    if (check.gaveUp) {
        lines.emplace_back("the check stopped before its end");
        return lines;
    }
    if (check.difficulty) {
        const MoveRoom& hardest = check.difficulty->hardest;
        lines.push_back(Sprintf("difficulty %d; hardest move at (%d, %d)", check.difficulty->score,
                                hardest.cell.first, hardest.cell.second));
    }
    if (check.needs) {
        // A needs value of zero reads as no special move; any other value is named by
        // SpecialMoveNames.
        lines.push_back(*check.needs == 0 ? std::string("needs no special move")
                                          : "needs " + SpecialMoveNames(*check.needs));
    }
    // Adds " (budget ran out)" when the reach search did not exhaust its cells.
    lines.push_back(Sprintf("reachable cells %d%s", static_cast<std::int64_t>(check.reach.cells.size()),
                            std::string(check.reach.exhausted ? "" : " (budget ran out)")));
    if (check.players) {
        // Two lines: the panel is too narrow for the three rates after a title.
        lines.push_back(Sprintf("players clearing within %d tries:", TriesCounted));
        lines.push_back("  " + DescribeClearRates(*check.players));
        for (const CheckProblem& place : DeathPlacesOf(*check.players)) lines.push_back(place.text);
    }
    return lines;
}

// Drop runs first, so nothing of an earlier check survives; a world that failed to build becomes
// the answer at once, as a failed "check: " line, and no search starts.
void DesignCheck::Start(Result<World> world) {
    Drop();
    if (!world) {
        line_ = Sprintf("check: %v", world.error());
        failed_ = true;
        print_(line_ + "\n");
        return;
    }
    // The box size is kept for placing marks when Poll takes the answer; start_ is kept because
    // the world itself is moved into the search and the players need it later.
    playerW_ = world->player().Body.W;
    playerH_ = world->player().Body.H;
    start_ = *world;
    CheckOptions options;
    options.secondsLimit = Seconds;
    // On one core: memory the check's second thread takes is not all handed
    // back when it ends, and an editing session runs many checks.
    options.threads = 1;
    search_.Start(std::move(*world), options);
    line_ = CheckingLine;
}

// Both jobs are cancelled before the counter is reset; the players' job holds its own reference to
// the counter, so that counter outlives this reset.
void DesignCheck::Drop() {
    search_.Cancel();
    players_.Cancel();
    playersDone_.reset();
    start_.reset();
    places_.clear();
    line_.clear();
    failed_ = false;
    answer_.reset();
    problems_.clear();
    shown_.reset();
    route_.clear();
}

// Gives runs finished against runs asked times ProfileCount, only while the players run and a
// counter exists.
std::optional<std::pair<int, int>> DesignCheck::PlayersProgress() const {
    if (!players_.Running() || !playersDone_) return std::nullopt;
    return std::pair{playersDone_->load(), playerRuns_ * ProfileCount};
}

void DesignCheck::startPlayers() {
    // Players run only when runs are asked for and the answer is winnable and complete.
    if (playerRuns_ <= 0 || !start_ || !answer_ || !answer_->Winnable() || answer_->gaveUp) return;
    playersDone_ = std::make_shared<std::atomic<int>>(0);
    // The job gets its own copies of the start world and route, so it never reads this object's
    // members while the editor changes them.
    players_.Start([start = *start_, route = answer_->solve.route, runs = playerRuns_,
                    done = playersDone_](std::stop_token stop) {
        PlayersOptions options;
        options.runs = runs;
        options.stop = stop;
        // The progress callback stores the finished count in the shared counter that
        // PlayersProgress reads.
        options.progress = [done](int finished, int) { done->store(finished); };
        return SimulatePlayers(start, route, options);
    });
}

void DesignCheck::Poll() {
    // The players' result joins only an answer that still stands, and a run that gave up is
    // dropped.
    if (auto players = players_.Take(); players && answer_ && !players->gaveUp) {
        print_(DescribePlayers(*players));
        places_ = DeathPlacesOf(*players);
        answer_->players = std::move(*players);
    }
    auto result = search_.Take();
    if (!result) return;
    // The status line keeps the "check: " prefix, which the panel's lines strip.
    line_ = SolveHeadline(result->solve, "check");
    problems_ = ProblemsOf(*result, playerW_, playerH_);
    // A winnable level with problems says so in the one line, in red.
    if (result->Winnable() && !problems_.empty()) {
        line_ += Sprintf("; %d %s", problems_.size(), std::string(problems_.size() == 1 ? "problem" : "problems"));
    }
    // A level without a route always has its no-route mark, so it always counts as failed.
    failed_ = result->gaveUp || !problems_.empty();
    route_ = result->solve.trail;
    print_(DescribeCheck(*result));
    answer_ = std::move(result);
    // Must follow setting answer_, since startPlayers reads the route and verdict from it.
    startPlayers();
}

const CheckProblem* DesignCheck::NextProblem() {
    const size_t marks = problems_.size() + places_.size();
    if (marks == 0) return nullptr;
    // The index wraps over problems then death places: with 2 problems and 1 place it goes 0, 1,
    // 2, 0, and index 2 is places_[0].
    shown_ = shown_ ? (*shown_ + 1) % marks : 0;
    return *shown_ < problems_.size() ? &problems_[*shown_] : &places_[*shown_ - problems_.size()];
}

}  // namespace cloudhop
