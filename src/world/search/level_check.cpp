#include "world/search/level_check.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <stop_token>
#include <thread>

#include <nlohmann/json.hpp>


#include "world/base/commons.hpp"
#include "world/base/level_json.hpp"

namespace cloudhop {
namespace {

// The special moves a route makes, step by step.
SpecialMoves MovesOfRoute(const World& start, const Replay& route) {
    SpecialMoves used = 0;
    World world = start;
    for (const PlayerInput input : route.Inputs) {
        const Player before = world.player();
        world.Step(input);
        used |= SpecialMovesOf(before, input, world);
    }
    return used;
}

// The cells the living player's box overlaps along a route: reached for
// certain, whatever the exploration merged away.
std::vector<GridCell> CellsOfRoute(const World& start, const Replay& route) {
    std::vector<GridCell> cells;
    World world = start;
    for (const PlayerInput input : route.Inputs) {
        world.Step(input);
        if (world.player().IsDead()) continue;
        const PhysicsBody& p = world.player().Body;
        const std::int64_t x0 = TruncToInt64(std::floor(p.X / TileSize));
        const std::int64_t x1 = TruncToInt64(std::ceil((double{p.X} + p.W) / TileSize)) - 1;
        const std::int64_t y0 = TruncToInt64(std::floor(p.Y / TileSize));
        const std::int64_t y1 = TruncToInt64(std::ceil((double{p.Y} + p.H) / TileSize)) - 1;
        for (std::int64_t y = y0; y <= y1 && y - y0 < 4; ++y) {
            for (std::int64_t x = x0; x <= x1 && x - x0 < 4; ++x) cells.emplace_back(x, y);
        }
    }
    std::ranges::sort(cells);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    return cells;
}

std::string Pixels(float v, const char* what) {
    const auto text = leveljson::FormatFloat32(v, what);
    return text ? *text : std::string("NaN");
}

const char* ItemName(TouchKind kind) { return kind == TouchKind::Checkpoint ? "checkpoint" : "coin"; }

// The least budget of a search without a move the exploration says is needed.
constexpr std::int64_t ReplanNodes = 100000;

}  // namespace

int LevelCheck::Problems() const {
    return (Winnable() ? 0 : 1) + static_cast<int>(unreachable.size()) + static_cast<int>(reach.deadEnds.size());
}

LevelCheck CheckLevel(const World& level, const CheckOptions& options) {
    // Every search of the check steps copies of this one world.
    World start = level;
    if (!start.SharesFoeMoves()) start.ShareFoeMoves();
    LevelCheck check;
    SolveOptions solve;
    solve.nodeBudget = options.nodeBudget;
    solve.secondsLimit = options.secondsLimit;
    solve.stop = options.stop;
    ReachOptions reach;
    reach.stateBudget = options.stateBudget;
    reach.secondsLimit = options.secondsLimit;
    reach.stop = options.stop;
    // The route and the exploration ask nothing of each other.
    std::optional<Reachability> explored;
    {
        std::jthread beside;
        if (options.threads > 1) {
            beside = std::jthread([&explored, reach, own = start.WithOwnTiles()](std::stop_token stop) mutable {
                reach.stop = stop;
                explored = ExploreReach(own, reach);
            });
        }
        const std::stop_callback forward(options.stop, [&beside] { beside.request_stop(); });
        check.solve = Solve(start, solve);
        if (check.solve.outcome == SolveResult::Outcome::GaveUp) beside.request_stop();
        if (beside.joinable()) beside.join();
    }
    if (check.solve.outcome == SolveResult::Outcome::GaveUp) {
        check.gaveUp = true;
        return check;
    }
    check.reach = explored ? std::move(*explored) : ExploreReach(start, reach);
    if (check.reach.gaveUp) {
        check.gaveUp = true;
        return check;
    }
    if (check.Winnable()) {
        const std::vector<GridCell> routeCells = CellsOfRoute(start, check.solve.route);
        std::vector<GridCell> touched;
        std::ranges::set_union(check.reach.touched, routeCells, std::back_inserter(touched));
        check.reach.touched = std::move(touched);
    }
    if (check.reach.exhausted) {
        const Pickups pickups = Pickups::Find(start.Tiles());
        for (const TouchTile& tile : pickups.Tiles()) {
            if (tile.Kind != TouchKind::Coin && tile.Kind != TouchKind::Checkpoint) continue;
            if (check.reach.Touches(tile.GridX, tile.GridY)) continue;
            check.unreachable.push_back({tile.Kind, tile.GridX, tile.GridY});
        }
        std::ranges::sort(check.unreachable, [](const UnreachableItem& a, const UnreachableItem& b) {
            return std::tie(a.gridX, a.gridY, a.kind) < std::tie(b.gridX, b.gridY, b.kind);
        });
    }
    if (!check.Winnable()) {
        // Nobody clears a level without a way to its exit.
        if (options.players > 0) {
            check.players.emplace();
            for (ProfileOutcome& p : check.players->profiles) p.runs = options.players;
        }
        return check;
    }

    // A move the route never makes is not needed. One it makes is not
    // needed either when a way the exploration found without it plays out
    // from the start to the exit. Otherwise, when the exploration ran to
    // its end and never reached the exit without it, it is needed, except
    // for a stomp or a bump: foes and blocks do not tell the exploration's
    // states apart, so it may miss a way round them, and a new search
    // without the move decides, as it does when the exploration was cut
    // short.
    const SpecialMoves used = MovesOfRoute(start, check.solve.route);
    SpecialMoves needs = 0;
    SpecialMoves unsettled = 0;
    for (int m = 0; m < SpecialMoveCount; ++m) {
        const SpecialMoves move = Bit(static_cast<SpecialMove>(m));
        if ((used & move) == 0) continue;
        const std::vector<std::uint8_t>& way = check.reach.waysWithout[static_cast<size_t>(m)];
        if (!way.empty() && WinsWithout(start, way, move)) continue;
        if (check.reach.exhausted && (check.reach.exitNeeds & move) != 0 && move != Bit(SpecialMove::Stomp) &&
            move != Bit(SpecialMove::Bump)) {
            needs |= move;
            continue;
        }
        unsettled |= move;
    }
    // A way round, where there is one, costs the search about what the
    // first route did; a search that finds none gives up within a few times
    // that. A route found without some moves settles every move it does not
    // make.
    std::optional<SolveResult> again;
    const auto searchWithout = [&](SpecialMoves forbidden, std::int64_t budget) {
        SolveOptions without = solve;
        without.forbidden = forbidden;
        if (check.reach.exhausted) without.nodeBudget = budget;
        again = Solve(start, without);
        if (again->outcome == SolveResult::Outcome::Winnable) {
            unsettled &= MovesOfRoute(start, again->route);
        }
        return again->outcome != SolveResult::Outcome::GaveUp;
    };
    const std::int64_t budget = std::max<std::int64_t>(ReplanNodes, 4 * check.solve.nodes);
    // When the exploration ran to its end and reached the exit without each
    // of them, one search without them all at once most often settles them
    // together; it is a guess, so it gets half the budget of one.
    if (check.reach.exhausted && std::popcount(unsettled) > 1 && (check.reach.exitNeeds & unsettled) == 0 &&
        !searchWithout(unsettled, budget / 2)) {
        check.gaveUp = true;
        return check;
    }
    for (int m = 0; m < SpecialMoveCount; ++m) {
        const SpecialMoves move = Bit(static_cast<SpecialMove>(m));
        if ((unsettled & move) == 0) continue;
        if (!searchWithout(move, budget)) {
            check.gaveUp = true;
            return check;
        }
        if (again->outcome != SolveResult::Outcome::Winnable) {
            needs |= move;
            unsettled &= static_cast<SpecialMoves>(~move);
        }
    }
    check.needs = needs;
    if (options.stop.stop_requested()) {
        check.gaveUp = true;
        return check;
    }
    check.difficulty = RateRoute(start, check.solve.route, options.stop);
    if (options.stop.stop_requested()) {
        check.difficulty.reset();
        check.gaveUp = true;
        return check;
    }
    if (options.players > 0) {
        PlayersOptions players;
        players.runs = options.players;
        players.seed = options.seed;
        players.stop = options.stop;
        players.progress = options.playersProgress;
        check.players = SimulatePlayers(start, check.solve.route, players);
        if (check.players->gaveUp) {
            check.players.reset();
            check.gaveUp = true;
        }
    }
    return check;
}

std::string DescribeCheck(const LevelCheck& check) {
    std::string out = DescribeSolve(check.solve, "check");
    if (check.gaveUp) return out;
    out += Sprintf("check: reachable cells %d\n", static_cast<std::int64_t>(check.reach.cells.size()));
    if (!check.reach.exhausted) {
        out += Sprintf("check: the exploration stopped at its budget of %d states; more may be reachable\n",
                       check.reach.states);
    }
    for (const UnreachableItem& item : check.unreachable) {
        out += Sprintf("check: unreachable %s at (%d, %d)\n", ItemName(item.kind), item.gridX, item.gridY);
    }
    if (check.needs) {
        out += *check.needs == 0 ? std::string("check: needs no special move\n")
                                 : "check: needs " + SpecialMoveNames(*check.needs) + "\n";
    }
    if (check.difficulty) {
        const MoveRoom& hardest = check.difficulty->hardest;
        out += Sprintf("check: difficulty %d; hardest move at (%d, %d)\n", check.difficulty->score, hardest.cell.first,
                       hardest.cell.second);
    }
    if (check.players) out += DescribePlayers(*check.players);
    for (const DeadEnd& dead : check.reach.deadEnds) {
        out += Sprintf("check: dead end at (%s, %s)\n", Pixels(dead.x, "x"), Pixels(dead.y, "y"));
    }
    const int problems = check.Problems();
    out += Sprintf("check: %d %s\n", problems, problems == 1 ? "problem" : "problems");
    return out;
}

std::string DescribePlayers(const PlayersResult& players) {
    std::string out = Sprintf("check: players: %s clear within %d tries\n", DescribeClearRates(players), TriesCounted);
    std::string worst;
    const int deaths = players.NoviceDeaths();
    for (const DeathCount& d : players.Worst()) {
        if (!worst.empty()) worst += ", ";
        worst += Sprintf("(%d, %d) %d%%", d.cell.first, d.cell.second,
                         static_cast<std::int64_t>(std::lround(100.0 * d.count / deaths)));
    }
    out += "check: deaths: " + (worst.empty() ? std::string("none") : worst) + "\n";
    if (const int cut = players.CutShort(); cut > 0) {
        out += Sprintf("check: %d of the players' runs stopped at their budget of steps\n", cut);
    }
    return out;
}

std::string CheckJson(const LevelCheck& check) {
    using nlohmann::json;
    json out = json::object();
    const SolveResult& solve = check.solve;
    out["winnable"] = check.Winnable();
    if (check.Winnable()) {
        out["steps"] = solve.route.Inputs.size();
    } else {
        out["furthest"] = {{"x", solve.furthestX}, {"y", solve.furthestY}};
    }
    out["searchBudgetRanOut"] = solve.outcome == SolveResult::Outcome::NoRoute && !solve.exhausted;
    out["nodes"] = solve.nodes;
    out["gaveUp"] = check.gaveUp;
    out["reachableCells"] = check.reach.cells.size();
    out["states"] = check.reach.states;
    out["explorationBudgetRanOut"] = !check.reach.exhausted && !check.gaveUp;
    json items = json::array();
    for (const UnreachableItem& item : check.unreachable) {
        items.push_back({{"kind", ItemName(item.kind)}, {"x", item.gridX}, {"y", item.gridY}});
    }
    out["unreachable"] = items;
    if (check.needs) {
        json needs = json::array();
        for (int m = 0; m < SpecialMoveCount; ++m) {
            const auto move = static_cast<SpecialMove>(m);
            if ((*check.needs & Bit(move)) != 0) needs.push_back(SpecialMoveName(move));
        }
        out["needs"] = needs;
    } else {
        out["needs"] = nullptr;
    }
    if (check.difficulty) {
        const MoveRoom& hardest = check.difficulty->hardest;
        out["difficulty"] = check.difficulty->score;
        // Shares as whole percentages: the same on every machine.
        out["hardestMove"] = {{"x", hardest.cell.first},
                              {"y", hardest.cell.second},
                              {"step", hardest.step},
                              {"roomPercent", std::lround(hardest.room * 100)},
                              {"survivalPercent", std::lround(hardest.survival * 100)}};
    } else {
        out["difficulty"] = nullptr;
        out["hardestMove"] = nullptr;
    }
    if (check.players) {
        const PlayersResult& players = *check.players;
        json profiles = json::object();
        for (int p = 0; p < ProfileCount; ++p) {
            const ProfileOutcome& o = players.profiles[static_cast<size_t>(p)];
            // Mean time and deaths to the hundredth: the same on every machine.
            profiles[PlayerProfiles()[static_cast<size_t>(p)].name] = {
                {"runs", o.runs},
                {"clearPercent", o.ClearPercent()},
                {"meanDeaths", std::round(o.MeanDeaths() * 100) / 100},
                {"meanClearSeconds", std::round(o.MeanClearSeconds() * 100) / 100},
                {"cutShort", o.cutShort}};
        }
        json map = json::array();
        for (const DeathCount& d : players.deathMap) map.push_back({{"x", d.cell.first}, {"y", d.cell.second}, {"count", d.count}});
        out["players"] = {{"profiles", profiles}, {"noviceDeaths", map}};
    } else {
        out["players"] = nullptr;
    }
    json dead = json::array();
    for (const DeadEnd& end : check.reach.deadEnds) dead.push_back({{"x", end.x}, {"y", end.y}});
    out["deadEnds"] = dead;
    out["problems"] = check.Problems();
    return out.dump() + "\n";
}

}  // namespace cloudhop
