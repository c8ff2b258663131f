#include "world/search/layout_rules.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "world/base/commons.hpp"

namespace cloudhop {
namespace {

std::int64_t CellOf(float v) { return TruncToInt64(std::floor(v / TileSize)); }

// Every cell a foe's box overlapped while the level ran on its own.
std::set<GridCell> FoeCells(const World& start, int steps) {
    std::set<GridCell> cells;
    World world = start;
    const auto cover = [&](const auto& foes) {
        for (const auto& foe : foes) {
            const PhysicsBody& b = foe.Body;
            for (std::int64_t y = CellOf(b.Y); y <= CellOf(b.Y + b.H - 1); ++y) {
                for (std::int64_t x = CellOf(b.X); x <= CellOf(b.X + b.W - 1); ++x) cells.emplace(x, y);
            }
        }
    };
    for (int i = 0; i < steps; ++i) {
        cover(world.frogs());
        cover(world.snails());
        cover(world.bees());
        cover(world.slimes());
        cover(world.fish());
        // The player stays out of the way: far above, where no foe goes.
        world.player().Body.Y = -100000;
        world.Step(PlayerInput{});
    }
    return cells;
}

}  // namespace

std::vector<LayoutIssue> CheckLayout(const World& start, const LayoutRules& rules) {
    std::vector<LayoutIssue> issues;
    const TileMap& tiles = start.Tiles();
    const Pickups pickups = Pickups::Find(tiles);

    std::vector<GridCell> flags;
    std::set<GridCell> hazards;
    for (const TouchTile& t : pickups.Tiles()) {
        if (t.Kind == TouchKind::Checkpoint) flags.emplace_back(t.GridX, t.GridY);
        if (t.Kind == TouchKind::Hazard) hazards.emplace(t.GridX, t.GridY);
    }
    std::vector<GridCell> exits;
    std::set<GridCell> ladders;
    for (const PlacedTile& t : tiles.Tiles) {
        if (tiles.IsWaterTile(t.Name)) hazards.emplace(t.GridX, t.GridY);
        if (tiles.IsLadderTile(t.Name)) ladders.emplace(t.GridX, t.GridY);
        if (t.Name == World::ExitTileName) exits.emplace_back(t.GridX, t.GridY);
    }
    std::ranges::sort(flags);
    std::ranges::sort(exits);

    // Stretches without a flag, from the start to the exit.
    if (!exits.empty()) {
        const PhysicsBody& p = start.player().Body;
        std::int64_t from = CellOf(p.X + p.W / 2);
        const std::int64_t exit = exits.front().first;
        std::vector<std::int64_t> stops;
        for (const GridCell& f : flags) {
            if (f.first > from && f.first < exit) stops.push_back(f.first);
        }
        stops.push_back(exit);
        for (const std::int64_t to : stops) {
            if (to - from > rules.flaglessColumns) {
                issues.push_back(
                    {{from, 0}, Sprintf("%d columns without a flag from column %d to %d", to - from, from, to)});
            }
            from = to;
        }
    }

    // A flag close before a hazard ahead of it, on its level or below.
    for (const GridCell& f : flags) {
        for (std::int64_t ahead = 1; ahead < rules.flagToHazard; ++ahead) {
            const auto near = std::ranges::find_if(
                hazards, [&](const GridCell& h) { return h.first == f.first + ahead && h.second >= f.second - 1; });
            if (near == hazards.end()) continue;
            issues.push_back({f, Sprintf("the flag at (%d, %d) is %d %s before a hazard", f.first, f.second, ahead,
                                         std::string(ahead == 1 ? "cell" : "cells"))});
            break;
        }
    }

    // Foes where a player must stop or cannot see them coming.
    const std::set<GridCell> foes = FoeCells(start, rules.watchSteps);
    const auto guarded = [&](const GridCell& cell, const char* what) {
        if (foes.contains(cell)) {
            issues.push_back({cell, Sprintf("a foe walks or hops at %s (%d, %d)", what, cell.first, cell.second)});
        }
    };
    for (const GridCell& l : ladders) {
        if (!ladders.contains({l.first, l.second + 1})) guarded(l, "the foot of the ladder at");
        if (!ladders.contains({l.first, l.second - 1})) guarded({l.first, l.second - 1}, "the top of the ladder at");
    }
    for (const GridCell& e : exits) {
        for (std::int64_t before = 1; before <= 2; ++before)
            guarded({e.first - before, e.second}, "the way into the exit at");
    }
    std::ranges::stable_sort(issues, [](const LayoutIssue& a, const LayoutIssue& b) { return a.cell < b.cell; });
    return issues;
}

}  // namespace cloudhop
