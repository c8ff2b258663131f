#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "world/play/player_input.hpp"
#include "world/search/replay.hpp"
#include "world/play/world.hpp"

namespace cloudhop {

// Steps within which some input must move a living player: one second.
inline constexpr int WayOutSteps = 60;

// Whether some input moves the player away from where he stands in this
// world within `steps` steps. Each of the sixteen masks is held from now on,
// and each mask with Up also once after a step with nothing held, as a
// jump needs the key pressed afresh. A dead or winning player counts as
// free: the game moves him on by itself.
bool HasWayOut(const World& world, int steps = WayOutSteps);

// Whether the player stands as the rules of standing have him: on his
// sole, neither floating above what holds him (a ladder's top aside) nor
// sunk below a ledge's top at its corner, by more than a pixel. A player
// dead, winning, climbing or in the air passes.
bool StandsByTheRules(const World& world);

// A deterministic generator of random numbers whose every draw is worked
// out here, so that a seed gives the same search on every standard library.
class SearchRandom {
public:
    explicit SearchRandom(std::uint64_t seed);
    std::uint64_t Next();
    // A number from 0 to n - 1; n > 0.
    std::uint64_t Below(std::uint64_t n);

private:
    std::uint64_t state_;
};

struct SoftlockSearchOptions {
    std::int64_t steps = 100000;  // steps of random play in all
    std::uint64_t seed = 1;
};

// A place the player could not leave, or stood still in against the rules
// of standing: the inputs from the level's start that lead there, and
// where he stood after the last of them.
struct Softlock {
    Replay inputs;
    float x = 0;
    float y = 0;
    // He could move away but stood there sunk or floating.
    bool misplaced = false;
};

struct SoftlockSearchResult {
    std::int64_t stepsPlayed = 0;
    std::optional<Softlock> found;
    // How much of the level the search saw: the places (16 px squares,
    // climbing or not) the player stood in, and how far right he got.
    std::size_t places = 0;
    float farthestX = 0;
};

// Plays random inputs from `start` and from states reached on the way,
// preferring those that got somewhere new, and checks every state in which
// the player stood still with HasWayOut and StandsByTheRules. Stops at the
// first such place or after `options.steps` steps.
SoftlockSearchResult SearchSoftlocks(const World& start, const SoftlockSearchOptions& options);

}  // namespace cloudhop
