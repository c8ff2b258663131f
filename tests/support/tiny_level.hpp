#pragma once

// Small levels from rows of text for the searches' tests, and the limits of
// the movement (the widest gap, the highest ledge) measured on the real
// rules, so that cases can sit exactly at them whatever the constants are.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "world/play/world.hpp"
#include "support/tiny_world.hpp"

namespace cloudhop::testing_support {

inline constexpr std::uint8_t R = PlayerInput::Right;
inline constexpr std::uint8_t U = PlayerInput::Up;
inline constexpr std::uint8_t D = PlayerInput::Down;

// A level from rows of text, with extra tile art and frogs, made into
// worlds as often as needed.
struct Level {
    std::vector<std::string> rows;
    std::vector<std::pair<std::int64_t, std::int64_t>> frogs = {};
    std::map<char, std::string> legend = {};
    std::vector<SpritePtr> art = {};
    std::function<void(Settings&)> classes = {};
    // Foes of any kind, after the frogs.
    std::vector<PlacedEntity> foes = {};

    World Make() const {
        Settings settings = TinySettings();
        if (classes) classes(settings);
        std::vector<SpritePtr> sprites;
        const auto tiles = TinyTileSheet();
        for (const auto& [name, sprite] : tiles->Sprites) sprites.push_back(sprite);
        sprites.insert(sprites.end(), art.begin(), art.end());
        TileMap map("unused-level.json");
        map.SetSettings(settings);
        map.SetPhysicsSheet(SheetOf(sprites));
        Build(map, rows, legend);
        std::vector<PlacedEntity> placements;
        for (auto [x, y] : frogs) placements.push_back({"frog_idle", x, y, false});
        placements.insert(placements.end(), foes.begin(), foes.end());
        enemies::EnemyArtCache enemyArt(TinyEnemySheet());
        auto player = LoadPlayerArt(*TinyCharacterSheet());
        EXPECT_TRUE(player);
        auto world = World::New(map, placements, WorldArt{*player}, enemyArt);
        EXPECT_TRUE(world) << world.error().Message();
        return std::move(*world);
    }
};

// Whether some plain run-up and jump wins: duck-walk a few steps once
// landed, which places the run-up finer than a walking step (ducking and
// walking steps together reach every point two thirds of a pixel apart),
// hold right for a number of steps, on past the edge for a late jump, then
// hold right and up until the level is won or the player is lost.
inline bool SomeRunUpWins(const Level& level) {
    World landed = level.Make();
    while (!landed.player().Body.OnGround && landed.StepCount() < 100) landed.Step(PlayerInput{});
    for (int duck = 0; duck < 5; ++duck) {
        World runUp = landed;
        for (int i = 0; i < duck; ++i) runUp.Step(PlayerInput{static_cast<std::uint8_t>(R | D)});
        for (int walk = 0; walk < 80; ++walk) {
            World world = runUp;
            for (int i = 0; i < 150; ++i) {
                world.Step(PlayerInput{static_cast<std::uint8_t>(R | U)});
                if (world.WonAtStep() > 0) return true;
                if (world.player().IsDead() || world.player().Body.Y > world.Tiles().BottomBound()) break;
            }
            runUp.Step(PlayerInput{R});
        }
    }
    return false;
}

// The largest value in [low, high] for which `wins` holds, given that it
// holds at `low`, fails at `high` and turns only once.
inline int Limit(int low, int high, const std::function<bool(int)>& wins) {
    EXPECT_TRUE(wins(low));
    EXPECT_FALSE(wins(high));
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (wins(mid) ? low : high) = mid;
    }
    return low;
}

// A gap of `width` pixels between ground that ends at x = 256 and ground
// that starts again `width` pixels further, with the exit beyond it.
inline Level Gap(int width) {
    const int cells = width / 64;
    const int part = width % 64;
    std::string ground = "####" + std::string(static_cast<size_t>(cells), '.') + (part > 0 ? "f" : "#") + "#####";
    // Water a cell down, so that a fall into the gap ends soon.
    const int pooled = cells + (part > 0 ? 1 : 0);
    std::string pool = "####" + std::string(static_cast<size_t>(pooled), '~') + std::string(ground.size() - 4 - static_cast<size_t>(pooled), '#');
    std::string exit(ground.size(), '.');
    exit[exit.size() - 2] = 'E';
    const std::string far = "far_" + std::to_string(part);
    return Level{{std::string(ground.size(), '.'), std::string(ground.size(), '.'), std::string(ground.size(), '.'),
                  std::string(ground.size(), '.'), exit, ground, pool},
                 {},
                 {{'f', far}},
                 {SolidFromColumn(far, part)}};
}

// A wall from x = 256 on whose top is `height` pixels above the ground,
// with the exit on it.
inline Level Ledge(int height) {
    const int surface = 320 - height;
    const int topRow = surface / 64;
    const std::string name = "top_" + std::to_string(surface % 64);
    std::vector<std::string> rows(6, "..........");
    rows[5] = "##########";
    for (int row = topRow; row < 5; ++row) rows[static_cast<size_t>(row)] = row == topRow ? "....tttttt" : "....######";
    rows[static_cast<size_t>((surface - 1) / 64)][7] = 'E';
    return Level{rows, {}, {{'t', name}}, {SolidSprite(name, 64, 64, surface % 64)}};
}

}  // namespace cloudhop::testing_support
