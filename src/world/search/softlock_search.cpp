#include "world/search/softlock_search.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace cloudhop {
namespace {

// Moving less than this does not count as getting away.
constexpr float WayOutDistance = 1;
// Standing this far off where the rules put him is still standing there.
constexpr float MisplacedBy = 1;

// The masks tried from a state, likeliest to move the player first; the
// ones with Up come again after a step with nothing held.
constexpr std::uint8_t TrialMasks[] = {1, 2, 4, 8, 5, 6, 9, 10, 0, 3, 7, 11, 12, 13, 14, 15};

bool Playing(const World& world) {
    return !world.player().IsDead() && !world.InVictory();
}

bool MovedAway(const PhysicsBody& from, const PhysicsBody& to) {
    return std::fabs(to.X - from.X) >= WayOutDistance || std::fabs(to.Y - from.Y) >= WayOutDistance;
}

bool TrialMoves(const World& start, std::uint8_t mask, bool releaseFirst, int steps) {
    World world = start;
    const PhysicsBody from = world.player().Body;
    for (int i = 0; i < steps; ++i) {
        const bool release = releaseFirst && i == 0;
        world.Step(PlayerInput{release ? std::uint8_t{0} : mask});
        if (!Playing(world) || MovedAway(from, world.player().Body)) return true;
    }
    return false;
}

// A state reached during the search, with the inputs that lead to it.
struct Node {
    World world;
    Replay path;
};

// Where the player is, coarsely: a search that reaches a new cell has got
// somewhere, and its state is kept to search on from.
using Place = std::tuple<std::int64_t, std::int64_t, bool>;
constexpr float PlaceSize = 16;

Place PlaceOf(const World& world) {
    const PhysicsBody& b = world.player().Body;
    return {static_cast<std::int64_t>(std::floor(b.X / PlaceSize)),
            static_cast<std::int64_t>(std::floor(b.Y / PlaceSize)), world.player().IsClimbing()};
}

constexpr size_t PoolLimit = 2048;
constexpr std::uint64_t RecentNodes = 64;
constexpr std::uint64_t ShortestRun = 20;
constexpr std::uint64_t LongestRun = 240;
constexpr std::uint64_t LongestHold = 30;

}  // namespace

SearchRandom::SearchRandom(std::uint64_t seed) : state_(seed) {}

std::uint64_t SearchRandom::Next() {
    // splitmix64: every draw is plain 64-bit arithmetic.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t SearchRandom::Below(std::uint64_t n) {
    // Draws from the top of the range that would favour small numbers are
    // thrown back.
    const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % n + 1) % n;
    while (true) {
        const std::uint64_t v = Next();
        if (v <= limit) return v % n;
    }
}

bool StandsByTheRules(const World& world) {
    const Player& player = world.player();
    const PhysicsBody& b = player.Body;
    if (!Playing(world) || player.IsClimbing() || !b.OnGround) return true;
    const TileMap& tiles = world.Tiles();
    const float feet = b.Y + b.H;
    const float middle = b.X + b.W / 2;
    const float ladderReach = Player::LadderReach;
    const bool onLadderTop = tiles.OverlapsLadder(middle - ladderReach, feet, 2 * ladderReach, 1) &&
                             !tiles.OverlapsLadder(middle - ladderReach, feet - 1, 2 * ladderReach, 1);
    // What holds him: something right under his shape, or a ledge's top
    // within reach of his sole, as at a rounded corner.
    const SpritePtr shape = player.currentSprite();
    const bool underShape = tiles.Collides(b.X, b.Y + MisplacedBy, b.W, b.H, shape);
    const float reach = Player::CornerRound;
    const bool ledgeTop = tiles.Collides(b.X - reach, feet, b.W + 2 * reach, MisplacedBy, nullptr);
    if (!underShape && !ledgeTop && !onLadderTop) return false;
    const auto top = player.LedgeTopAbove(tiles);
    return !top || feet - *top <= MisplacedBy;
}

bool HasWayOut(const World& world, int steps) {
    if (!Playing(world)) return true;
    for (const std::uint8_t mask : TrialMasks) {
        if (TrialMoves(world, mask, false, steps)) return true;
    }
    for (const std::uint8_t mask : TrialMasks) {
        if ((mask & PlayerInput::Up) != 0 && TrialMoves(world, mask, true, steps)) return true;
    }
    return false;
}

SoftlockSearchResult SearchSoftlocks(const World& start, const SoftlockSearchOptions& options) {
    SoftlockSearchResult result;
    SearchRandom random(options.seed);
    std::vector<Node> pool{Node{start, {}}};
    std::set<Place> seen{PlaceOf(start)};
    result.farthestX = start.player().Body.X;
    const auto finish = [&](const Replay* inputs, const PhysicsBody& at, bool misplaced) {
        if (inputs != nullptr) {
            result.found.emplace();
            result.found->inputs = *inputs;
            result.found->x = at.X;
            result.found->y = at.Y;
            result.found->misplaced = misplaced;
        }
        result.places = seen.size();
        return result;
    };
    const Replay none;
    if (!HasWayOut(start)) return finish(&none, start.player().Body, false);
    while (result.stepsPlayed < options.steps) {
        // Half the time one of the newest states: the search pushes on
        // from where it last got to.
        const std::uint64_t recent = std::min<std::uint64_t>(RecentNodes, pool.size());
        const std::uint64_t pick = random.Below(2) == 0 ? pool.size() - 1 - random.Below(recent)
                                                        : random.Below(pool.size());
        Node node = pool[pick];
        std::uint64_t run = ShortestRun + random.Below(LongestRun - ShortestRun + 1);
        std::uint8_t mask = 0;
        std::uint64_t hold = 0;
        while (run-- > 0 && result.stepsPlayed < options.steps) {
            if (hold == 0) {
                mask = static_cast<std::uint8_t>(random.Below(16));
                hold = 1 + random.Below(LongestHold);
            }
            --hold;
            const PhysicsBody before = node.world.player().Body;
            node.world.Step(PlayerInput{mask});
            node.path.Inputs.push_back(PlayerInput{mask});
            ++result.stepsPlayed;
            if (!Playing(node.world)) break;
            const PhysicsBody& b = node.world.player().Body;
            if (!MovedAway(before, b)) {
                if (!HasWayOut(node.world)) return finish(&node.path, b, false);
                if (!StandsByTheRules(node.world)) return finish(&node.path, b, true);
            }
            result.farthestX = std::max(result.farthestX, b.X);
            if (seen.insert(PlaceOf(node.world)).second) {
                if (pool.size() >= PoolLimit) {
                    pool[1 + random.Below(pool.size() - 1)] = node;
                } else {
                    pool.push_back(node);
                }
            }
        }
    }
    return finish(nullptr, start.player().Body, false);
}

}  // namespace cloudhop
