#pragma once

// A 100-column level of the shipped kind, made in code: gaps over water, a
// raised step, a tower with a ladder, half platforms, stairs, a plateau and
// twelve frogs, with the exit at the far end. The solver benchmark plays it.

#include <cstdint>
#include <vector>

#include "world/level/entity.hpp"
#include "world/level/tile.hpp"

namespace cloudhop::bench {

inline void WideGround(TileMap& map, std::int64_t x0, std::int64_t x1, std::int64_t top) {
    for (std::int64_t x = x0; x <= x1; ++x) {
        map.Place("terrain_grass_top", x, top, false);
        for (std::int64_t y = top + 1; y <= 11; ++y) map.Place("terrain_grass_center", x, y, false);
    }
}

inline void WideWater(TileMap& map, std::int64_t x0, std::int64_t x1) {
    for (std::int64_t x = x0; x <= x1; ++x) {
        map.Place("water_top", x, 10, false);
        map.Place("water", x, 11, false);
    }
}

inline std::vector<PlacedEntity> BuildWideLevel(TileMap& map) {
    WideGround(map, 0, 9, 9);
    map.Place("block_coin_active", 5, 6, false);
    WideWater(map, 10, 11);
    WideGround(map, 12, 19, 9);
    WideGround(map, 20, 23, 8);
    WideWater(map, 24, 25);
    WideGround(map, 26, 33, 9);
    for (std::int64_t x = 27; x <= 31; ++x) map.Place("terrain_grass_half_mid", x, 6, false);
    WideWater(map, 34, 35);
    WideGround(map, 36, 39, 9);
    // A tower three rows high, climbed by the ladder in front of it.
    for (std::int64_t x = 40; x <= 45; ++x) {
        map.Place("terrain_stone_top", x, 6, false);
        map.Place("terrain_stone_center", x, 7, false);
        map.Place("terrain_stone_center", x, 8, false);
        for (std::int64_t y = 9; y <= 11; ++y) map.Place("terrain_grass_center", x, y, false);
    }
    map.Place("ladder_top", 39, 5, false);
    map.Place("ladder_middle", 39, 6, false);
    map.Place("ladder_middle", 39, 7, false);
    map.Place("ladder_bottom", 39, 8, false);
    WideGround(map, 46, 49, 9);
    WideWater(map, 50, 52);
    WideGround(map, 53, 60, 9);
    WideGround(map, 61, 64, 7);
    WideGround(map, 65, 70, 9);
    WideWater(map, 71, 72);
    WideGround(map, 73, 80, 9);
    for (std::int64_t x = 73; x <= 76; ++x) map.Place("terrain_grass_half_mid", x, 6, false);
    WideGround(map, 81, 81, 8);
    WideGround(map, 82, 82, 7);
    WideGround(map, 83, 89, 6);
    WideGround(map, 90, 99, 9);
    map.Place("sign_exit", 98, 8, false);

    std::vector<PlacedEntity> frogs;
    for (const std::int64_t x : {16, 28, 32, 37, 48, 55, 59, 68, 75, 79, 92, 95}) {
        frogs.push_back({"frog_idle", x, 8, x % 2 == 0});
    }
    return frogs;
}

}  // namespace cloudhop::bench
