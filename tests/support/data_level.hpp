#pragma once

// The level in the repository's data/ folder, loaded once per test binary,
// for tests that play the shipped geometry with scripted inputs.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "world/search/replay.hpp"
#include "world/play/world.hpp"

namespace cloudhop::testing_support {

inline std::string SourcePath(const std::string& relative) {
    return std::string(CLOUDHOP_SOURCE_DIR) + "/" + relative;
}

// A level folder of the source tree (level.json, entities.json and
// settings.json), loaded once per folder for the whole test binary.
inline const LoadedLevel& LevelIn(const std::string& folder) {
    static std::map<std::string, LoadedLevel> loaded;
    if (auto it = loaded.find(folder); it != loaded.end()) return it->second;
    const std::string dir = SourcePath(folder) + "/";
    auto level = LoadLevel(dir + "level.json", dir + "entities.json", dir + "settings.json");
    EXPECT_TRUE(level) << level.error().Message();
    return loaded.emplace(folder, std::move(*level)).first->second;
}

inline const LoadedLevel& DataLevel() { return LevelIn("data"); }

// The shipped tiles with no frogs, the player starting at (x, y).
inline World TilesOnlyWorld(const LoadedLevel& level, float x, float y) {
    auto world = World::New(*level.tiles, {}, level.art, *level.enemyArt);
    EXPECT_TRUE(world) << world.error().Message();
    world->player().SetStart(x, y);
    return std::move(*world);
}

// Whether the player's shape overlaps a solid pixel of the tiles.
inline bool PlayerInsideTiles(const World& world) {
    const Player& p = world.player();
    const PhysicsBody& b = p.Body;
    return !p.IsDead() && world.Tiles().Collides(b.X, b.Y, b.W, b.H, p.currentSprite());
}

}  // namespace cloudhop::testing_support
