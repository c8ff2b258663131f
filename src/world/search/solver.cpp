#include "world/search/solver.hpp"

#include "world/search/goal.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <queue>
#include <unordered_map>
#include <unordered_set>


#include "world/base/commons.hpp"
#include "world/base/level_json.hpp"

namespace cloudhop {
namespace {

constexpr std::uint8_t L = PlayerInput::Left;
constexpr std::uint8_t R = PlayerInput::Right;
constexpr std::uint8_t U = PlayerInput::Up;
constexpr std::uint8_t D = PlayerInput::Down;

// The moves: an input held for one step, and two longer ones that walk or
// jump toward the exit for four steps, to cover open ground in fewer
// nodes. Holding up after a jump keeps the key down (no new jump) and the
// jump at its full height; letting go while it rises cuts it (below);
// climbing is up or down on a ladder; down alone ducks.
constexpr std::uint8_t Toward = 0x80;  // stands for left or right, whichever leads to the exit
struct Move {
    std::uint8_t mask;
    std::uint8_t steps;
};
constexpr Move Moves[] = {
    {Toward, 4}, {Toward | U, 4}, {R, 1}, {R | U, 1}, {L, 1}, {L | U, 1},
    {U, 1},      {0, 1},          {D, 1}, {R | D, 1}, {L | D, 1},
};

// Letting go of up while a jump rises cuts it, and every step of the rise
// could be the one: a different height each, too many ways to try. So up
// stays held through the rise except after these many steps of it, which
// gives a few hops of different heights besides the full jump. A way that
// needs the cut at another moment is not found, nor the lowest hop of all:
// up pressed early in the air and let go on the step of take-off.
constexpr int CutAfterSteps[] = {1, 2, 4, 8};
constexpr float StepGravity = PhysicsBody::Gravity * StepSeconds;

// States closer than this are taken as the same: the player's box to the
// pixel where it stands, climbs or may still jump late (take-off points
// decide the widest gap), to a few pixels in the air; its vertical speed to
// one step of gravity (two merged jumps a step apart in their rise, such as
// a late jump with a plain one from further back); frogs and the other foes
// near it to a quarter of a cell. The sideways speed is left out: every
// step sets it afresh from the keys.
constexpr float GroundCell = 1;
constexpr float AirCell = 4;
constexpr float SpeedCell = StepGravity;
constexpr float FrogCell = 16;
// Frogs further away sideways than this do not tell states apart.
constexpr float FrogRange = 2 * TileSize;
// Every earlier state in the same place (a square of this size) makes the
// next one look this many steps further from the exit, so that waiting
// through frog phases or jumping on the spot cannot hold up the rest of the
// search. Such states are put off, never dropped.
constexpr float PlaceCell = 16;
constexpr double Crowding = 2;

std::int32_t Cell(float v, float size) {
    const double q = std::floor(static_cast<double>(v) / size);
    return static_cast<std::int32_t>(std::clamp(q, -2.0e9, 2.0e9));
}

std::int32_t Nearest(float v, float size) {
    const double q = std::round(static_cast<double>(v) / size);
    return static_cast<std::int32_t>(std::clamp(q, -2.0e9, 2.0e9));
}

class Key {
public:
    void Put(std::int32_t v) {
        char raw[sizeof v];
        std::memcpy(raw, &v, sizeof v);
        bytes_.append(raw, sizeof v);
    }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

std::string KeyOf(const World& world) {
    Key key;
    const Player& player = world.player();
    const PhysicsBody& p = player.Body;
    // Where a late jump may still start, the take-off point counts as on
    // the ground.
    const bool held = p.OnGround || player.IsClimbing() || player.LateJumpSteps() > 0;
    key.Put(Cell(p.X, held ? GroundCell : AirCell));
    key.Put(Cell(p.Y, held ? GroundCell : AirCell));
    key.Put(Nearest(p.VY, SpeedCell));
    key.Put(static_cast<std::int32_t>(p.OnGround) | static_cast<std::int32_t>(p.GravityEnabled) << 1 |
            static_cast<std::int32_t>(player.IsClimbing()) << 2 |
            static_cast<std::int32_t>(player.FacingRight()) << 3 |
            static_cast<std::int32_t>(player.Input().up()) << 4 | static_cast<std::int32_t>(JumpCuttable(player)) << 5 |
            static_cast<std::int32_t>(player.SafeSteps() > 0) << 6);
    // A late jump and an early press change what the next steps can do.
    key.Put(player.LateJumpSteps() | player.QueuedJumpSteps() << 8);
    // So does the flag a death brings him back to.
    key.Put(world.Checkpoint() ? static_cast<std::int32_t>(world.Checkpoint()->Index) : -1);
    const float bottom = world.Tiles().BottomBound();
    for (const auto& frog : world.frogs()) {
        const PhysicsBody& f = frog.Body;
        if (frog.Dead || std::abs(f.X - p.X) > FrogRange || f.Y > bottom) continue;
        key.Put(Cell(frog.StartX(), 1));
        key.Put(Cell(frog.StartY(), 1));
        key.Put(Cell(f.X, FrogCell));
        key.Put(Cell(f.Y, FrogCell));
        key.Put(static_cast<std::int32_t>(frog.State()) | static_cast<std::int32_t>(frog.FacingRight()) << 2);
    }
    // The other foes count as frogs do, each known by where it started.
    const auto putFoe = [&](const auto& foe, std::int32_t kind) {
        const PhysicsBody& f = foe.Body;
        if (foe.Dead || std::abs(f.X - p.X) > FrogRange || f.Y > bottom) return;
        key.Put(Cell(foe.StartX(), 1));
        key.Put(Cell(f.X, FrogCell));
        key.Put(Cell(f.Y, FrogCell));
        key.Put(kind | static_cast<std::int32_t>(foe.Stomped()) << 4 |
                static_cast<std::int32_t>(foe.FacingRight()) << 5);
    };
    for (const auto& snail : world.snails()) putFoe(snail, 1);
    for (const auto& bee : world.bees()) putFoe(bee, 2);
    for (const auto& slime : world.slimes()) putFoe(slime, 3);
    for (const auto& fish : world.fish()) putFoe(fish, 4 | static_cast<std::int32_t>(fish.Out()) << 3);
    // A used block can change the way for good.
    key.Put(-1);
    for (const std::int64_t index : world.BumpedBlocks()) key.Put(static_cast<std::int32_t>(index));
    return key.Take();
}

// A distinct state the search reached, and how.
struct Node {
    std::int64_t parent;
    std::int64_t steps;  // from the start
    Goal::Estimate estimate;
    double crowding;
    Move move;
    std::int32_t respawnSteps = 0;  // after the move: dead, nothing held, until back at the flag
};

std::int64_t PlaceOf(const Player& player) {
    const PhysicsBody& p = player.Body;
    const std::int64_t x = Cell(p.X, PlaceCell);
    const std::int64_t y = Cell(p.Y, PlaceCell);
    return (x * 4 + (player.IsClimbing() ? 1 : 0)) * (std::int64_t{1} << 32) + y;
}

// A move not yet tried from a state (move >= 0), or a state whose moves
// are still to be queued (move < 0). Moves are queued with a hopeful guess
// of what they gain and only tried, on a copy of the world, when their
// turn comes; most are never tried.
struct Open {
    double f;
    double h;
    std::int64_t order;
    std::int64_t node;
    int move;
};

// The smallest f first; among equals the one nearer the exit, then the
// older: the order depends on nothing but the search itself.
struct Later {
    bool operator()(const Open& a, const Open& b) const {
        if (a.f != b.f) return a.f > b.f;
        if (a.h != b.h) return a.h > b.h;
        return a.order > b.order;
    }
};

Replay RouteTo(const std::vector<Node>& nodes, std::int64_t node, Move last) {
    std::vector<std::pair<Move, std::int32_t>> chain{{last, 0}};
    for (; node > 0; node = nodes[static_cast<size_t>(node)].parent) {
        chain.emplace_back(nodes[static_cast<size_t>(node)].move, nodes[static_cast<size_t>(node)].respawnSteps);
    }
    Replay route;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        route.Inputs.insert(route.Inputs.end(), it->first.steps, PlayerInput{it->first.mask});
        route.Inputs.insert(route.Inputs.end(), static_cast<size_t>(it->second), PlayerInput{});
    }
    return route;
}

std::vector<std::pair<float, float>> TrailOf(World world, const Replay& route) {
    std::vector<std::pair<float, float>> trail;
    trail.reserve(route.Inputs.size());
    for (const PlayerInput input : route.Inputs) {
        world.Step(input);
        const PhysicsBody& p = world.player().Body;
        trail.emplace_back(p.X + p.W / 2, p.Y + p.H / 2);
    }
    return trail;
}

}  // namespace

// In the air, past the late jump and past any cut, up does nothing but
// queue a jump for landing, and pressing it on the step after landing jumps
// the same; down does nothing but show the ducking pose on the step of
// landing. Moves from there leave both alone, so that the search does not
// carry a queue or a held key through every fall.
bool InPlainFall(const Player& player) {
    return !player.Body.OnGround && !player.IsClimbing() && player.LateJumpSteps() == 0 && !JumpCuttable(player);
}

// Whether the moves from here must keep up held: a cuttable rise, but not
// at one of the steps where the cut is tried.
bool HoldsUp(const Player& player) {
    if (!JumpCuttable(player)) return false;
    const double rise = std::round((double{player.Body.VY} - Player::JumpVelocity) / StepGravity);
    return std::ranges::find(CutAfterSteps, static_cast<int>(rise)) == std::end(CutAfterSteps);
}

std::int64_t NodeBudgetFor(const TileMap& tiles) {
    constexpr std::int64_t Base = 1000000;
    constexpr std::int64_t PerColumn = 10000;
    const auto [left, right] = tiles.WorldBounds();
    const double columns = (double{right} - left) / TileSize;
    if (!(columns > 100)) return Base;
    return Base + PerColumn * TruncToInt64(std::min(columns - 100, 1.0e5));
}

int StepUntilRespawned(World& world, int limit) {
    int steps = 0;
    while (world.player().IsDead() && steps < limit) {
        world.Step(PlayerInput{});
        ++steps;
    }
    return steps;
}

SolveResult Solve(const World& level, const SolveOptions& options) {
    World start = level;
    if (!start.SharesFoeMoves()) start.ShareFoeMoves();
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    SolveResult result;
    result.furthestX = start.player().Body.X;
    result.furthestY = start.player().Body.Y;
    if (start.WonAtStep() > 0) {
        result.outcome = SolveResult::Outcome::Winnable;
        return result;
    }
    const Goal goal(start.Tiles(), start.player().Body);
    if (!goal.Exists()) {
        result.exhausted = true;
        return result;
    }
    const float bottom = start.Tiles().BottomBound();
    const std::int64_t budget = options.nodeBudget > 0 ? options.nodeBudget : NodeBudgetFor(start.Tiles());
    // From the level's start, a death without a flag only starts it over;
    // from anywhere else that can be the way on.
    const bool restartHelps = start.StepCount() > 0;

    std::vector<Node> nodes{{-1, 0, goal.From(start.player().Body), 0, {0, 0}}};
    // A node's world is kept as long as moves from it may still be tried.
    std::vector<std::unique_ptr<World>> worlds;
    worlds.push_back(std::make_unique<World>(start));
    std::unordered_set<std::string> seen{KeyOf(start)};
    std::unordered_map<std::int64_t, int> visits{{PlaceOf(start.player()), 1}};
    std::priority_queue<Open, std::vector<Open>, Later> open;
    std::int64_t order = 0;
    double nearest = nodes[0].estimate.steps;
    open.push({options.greed * nearest, nearest, order++, 0, -1});
    result.states = 1;

    while (!open.empty()) {
        if (options.stop.stop_requested() ||
            (options.secondsLimit > 0 && result.nodes % 256 == 0 &&
             std::chrono::duration<double>(Clock::now() - began).count() > options.secondsLimit)) {
            result.outcome = SolveResult::Outcome::GaveUp;
            return result;
        }
        const Open entry = open.top();
        open.pop();
        const Node from = nodes[static_cast<size_t>(entry.node)];
        const std::uint8_t toward = from.estimate.toward;
        if (entry.move < 0) {
            ++result.expanded;
            const Player& player = worlds[static_cast<size_t>(entry.node)]->player();
            const bool holdUp = HoldsUp(player);
            const bool plainFall = InPlainFall(player);
            for (int m = 0; m < static_cast<int>(std::size(Moves)); ++m) {
                const Move move = Moves[m];
                if ((move.mask & Toward) != 0 && toward == 0) continue;
                if (holdUp && (move.mask & U) == 0) continue;
                if (plainFall && (move.mask & (U | D)) != 0) continue;
                // Walking toward the exit is hoped to gain its steps; the
                // truth comes when the move is tried.
                const bool gains = toward != 0 && ((move.mask & Toward) != 0 || (move.mask & (L | R | D)) == toward);
                const double hoped = gains ? std::max(0.0, from.estimate.steps - move.steps) : from.estimate.steps;
                const double g = static_cast<double>(from.steps + move.steps);
                open.push({g + options.greed * hoped + from.crowding, hoped, order++, entry.node, m});
            }
            continue;
        }
        if (result.nodes >= budget) return result;
        ++result.nodes;
        Move move = Moves[entry.move];
        if ((move.mask & Toward) != 0) move.mask = static_cast<std::uint8_t>((move.mask & ~Toward) | toward);
        World next = *worlds[static_cast<size_t>(entry.node)];
        std::uint8_t taken = 0;
        bool died = false;
        bool banned = false;
        while (taken < move.steps) {
            const PlayerInput input{move.mask};
            if (options.forbidden != 0) {
                const Player before = next.player();
                next.Step(input);
                banned = (SpecialMovesOf(before, input, next) & options.forbidden) != 0;
            } else {
                next.Step(input);
            }
            ++taken;
            if (banned) break;
            if (next.WonAtStep() > 0) break;
            if (next.player().IsDead()) {
                died = true;
                break;
            }
        }
        if (banned) continue;
        std::int32_t respawnSteps = 0;
        if (died) {
            // Without a flag a death starts the level over: nothing gained.
            if (!next.Checkpoint() && !restartHelps) continue;
            respawnSteps = StepUntilRespawned(next);
            if (next.player().IsDead()) continue;
        }
        if (next.WonAtStep() > 0) {
            result.outcome = SolveResult::Outcome::Winnable;
            result.route = RouteTo(nodes, entry.node, {move.mask, taken});
            result.trail = TrailOf(start, result.route);
            return result;
        }
        const Player& player = next.player();
        // Below every tile nothing can catch the fall.
        if (!player.IsClimbing() && player.Body.Y > bottom) continue;
        if (!seen.insert(KeyOf(next)).second) continue;
        ++result.states;
        const Goal::Estimate estimate = goal.From(player.Body);
        if (estimate.steps < nearest) {
            nearest = estimate.steps;
            result.furthestX = player.Body.X;
            result.furthestY = player.Body.Y;
        }
        const std::int64_t steps = from.steps + taken + respawnSteps;
        const double crowding = Crowding * visits[PlaceOf(player)]++;
        const auto id = static_cast<std::int64_t>(nodes.size());
        nodes.push_back({entry.node, steps, estimate, crowding, move, respawnSteps});
        worlds.push_back(std::make_unique<World>(std::move(next)));
        open.push({static_cast<double>(steps) + options.greed * estimate.steps + crowding, estimate.steps, order++,
                   id, -1});
    }
    result.exhausted = true;
    return result;
}

std::string SolveHeadline(const SolveResult& result, const char* prefix) {
    switch (result.outcome) {
        case SolveResult::Outcome::Winnable:
            return Sprintf("%s: winnable in %d steps", prefix, static_cast<std::int64_t>(result.route.Inputs.size()));
        case SolveResult::Outcome::GaveUp:
            return Sprintf("%s: gave up after %d nodes", prefix, result.nodes);
        case SolveResult::Outcome::NoRoute:
            break;
    }
    const auto x = leveljson::FormatFloat32(result.furthestX, "x");
    const auto y = leveljson::FormatFloat32(result.furthestY, "y");
    return Sprintf("%s: no route found; furthest point (%s, %s)", prefix, x ? *x : std::string("NaN"),
                   y ? *y : std::string("NaN"));
}

std::string DescribeSolve(const SolveResult& result, const char* prefix) {
    std::string out = SolveHeadline(result, prefix) + "\n";
    if (result.outcome == SolveResult::Outcome::NoRoute && !result.exhausted) {
        out += Sprintf("%s: the search stopped at its budget of %d nodes; a longer search may find a route\n",
                       prefix, result.nodes);
    }
    return out;
}

}  // namespace cloudhop
