// Collision tests against the tile map: the plain list walk with
// pixel-by-pixel sampling against the cell index with solid masks, on the
// shipped level (or a generated one like it) and on one 100 times larger.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <functional>
#include <cstdio>
#include <map>
#include <optional>
#include <random>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/base/level_json.hpp"
#include "world/play/physics.hpp"
#include "world/level/settings.hpp"
#include "world/art/spritesheet.hpp"
#include "world/level/tile.hpp"
#include "support/reference_tiles.hpp"

namespace cloudhop {
namespace {

using Rng = std::mt19937_64;

// The four tile classes of settings.json, read without the settings module.
Settings ReadClasses() {
    Settings s;
    auto bytes = ReadWholeFile(resolveResourcePath("settings.json"));
    if (!bytes) return s;
    auto root = leveljson::Parse(*bytes);
    if (!root) return s;
    // The order of these lists must match the order of the field names below, because the callback
    // gets each field's position and appends the item texts to lists[field]. A missing file or
    // unreadable JSON returns the settings with all four lists empty.
    std::vector<std::string>* lists[] = {&s.WaterTiles, &s.LadderTiles, &s.NoCollisionTiles, &s.SpecialBlockTiles};
    (void)leveljson::ForEachField(*root, {"water_tiles", "ladder_tiles", "no_collision_tiles", "special_block_tiles"},
                                  [&](size_t field, const leveljson::Value& v) -> Result<> {
                                      for (const auto& item : v.items) lists[field]->push_back(item.text);
                                      return {};
                                  });
    return s;
}

// Builds a w by h RGBA image that starts fully transparent, sets alpha 255 wherever solid(column,
// row) holds, and cuts one sprite covering the whole image. For 64 by 64 that is 16384 bytes.
SpritePtr Shape(const std::string& name, std::int64_t w, std::int64_t h,
                const std::function<bool(std::int64_t, std::int64_t)>& solid) {
    RGBAImage image;
    image.Width = w;
    image.Height = h;
    image.Pixels.assign(static_cast<size_t>(w * h * 4), 0);
    for (std::int64_t r = 0; r < h; ++r) {
        for (std::int64_t c = 0; c < w; ++c) {
            // Byte 3 of each four-byte pixel is alpha: for c=2, r=1, w=64 the index is (64+2)*4+3
            // = 267.
            if (solid(c, r)) image.Pixels[static_cast<size_t>((r * w + c) * 4 + 3)] = 255;
        }
    }
    return NewSpriteFromSubTexture(image, name, 0, 0, w, h);
}

// About a hundred columns of ground with water gaps, stone platforms and a
// few special blocks, like the shipped level.
void GenerateLevel(TileMap& map, Settings& classes) {
    classes.WaterTiles = {"water_top", "water"};
    classes.LadderTiles = {"ladder_middle"};
    classes.NoCollisionTiles = {"deco_bush", "coin_gold", "sign_exit"};
    classes.SpecialBlockTiles = {"block_coin"};
    // The fixed seed gives the same platform rows on every run.
    Rng rng(7);
    for (std::int64_t x = 0; x < 100; ++x) {
        // Columns with x % 17 of 9 or 10 become two-wide water gaps: 9–10, 26–27, 43–44 and so on.
        const bool gap = x % 17 == 9 || x % 17 == 10;
        map.Place(gap ? "water_top" : "terrain_grass_top", x, 9, false);
        map.Place(gap ? "water" : "terrain_grass_center", x, 10, false);
        map.Place(gap ? "water" : "terrain_grass_bottom", x, 11, false);
        // Every ninth column starts a four-tile platform on rows 4 to 7, with a coin above its
        // second tile. Starts are 9 apart, so platforms never overlap.
        if (x % 9 == 3) {
            const std::int64_t row = 4 + static_cast<std::int64_t>(rng() % 4);
            for (std::int64_t k = 0; k < 4; ++k) map.Place("terrain_stone_top", x + k, row, false);
            map.Place("coin_gold", x + 1, row - 1, false);
        }
        if (x % 23 == 5) map.Place("block_coin_active", x, 5, false);
        if (x % 13 == 7) map.Place("deco_bush", x, 8, false);
    }
}

SpritesheetPtr GeneratedSheet() {
    auto sheet = std::make_shared<Spritesheet>();
    const auto full = [](std::int64_t, std::int64_t) { return true; };
    for (const char* name : {"terrain_grass_center", "terrain_grass_bottom", "block_coin_active", "block_coin"}) {
        sheet->Sprites[name] = Shape(name, 64, 64, full);
    }
    // Grass tops are solid from pixel row 10 down, and stone tops only in their top 40 rows. This
    // gives both collision paths partial masks to sample.
    sheet->Sprites["terrain_grass_top"] = Shape("terrain_grass_top", 64, 64, [](auto, auto r) { return r >= 10; });
    sheet->Sprites["terrain_stone_top"] = Shape("terrain_stone_top", 64, 64, [](auto, auto r) { return r < 40; });
    return sheet;
}

struct World {
    TileMap map{"level.json"};
    std::optional<testing_support::ReferenceTiles> reference;  // the same tiles, walked plainly
    std::vector<std::array<float, 2>> spots;  // box positions to test
};

SpritePtr BodyShape() {
    // A rounded figure inside a 48x64 box.
    return Shape("body", 48, 64, [](std::int64_t c, std::int64_t r) {
        // An ellipse centred between the middle pixels, with radii 24 and 32. Pixel (0, 31) gives
        // dx ≈ -0.979 and dy ≈ -0.016, a sum of about 0.959, so it is solid.
        const double dx = (static_cast<double>(c) - 23.5) / 24.0;
        const double dy = (static_cast<double>(r) - 31.5) / 32.0;
        return dx * dx + dy * dy <= 1.0;
    });
}

std::map<std::int64_t, World>& Worlds() {
    // Filled once by BuildWorlds and keyed by tile count, which is also the argument each
    // benchmark receives.
    static std::map<std::int64_t, World> worlds;
    return worlds;
}

const SpritePtr& Body() {
    static const SpritePtr body = BodyShape();
    return body;
}

void BuildWorlds() {
    TileMap base("level.json");
    Settings classes = ReadClasses();
    // When level.json does not load or has no tiles, the generated level is placed and its class
    // lists replace the ones that were read.
    const bool shipped = base.Load() && !base.Tiles.empty();
    if (!shipped) GenerateLevel(base, classes);
    SpritesheetPtr sheet = GeneratedSheet();
    bool tileSheet = false;
    // The tile sheet is used only with the shipped level. The generated level keeps the generated
    // shapes, whose names match its tiles.
    if (auto loaded = LoadSpritesheet("assets/spritesheet-tiles-default.xml"); loaded && shipped) {
        sheet = *loaded;
        tileSheet = true;
    }
    std::fprintf(stderr, "level: %s, %zu tiles; collision shapes: %s\n", shipped ? "shipped level.json" : "generated",
                 base.Tiles.size(), tileSheet ? "the tile sheet" : "generated");

    const auto [left, right] = base.WorldBounds();
    const float width = right - left;
    for (const int copies : {1, 100}) {
        World world;
        world.map.SetSettings(classes);
        world.map.SetPhysicsSheet(sheet);
        for (int k = 0; k < copies; ++k) {
            for (const PlacedTile& t : base.Tiles) {
                // Each copy is shifted right by the level's width in 64-pixel columns, truncated.
                // A width of 6400 moves each copy 100 columns.
                world.map.Place(t.Name, t.GridX + k * static_cast<std::int64_t>(width / 64), t.GridY, t.FlippedH);
            }
        }
        // Places a walking body would test: anywhere along the level, mostly
        // near the ground and the platforms.
        Rng rng(11);
        const float worldWidth = width * static_cast<float>(copies);
        for (int i = 0; i < 1024; ++i) {
            // x stays within 48 pixels of the right edge of all copies, so every box fits the
            // level's width. Seed 11 gives both benchmarks the same 1024 spots.
            const float x = left + std::uniform_real_distribution<float>(0, worldWidth - 48)(rng);
            const float y = std::uniform_real_distribution<float>(200, base.BottomBound() - 64)(rng);
            world.spots.push_back({x, y});
        }
        // Built after every placement, so the reference walk sees exactly the tiles the index
        // holds.
        world.reference.emplace(world.map.Tiles.Items(), classes, sheet);
        const auto tiles = static_cast<std::int64_t>(world.map.Tiles.size());
        Worlds().emplace(tiles, std::move(world));
    }
}

void Reference(benchmark::State& state) {
    // The argument is the tile count registered in main, so at() finds the world built for it.
    const World& world = Worlds().at(state.range(0));
    PhysicsBody body = NewPhysicsBody(0, 0, 48, 64);
    size_t i = 0;
    for (auto _ : state) {
        // Cycles through the 1024 spots so that successive iterations test different places.
        const auto& spot = world.spots[i++ % world.spots.size()];
        const SpritePtr shape = Body();
        benchmark::DoNotOptimize(world.reference->Collides(spot[0], spot[1], body.W, body.H, shape));
    }
}

void Indexed(benchmark::State& state) {
    const World& world = Worlds().at(state.range(0));
    PhysicsBody body = NewPhysicsBody(0, 0, 48, 64);
    // overlapsAny takes the body's mask through a callable, while the reference is handed the
    // sprite directly.
    const PhysicsBody::Shape shape = [] { return Body(); };
    size_t i = 0;
    for (auto _ : state) {
        const auto& spot = world.spots[i++ % world.spots.size()];
        body.X = spot[0];
        body.Y = spot[1];
        benchmark::DoNotOptimize(body.overlapsAny(world.map, shape));
    }
}

}  // namespace
}  // namespace cloudhop

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Runs after Initialize has consumed the benchmark flags and before registration, because one
    // pair of benchmarks is registered per world found.
    cloudhop::BuildWorlds();
    for (const auto& [tiles, world] : cloudhop::Worlds()) {
        benchmark::RegisterBenchmark("BM_OverlapsAny/reference", cloudhop::Reference)->ArgName("tiles")->Arg(tiles);
        benchmark::RegisterBenchmark("BM_OverlapsAny/indexed", cloudhop::Indexed)->ArgName("tiles")->Arg(tiles);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
