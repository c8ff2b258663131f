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

// Cells a player must land on: the floor of an island no wider than
// `islandColumns` with a pit or a hazard on both sides, and the first cells
// at the foot of a wall he drops from, going right.
std::vector<GridCell> OnlyLandings(const TileMap& tiles, const Pickups& pickups, const std::set<GridCell>& hazards,
                                   const LayoutRules& rules) {
    std::set<GridCell> touch;
    for (const TouchTile& t : pickups.Tiles()) touch.emplace(t.GridX, t.GridY);
    std::set<GridCell> solid;
    std::int64_t bottom = 0;
    for (const PlacedTile& t : tiles.Tiles) {
        bottom = std::max<std::int64_t>(bottom, t.GridY);
        if (tiles.IsWaterTile(t.Name) || tiles.IsLadderTile(t.Name) || tiles.IsNoCollisionTile(t.Name)) continue;
        if (!touch.contains({t.GridX, t.GridY})) solid.emplace(t.GridX, t.GridY);
    }
    const auto floor = [&](std::int64_t x, std::int64_t y) {
        return !solid.contains({x, y}) && solid.contains({x, y + 1});
    };
    std::set<GridCell> landings;
    for (const GridCell& below : solid) {
        const std::int64_t x = below.first;
        const std::int64_t y = below.second - 1;
        if (!floor(x, y) || floor(x - 1, y)) continue;  // each stretch of floor once, from its left end
        std::int64_t end = x;
        while (floor(end + 1, y)) ++end;
        const bool wallLeft = solid.contains({x - 1, y}) && solid.contains({x - 1, y - 1});
        // A pit: below, a hazard or nothing before any ground.
        const auto gap = [&](std::int64_t c) {
            for (std::int64_t r = y; r <= bottom; ++r) {
                if (hazards.contains({c, r})) return true;
                if (solid.contains({c, r})) return false;
            }
            return true;
        };
        const bool gapLeft = gap(x - 1);
        const bool gapRight = gap(end + 1);
        if (gapLeft && gapRight && end - x + 1 <= rules.islandColumns) {
            for (std::int64_t c = x; c <= end; ++c) landings.emplace(c, y);
        }
        if (wallLeft) {
            for (std::int64_t c = x; c <= std::min(end, x + 2); ++c) landings.emplace(c, y);
        }
    }
    return {landings.begin(), landings.end()};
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
    for (const GridCell& cell : OnlyLandings(tiles, pickups, hazards, rules)) guarded(cell, "the only landing at");
    std::ranges::stable_sort(issues, [](const LayoutIssue& a, const LayoutIssue& b) { return a.cell < b.cell; });
    return issues;
}

}  // namespace cloudhop
