#pragma once

#include <cstdint>

namespace cloudhop {

// What happened in the world during one step, for the layer above to turn
// into sounds. The world itself plays nothing.
enum class WorldEvent : std::uint16_t {
    Jumped = 1 << 0,
    Died = 1 << 1,
    Respawned = 1 << 2,
    Stomped = 1 << 3,
    Bumped = 1 << 4,
    Won = 1 << 5,
    ClimbingStarted = 1 << 6,  // the climbing noise starts
    ClimbingStopped = 1 << 7,  // and stops
    Collected = 1 << 8,        // a coin: touched, or out of a bumped block
    CheckpointReached = 1 << 9,
    Retried = 1 << 10,  // back at the last flag at once, without dying first
};

class WorldEvents {
public:
    void Add(WorldEvent e) { bits_ |= static_cast<std::uint16_t>(e); }
    bool Has(WorldEvent e) const { return (bits_ & static_cast<std::uint16_t>(e)) != 0; }
    bool Empty() const { return bits_ == 0; }
    void Clear() { bits_ = 0; }
    bool operator==(const WorldEvents&) const = default;

private:
    std::uint16_t bits_ = 0;
};

}  // namespace cloudhop
