#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "world/level/tile.hpp"
#include "world/play/physics.hpp"

namespace cloudhop {

// The estimate of steps still needed to reach an exit. Across open space it
// is the distance to the nearest exit cell, sideways at walking speed and up
// or down at the speed of a jump. Around walls it follows a distance map over
// the grid's open cells (not wholly solid, not water), so that a way up a
// ladder or over a tower counts as getting nearer.
class Goal {
public:
    struct Estimate {
        double steps = std::numeric_limits<double>::infinity();
        std::uint8_t toward = 0;  // the key that walks toward the way out, if any
    };

    // `start` is the player's body at the start: the sky above it is kept
    // open in the map.
    Goal(const TileMap& tiles, const PhysicsBody& start);

    bool Exists() const { return !exits_.empty(); }
    Estimate From(const PhysicsBody& p) const;

private:
    struct Box {
        float x0, y0, x1, y1;
    };
    // Rows of open sky kept above the level, where jumps go.
    static constexpr std::int64_t Headroom = 3;
    static constexpr std::int64_t MaxCells = std::int64_t{1} << 22;

    double at(std::int64_t column, std::int64_t row) const;
    void mapDistances(const TileMap& tiles);

    std::vector<Box> exits_;
    std::int64_t left_ = 0, top_ = 0, columns_ = 0, rows_ = 0;
    std::vector<double> distance_;  // by cell, row by row
};

}  // namespace cloudhop
