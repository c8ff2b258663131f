#pragma once

// A search for a winning run of a level under the world's real rules, for
// the designed levels' kept routes: best-first over world snapshots, with
// inputs held a few steps at a time, guided by the distance to the exit
// through open cells. It looks for a run without deaths. Test support, not
// a solver of every level: a budget caps it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <tuple>
#include <vector>

#include "world/base/commons.hpp"
#include "world/search/replay.hpp"
#include "world/level/tile.hpp"
#include "world/play/world.hpp"

namespace cloudhop::testing_support {

struct RouteSearchOptions {
    int chunk = 6;               // steps each choice of input is held
    size_t maxExpanded = 400000;  // choices tried before giving up
    size_t maxOpen = 30000;       // snapshots kept waiting at once
    float stepWeight = 1.0f;      // cost of a step against a pixel of distance
};

struct RouteSearchResult {
    bool won = false;
    Replay route;            // the inputs, then the victory's steps of nothing
    std::int64_t wonAtStep = 0;
    size_t expanded = 0;
    float bestDistance = 0;  // pixels to the exit at the closest point reached
    float bestX = 0, bestY = 0;
};

// Steps through open cells from each cell to the nearest exit; water and
// hazards are closed, as is everything solid.
class ExitDistance {
public:
    explicit ExitDistance(const TileMap& map) {
        if (map.Tiles.empty()) return;
        x0_ = map.Tiles[0].GridX;
        x1_ = x0_;
        y1_ = map.Tiles[0].GridY;
        for (const PlacedTile& t : map.Tiles) {
            x0_ = std::min(x0_, t.GridX);
            x1_ = std::max(x1_, t.GridX);
            y1_ = std::max(y1_, t.GridY);
        }
        y0_ = -4;
        width_ = x1_ - x0_ + 1;
        height_ = y1_ - y0_ + 1;
        closed_.assign(static_cast<size_t>(width_ * height_), false);
        distance_.assign(closed_.size(), Unknown);
        std::vector<std::pair<std::int64_t, std::int64_t>> exits;
        for (const PlacedTile& t : map.Tiles) {
            if (t.Name == "sign_exit") exits.emplace_back(t.GridX, t.GridY);
            const bool deadly = map.IsWaterTile(t.Name) || map.Touch().KindOf(t.Name) == TouchKind::Hazard;
            const bool open = !deadly && (map.IsLadderTile(t.Name) || map.IsNoCollisionTile(t.Name));
            if (!open && inside(t.GridX, t.GridY)) closed_[index(t.GridX, t.GridY)] = true;
        }
        std::deque<std::pair<std::int64_t, std::int64_t>> todo;
        for (auto [x, y] : exits) {
            if (!inside(x, y)) continue;
            distance_[index(x, y)] = 0;
            todo.emplace_back(x, y);
        }
        while (!todo.empty()) {
            const auto [x, y] = todo.front();
            todo.pop_front();
            const int d = distance_[index(x, y)];
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    const std::int64_t nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || !inside(nx, ny)) continue;
                    const size_t n = index(nx, ny);
                    if (closed_[n] || distance_[n] != Unknown) continue;
                    distance_[n] = d + 1;
                    todo.emplace_back(nx, ny);
                }
            }
        }
    }

    // Pixels from the body to the exit, roughly: cells to go times a cell.
    float Of(const PhysicsBody& b) const {
        const float cx = b.X + b.W / 2;
        const float fy = b.Y + b.H - 1;
        const auto gx = static_cast<std::int64_t>(std::floor(cx / TileSize));
        const auto gy = static_cast<std::int64_t>(std::floor(fy / TileSize));
        int best = Unknown;
        for (int dy = 0; dy >= -1; --dy) {
            if (inside(gx, gy + dy)) best = std::min(best, distance_[index(gx, gy + dy)]);
        }
        if (best == Unknown) return 1e7f;
        // Within the cell, nearer the cell the path leaves by.
        return static_cast<float>(best) * TileSize;
    }

private:
    static constexpr int Unknown = 1 << 29;
    bool inside(std::int64_t x, std::int64_t y) const { return x >= x0_ && x <= x1_ && y >= y0_ && y <= y1_; }
    size_t index(std::int64_t x, std::int64_t y) const {
        return static_cast<size_t>((y - y0_) * width_ + (x - x0_));
    }

    std::int64_t x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0, width_ = 0, height_ = 0;
    std::vector<bool> closed_;
    std::vector<int> distance_;
};

inline RouteSearchResult FindRoute(const World& start, const RouteSearchOptions& options = {}) {
    const ExitDistance distance(start.Tiles());
    static constexpr std::uint8_t Choices[] = {
        PlayerInput::Right,
        PlayerInput::Right | PlayerInput::Up,
        0,
        PlayerInput::Left,
        PlayerInput::Left | PlayerInput::Up,
        PlayerInput::Up,
        PlayerInput::Down,
    };
    struct Node {
        World world;
        std::shared_ptr<const Node> parent;
        std::uint8_t input = 0;
        float priority = 0;
    };
    using NodePtr = std::shared_ptr<const Node>;
    const auto later = [](const NodePtr& a, const NodePtr& b) { return a->priority > b->priority; };
    std::vector<NodePtr> open;
    // Time is part of a state, coarsely: waiting for a frog or a bee to go
    // by must count as getting somewhere.
    std::set<std::tuple<int, int, int, int, int, std::int64_t>> seen;
    const auto key = [](const World& w) {
        const PhysicsBody& b = w.player().Body;
        return std::tuple{static_cast<int>(std::floor(b.X / 4)), static_cast<int>(std::floor(b.Y / 4)),
                          static_cast<int>(std::floor(b.VY / 90)),
                          static_cast<int>(b.OnGround) | (static_cast<int>(w.player().IsClimbing()) << 1),
                          static_cast<int>(w.player().Input().up()), w.StepCount() / 30};
    };

    RouteSearchResult result;
    result.bestDistance = distance.Of(start.player().Body);
    auto root = std::make_shared<Node>(Node{start, nullptr, 0, 0});
    open.push_back(root);
    NodePtr winner;
    while (!open.empty() && result.expanded < options.maxExpanded && !winner) {
        std::pop_heap(open.begin(), open.end(), later);
        NodePtr node = open.back();
        open.pop_back();
        for (const std::uint8_t input : Choices) {
            World next = node->world;
            bool died = false;
            for (int i = 0; i < options.chunk && !next.InVictory(); ++i) {
                next.Step(PlayerInput{input});
                died = died || next.player().IsDead();
            }
            ++result.expanded;
            if (died) continue;
            if (!seen.insert(key(next)).second) continue;
            const float d = distance.Of(next.player().Body);
            if (d < result.bestDistance) {
                result.bestDistance = d;
                result.bestX = next.player().Body.X;
                result.bestY = next.player().Body.Y;
            }
            const float steps = static_cast<float>(next.StepCount());
            auto child = std::make_shared<Node>(
                Node{std::move(next), node, input, steps * options.stepWeight * 200.0f / StepsPerSecond + d * 2});
            if (child->world.InVictory()) {
                winner = child;
                break;
            }
            open.push_back(child);
            std::push_heap(open.begin(), open.end(), later);
        }
        if (open.size() > options.maxOpen) {
            std::sort_heap(open.begin(), open.end(), later);
            // sort_heap with `later` leaves the best last; keep the best half.
            open.erase(open.begin(), open.begin() + static_cast<long>(open.size() / 2));
            std::make_heap(open.begin(), open.end(), later);
        }
    }
    if (!winner) return result;

    std::vector<std::uint8_t> inputs;
    for (const Node* n = winner.get(); n->parent; n = n->parent.get()) inputs.push_back(n->input);
    std::reverse(inputs.begin(), inputs.end());
    World replay = start;
    for (const std::uint8_t input : inputs) {
        for (int i = 0; i < options.chunk && !replay.InVictory(); ++i) {
            replay.Step(PlayerInput{input});
            result.route.Inputs.push_back(PlayerInput{input});
        }
    }
    result.won = replay.InVictory();
    result.wonAtStep = replay.WonAtStep();
    for (int i = 0; i < World::VictorySteps; ++i) result.route.Inputs.push_back({});
    return result;
}

}  // namespace cloudhop::testing_support
