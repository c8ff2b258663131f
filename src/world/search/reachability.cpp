#include "world/search/reachability.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "world/base/commons.hpp"
#include "world/search/solver.hpp"

namespace cloudhop {
namespace {

constexpr std::uint8_t L = PlayerInput::Left;
constexpr std::uint8_t R = PlayerInput::Right;
constexpr std::uint8_t U = PlayerInput::Up;
constexpr std::uint8_t D = PlayerInput::Down;

// The solver's moves, each held for one step where the player stands,
// climbs or may still jump late, and for two in the air or ducking: the
// whole of what can be reached, not the way to one place, so no move leads
// anywhere in particular.
constexpr std::uint8_t Masks[] = {R, R | U, L, L | U, U, 0, D, R | D, L | D};

// While a jump rises, letting go of Up is tried only after these many
// steps of the rise (as the solver does, but on both parities of the
// two-step moves in the air): a few hops besides the full jump.
constexpr int CutAfterSteps[] = {1, 2, 3, 4, 7, 8};

// States closer than this count as one, coarser than the solver's: the
// exploration must cover every state of the level, not one way through
// it. On the ground, on a ladder or where a late jump may still start the
// box counts to two pixels, which every move there leaves (a step of
// walking goes three, a duck-walk, held for two steps, two and a half); in
// the air to sixteen pixels, its vertical speed to two steps of gravity,
// which a move in the air changes.
constexpr float GroundGrain = 2;
constexpr float ClimbGrain = 2;
constexpr float AirGrain = 16;
constexpr int AirSteps = 2;
constexpr float SpeedGrain = AirSteps * PhysicsBody::Gravity * StepSeconds;

// How far the exact solver may look from a dead end's first state to prove
// that the exit can still be reached from there after all.
constexpr std::int64_t ConfirmNodes = 200000;

// Edge targets that are not states.
constexpr std::int32_t ToExit = -1;
constexpr std::int32_t ToFall = -2;

std::int32_t Grain(float v, float size) {
    const double q = std::floor(static_cast<double>(v) / size);
    return static_cast<std::int32_t>(std::clamp(q, -2.0e9, 2.0e9));
}

// Where the player stands, climbs or may still jump late, every step counts.
bool Held(const Player& player) {
    return player.Body.OnGround || player.IsClimbing() || player.LateJumpSteps() > 0;
}

bool MustHoldUp(const Player& player) {
    if (!JumpCuttable(player)) return false;
    const double rise = std::round((double{player.Body.VY} - Player::JumpVelocity) / (PhysicsBody::Gravity * StepSeconds));
    return std::ranges::find(CutAfterSteps, static_cast<int>(rise)) == std::end(CutAfterSteps);
}

// A 64-bit FNV-1a hash of the state's grained values. Two different states
// share a hash about once in 10^12 levels of a few million states; the
// exploration would then miss a branch, never invent one.
class Hash {
public:
    void Put(std::int32_t v) {
        std::uint8_t raw[sizeof v];
        std::memcpy(raw, &v, sizeof v);
        for (const std::uint8_t b : raw) {
            value_ ^= b;
            value_ *= 0x100000001b3ULL;
        }
    }
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

std::uint64_t KeyOf(const World& world) {
    Hash key;
    const Player& player = world.player();
    const PhysicsBody& p = player.Body;
    if (player.IsClimbing()) {
        // On a ladder a step climbs two pixels or walks three sideways; what
        // Up did before does not matter until he leaves it.
        key.Put(Grain(p.X, ClimbGrain));
        key.Put(Grain(p.Y, ClimbGrain));
        key.Put(static_cast<std::int32_t>(player.FacingRight()) | 1 << 8);
        key.Put(world.Checkpoint() ? static_cast<std::int32_t>(world.Checkpoint()->Index) : -1);
        return key.Value();
    }
    const bool held = Held(player);
    key.Put(Grain(p.X, held ? GroundGrain : AirGrain));
    key.Put(Grain(p.Y, held ? GroundGrain : AirGrain));
    key.Put(held ? 0 : static_cast<std::int32_t>(std::lround(p.VY / SpeedGrain)));
    key.Put(static_cast<std::int32_t>(p.OnGround) | static_cast<std::int32_t>(p.GravityEnabled) << 1 |
            static_cast<std::int32_t>(player.IsClimbing()) << 2 |
            static_cast<std::int32_t>(player.FacingRight()) << 3 |
            static_cast<std::int32_t>(player.Input().up()) << 4 |
            static_cast<std::int32_t>(JumpCuttable(player)) << 5);
    key.Put(player.LateJumpSteps() | player.QueuedJumpSteps() << 8);
    key.Put(world.Checkpoint() ? static_cast<std::int32_t>(world.Checkpoint()->Index) : -1);
    // Not the foes, nor the blocks used: near a foe the states of every
    // phase of its hops would be told apart, and each foe stomped or block
    // bumped would double the states of the rest of the level, too many to
    // explore. The first state met stands for the others.
    return key.Value();
}

// Where a death leads: the flag, the blocks used and the foes still alive
// decide it; the foes' phases at that moment are taken from the first such
// death, so that each death need not be played out.
std::uint64_t RespawnKeyOf(const World& world) {
    Hash key;
    key.Put(world.Checkpoint() ? static_cast<std::int32_t>(world.Checkpoint()->Index) : -1);
    key.Put(static_cast<std::int32_t>(world.frogs().size()));
    key.Put(static_cast<std::int32_t>(world.snails().size()));
    key.Put(static_cast<std::int32_t>(world.bees().size()));
    for (const std::int64_t index : world.BumpedBlocks()) key.Put(static_cast<std::int32_t>(index));
    return key.Value();
}

// The level's cells, with room above it for jumps: which ones the living
// player overlapped and which ones he stood or climbed in.
class CellMarks {
public:
    static constexpr std::uint8_t Touched = 1;
    static constexpr std::uint8_t Stood = 2;

    explicit CellMarks(const TileMap& tiles) {
        bool first = true;
        std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (const PlacedTile& tile : tiles.Tiles) {
            if (first) {
                minX = maxX = tile.GridX;
                minY = maxY = tile.GridY;
                first = false;
            }
            minX = std::min(minX, tile.GridX);
            maxX = std::max(maxX, tile.GridX);
            minY = std::min(minY, tile.GridY);
            maxY = std::max(maxY, tile.GridY);
        }
        minY = std::min<std::int64_t>(minY, 0) - Headroom;
        const std::int64_t columns = maxX - minX + 1;
        const std::int64_t rows = maxY - minY + 2;
        if (first || columns <= 0 || rows <= 0 || columns > MaxCells || rows > MaxCells || columns * rows > MaxCells) {
            return;
        }
        left_ = minX;
        top_ = minY;
        columns_ = columns;
        rows_ = rows;
        marks_.assign(static_cast<size_t>(columns * rows), 0);
    }

    void MarkBody(const PhysicsBody& p) {
        // Cells the box overlaps strictly, as a touch counts.
        const std::int64_t x0 = TruncToInt64(std::floor(p.X / TileSize));
        const std::int64_t x1 = TruncToInt64(std::ceil((double{p.X} + p.W) / TileSize)) - 1;
        const std::int64_t y0 = TruncToInt64(std::floor(p.Y / TileSize));
        const std::int64_t y1 = TruncToInt64(std::ceil((double{p.Y} + p.H) / TileSize)) - 1;
        for (std::int64_t y = y0; y <= y1 && y - y0 < 4; ++y) {
            for (std::int64_t x = x0; x <= x1 && x - x0 < 4; ++x) mark(x, y, Touched);
        }
    }

    void MarkStanding(const PhysicsBody& p) {
        const std::int64_t x = TruncToInt64(std::floor((double{p.X} + p.W / 2) / TileSize));
        const std::int64_t y = TruncToInt64(std::floor((double{p.Y} + p.H - 1) / TileSize));
        mark(x, y, Stood);
    }

    std::vector<GridCell> Cells(std::uint8_t mark) const {
        std::vector<GridCell> out;
        for (std::int64_t x = 0; x < columns_; ++x) {
            for (std::int64_t y = 0; y < rows_; ++y) {
                if ((marks_[static_cast<size_t>(y * columns_ + x)] & mark) != 0) out.emplace_back(x + left_, y + top_);
            }
        }
        return out;
    }

private:
    static constexpr std::int64_t Headroom = 4;
    static constexpr std::int64_t MaxCells = std::int64_t{1} << 24;

    void mark(std::int64_t x, std::int64_t y, std::uint8_t what) {
        x -= left_;
        y -= top_;
        if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return;
        marks_[static_cast<size_t>(y * columns_ + x)] |= what;
    }

    std::int64_t left_ = 0, top_ = 0, columns_ = 0, rows_ = 0;
    std::vector<std::uint8_t> marks_;  // by cell, row by row
};

// How a move ended.
enum class Ending { Alive, Won, Died, Fell };

struct Played {
    Ending ending = Ending::Alive;
    SpecialMoves used = 0;
};

// One move: the keys held for one step, or two in the air, stopping at a
// win, a death or a fall below every tile. The cells the living player
// overlaps go to `marks`.
Played Play(World& world, std::uint8_t mask, CellMarks* marks, std::int64_t& steps) {
    const PlayerInput input{mask};
    const int length = Held(world.player()) ? ((mask & D) == 0 || world.player().IsClimbing() ? 1 : 2) : AirSteps;
    const float bottom = world.Tiles().BottomBound();
    Played played;
    for (int i = 0; i < length; ++i) {
        const Player before = world.player();
        world.Step(input);
        ++steps;
        played.used |= SpecialMovesOf(before, input, world);
        const Player& player = world.player();
        if (world.WonAtStep() > 0) {
            played.ending = Ending::Won;
            break;
        }
        if (player.IsDead()) {
            played.ending = Ending::Died;
            break;
        }
        // Below every tile nothing can catch the fall, and nothing ends it.
        if (!player.IsClimbing() && player.Body.Y > bottom) {
            played.ending = Ending::Fell;
            break;
        }
        if (marks != nullptr) marks->MarkBody(player.Body);
    }
    return played;
}

struct Node {
    std::int32_t parent;
    std::uint8_t mask;
    bool standing;
    float x, y;  // the box's top-left corner
};

// The state a node stands for, played again from the start: each move as
// the exploration played it, a death played out to the respawn.
World Rebuild(const World& start, const std::vector<Node>& nodes, std::int32_t id) {
    std::vector<std::uint8_t> masks;
    for (; id > 0; id = nodes[static_cast<size_t>(id)].parent) masks.push_back(nodes[static_cast<size_t>(id)].mask);
    World world = start;
    std::int64_t steps = 0;
    for (auto it = masks.rbegin(); it != masks.rend(); ++it) {
        if (Play(world, *it, nullptr, steps).ending == Ending::Died) StepUntilRespawned(world);
    }
    return world;
}

GridCell CentreCell(const Node& node, const PhysicsBody& shape) {
    return {TruncToInt64(std::floor((double{node.x} + shape.W / 2) / TileSize)),
            TruncToInt64(std::floor((double{node.y} + shape.H / 2) / TileSize))};
}

// The regions of states from which the exit cannot be reached, each found
// by cells next to each other, and one state to show for each: the first
// found standing or climbing there, or else the first found at all.
std::vector<std::int32_t> DeadEndRegions(const std::vector<Node>& nodes, const std::vector<bool>& dead,
                                         const PhysicsBody& shape) {
    std::map<GridCell, std::int32_t> cellOf;  // cell -> its first dead state
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!dead[i]) continue;
        cellOf.emplace(CentreCell(nodes[i], shape), static_cast<std::int32_t>(i));
    }
    std::map<GridCell, GridCell> parent;
    for (const auto& [cell, first] : cellOf) parent[cell] = cell;
    const auto root = [&](GridCell c) {
        while (parent[c] != c) c = parent[c] = parent[parent[c]];
        return c;
    };
    for (const auto& [cell, first] : cellOf) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                const GridCell next{cell.first + dx, cell.second + dy};
                if (!cellOf.contains(next)) continue;
                const GridCell a = root(cell), b = root(next);
                if (a != b) parent[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    std::map<GridCell, std::int32_t> shown;  // region -> the state shown
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!dead[i]) continue;
        const GridCell region = root(CentreCell(nodes[i], shape));
        const auto at = shown.find(region);
        const auto id = static_cast<std::int32_t>(i);
        if (at == shown.end()) {
            shown.emplace(region, id);
        } else if (!nodes[static_cast<size_t>(at->second)].standing && nodes[i].standing) {
            at->second = id;
        }
    }
    std::vector<std::int32_t> out;
    for (const auto& [region, id] : shown) out.push_back(id);
    return out;
}

}  // namespace

bool WinsWithout(const World& start, const std::vector<std::uint8_t>& way, SpecialMoves without) {
    World world = start;
    std::int64_t steps = 0;
    for (const std::uint8_t mask : way) {
        const Played played = Play(world, mask, nullptr, steps);
        if ((played.used & without) != 0) return false;
        if (played.ending == Ending::Won) return true;
        if (played.ending == Ending::Fell) return false;
        if (played.ending == Ending::Died) {
            StepUntilRespawned(world);
            if (world.player().IsDead()) return false;
        }
    }
    return false;
}

bool Reachability::Touches(std::int64_t gridX, std::int64_t gridY) const {
    return std::binary_search(touched.begin(), touched.end(), GridCell{gridX, gridY});
}

std::int64_t StateBudgetFor(const TileMap& tiles) {
    constexpr std::int64_t Base = 500000;
    constexpr std::int64_t PerColumn = 10000;
    const auto [left, right] = tiles.WorldBounds();
    const double columns = (double{right} - left) / TileSize;
    if (!(columns > 100)) return Base;
    return Base + PerColumn * TruncToInt64(std::min(columns - 100, 1.0e5));
}

Reachability ExploreReach(const World& level, const ReachOptions& options) {
    World start = level;
    if (!start.SharesFoeMoves()) start.ShareFoeMoves();
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    Reachability result;
    const std::int64_t budget = options.stateBudget > 0 ? options.stateBudget : StateBudgetFor(start.Tiles());
    CellMarks marks(start.Tiles());

    std::vector<Node> nodes;
    std::vector<std::unique_ptr<World>> worlds;
    std::unordered_map<std::uint64_t, std::int32_t> ids;
    std::unordered_map<std::uint64_t, std::int32_t> respawns;
    std::vector<std::int32_t> edges;
    std::vector<SpecialMoves> edgeMoves;  // the special moves each edge makes
    std::vector<std::uint8_t> edgeMasks;  // and its keys
    std::vector<std::int64_t> edgeStart{0};

    const auto add = [&](World&& world, std::int32_t parent, std::uint8_t mask) {
        const PhysicsBody& p = world.player().Body;
        const bool standing = p.OnGround || world.player().IsClimbing();
        if (standing) marks.MarkStanding(p);
        const auto id = static_cast<std::int32_t>(nodes.size());
        nodes.push_back({parent, mask, standing, p.X, p.Y});
        worlds.push_back(std::make_unique<World>(std::move(world)));
        return id;
    };
    if (start.WonAtStep() > 0) {
        result.exitReached = true;
        result.exhausted = true;
        return result;
    }
    ids.emplace(KeyOf(start), 0);
    if (!start.player().IsDead()) marks.MarkBody(start.player().Body);
    add(World(start), -1, 0);

    size_t id = 0;
    for (; id < nodes.size(); ++id) {
        if (options.stop.stop_requested() ||
            (options.secondsLimit > 0 && id % 256 == 0 &&
             std::chrono::duration<double>(Clock::now() - began).count() > options.secondsLimit)) {
            result.gaveUp = true;
            break;
        }
        if (static_cast<std::int64_t>(nodes.size()) >= budget) break;
        const World& from = *worlds[id];
        const Player& player = from.player();
        const bool holdUp = MustHoldUp(player);
        const bool plainFall = InPlainFall(player);
        for (const std::uint8_t mask : Masks) {
            if (holdUp && (mask & U) == 0) continue;
            if (plainFall && (mask & (U | D)) != 0) continue;
            World next = from;
            const Played played = Play(next, mask, &marks, result.steps);
            const auto link = [&](std::int32_t to) {
                edges.push_back(to);
                edgeMoves.push_back(played.used);
                edgeMasks.push_back(mask);
            };
            if (played.ending == Ending::Won) {
                result.exitReached = true;
                link(ToExit);
                continue;
            }
            if (played.ending == Ending::Fell) {
                link(ToFall);
                continue;
            }
            std::uint64_t respawn = 0;
            if (played.ending == Ending::Died) {
                respawn = RespawnKeyOf(next);
                if (const auto known = respawns.find(respawn); known != respawns.end()) {
                    link(known->second);
                    continue;
                }
                result.steps += StepUntilRespawned(next);
                if (next.player().IsDead()) continue;
            }
            const auto [at, added] = ids.emplace(KeyOf(next), static_cast<std::int32_t>(nodes.size()));
            const std::int32_t to = at->second;
            link(to);
            if (played.ending == Ending::Died) respawns.emplace(respawn, to);
            if (added) add(std::move(next), static_cast<std::int32_t>(id), mask);
        }
        edgeStart.push_back(static_cast<std::int64_t>(edges.size()));
        worlds[id].reset();
    }
    result.states = static_cast<std::int64_t>(nodes.size());
    result.exhausted = !result.gaveUp && id == nodes.size();
    result.cells = marks.Cells(CellMarks::Stood);
    result.touched = marks.Cells(CellMarks::Touched);
    worlds.clear();
    ids = {};
    if (!result.exitReached || !result.exhausted) return result;

    // Whether the exit is still reached with each special move left out.
    for (int m = 0; m < SpecialMoveCount; ++m) {
        const SpecialMoves without = Bit(static_cast<SpecialMove>(m));
        // Each state found keeps the edge it was found by.
        std::vector<std::int64_t> by(nodes.size(), -1);
        std::vector<std::int32_t> todo{0};
        by[0] = -2;
        std::int64_t exit = -1;
        std::int32_t exitFrom = -1;
        for (size_t head = 0; head < todo.size() && exit < 0; ++head) {
            const auto from = static_cast<size_t>(todo[head]);
            for (auto e = edgeStart[from]; e < edgeStart[from + 1] && exit < 0; ++e) {
                if ((edgeMoves[static_cast<size_t>(e)] & without) != 0) continue;
                const std::int32_t to = edges[static_cast<size_t>(e)];
                if (to == ToExit) {
                    exit = e;
                    exitFrom = static_cast<std::int32_t>(from);
                }
                if (to < 0 || by[static_cast<size_t>(to)] != -1) continue;
                by[static_cast<size_t>(to)] = e;
                todo.push_back(to);
            }
        }
        if (exit < 0) {
            result.exitNeeds |= without;
            continue;
        }
        std::vector<std::uint8_t>& way = result.waysWithout[static_cast<size_t>(m)];
        way.push_back(edgeMasks[static_cast<size_t>(exit)]);
        for (std::int32_t at = exitFrom; at > 0;) {
            const std::int64_t e = by[static_cast<size_t>(at)];
            way.push_back(edgeMasks[static_cast<size_t>(e)]);
            // The edge's source: the state whose edge range holds it.
            const auto source = std::upper_bound(edgeStart.begin(), edgeStart.end(), e) - edgeStart.begin() - 1;
            at = static_cast<std::int32_t>(source);
        }
        std::ranges::reverse(way);
    }
    edgeMoves = {};
    edgeMasks = {};
    if (!options.deadEnds) return result;

    // Which states still lead to the exit: back from the ones that touch it.
    std::vector<std::int64_t> backStart(nodes.size() + 1, 0);
    for (size_t from = 0; from < nodes.size(); ++from) {
        for (auto e = edgeStart[from]; e < edgeStart[from + 1]; ++e) {
            if (edges[static_cast<size_t>(e)] >= 0) ++backStart[static_cast<size_t>(edges[static_cast<size_t>(e)]) + 1];
        }
    }
    std::partial_sum(backStart.begin(), backStart.end(), backStart.begin());
    std::vector<std::int32_t> back(static_cast<size_t>(backStart.back()));
    std::vector<std::int64_t> fill(backStart.begin(), backStart.end() - 1);
    std::vector<bool> dead(nodes.size(), true);
    std::vector<std::int32_t> queue;
    for (size_t from = 0; from < nodes.size(); ++from) {
        for (auto e = edgeStart[from]; e < edgeStart[from + 1]; ++e) {
            const std::int32_t to = edges[static_cast<size_t>(e)];
            if (to >= 0) back[static_cast<size_t>(fill[static_cast<size_t>(to)]++)] = static_cast<std::int32_t>(from);
            if (to == ToExit && dead[from]) {
                dead[from] = false;
                queue.push_back(static_cast<std::int32_t>(from));
            }
        }
    }
    edges = {};
    for (size_t head = 0; head < queue.size(); ++head) {
        const auto to = static_cast<size_t>(queue[head]);
        for (auto b = backStart[to]; b < backStart[to + 1]; ++b) {
            const auto from = static_cast<size_t>(back[static_cast<size_t>(b)]);
            if (!dead[from]) continue;
            dead[from] = false;
            queue.push_back(static_cast<std::int32_t>(from));
        }
    }
    // Each region is confirmed from its state by the exact solver: the
    // exploration merges states a few pixels apart, and a merged state may
    // still have had a way out.
    for (const std::int32_t shown : DeadEndRegions(nodes, dead, start.player().Body)) {
        if (options.stop.stop_requested()) {
            result.gaveUp = true;
            break;
        }
        SolveOptions confirm;
        confirm.nodeBudget = ConfirmNodes;
        confirm.stop = options.stop;
        const SolveResult way = Solve(Rebuild(start, nodes, shown), confirm);
        if (way.outcome == SolveResult::Outcome::Winnable) continue;
        const Node& node = nodes[static_cast<size_t>(shown)];
        result.deadEnds.push_back({node.x, node.y});
    }
    std::ranges::sort(result.deadEnds, [](const DeadEnd& a, const DeadEnd& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    return result;
}

}  // namespace cloudhop
