/*
 * Tests the tile map's indexed queries against the reference list walk on a random world, and
 * checks that the index stays correct when tiles are placed, replaced, removed and bumped, and
 * when classes and physics art change. A fixed seed makes each run draw the same world, boxes and
 * edits. Each round asks 300 random boxes every query and compares the answers with the reference.
 * Between rounds, random edits change the map, and some rounds swap the classes or the sheet. A
 * second test follows one small decoded map through a scripted series of edits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/physics.hpp"
#include "engine/tile.hpp"
#include "engine/tile_reference.hpp"
#include "world/fixtures.hpp"

// The indexed queries and mask collisions against the plain list walk with
// pixel-by-pixel sampling, on random worlds.
namespace cloudhop {
namespace {

using Rng = std::mt19937_64;

// Both ends are included: Int(rng, 0, 3) can return 0, 1, 2 or 3.
std::int64_t Int(Rng& rng, std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
}
// Draws from [lo, hi); the caller widens the float result to double.
float Real(Rng& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
bool Chance(Rng& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// Alpha values straddling the solid threshold, in blobs of random density.
SpritePtr RandomSprite(Rng& rng, const std::string& name, std::int64_t w, std::int64_t h) {
    // The chance that each pixel takes a value from the solid list rather than the clear list.
    const double density = Real(rng, 0.05f, 0.95f);
    const std::uint8_t solid[] = {11, 12, 128, 255};
    // 10 is the last value in the clear list and 11 the first in the solid list, so the indexed
    // and reference code must split alpha at the same point.
    const std::uint8_t clear[] = {0, 1, 9, 10};
    // Row-major alpha, read back by the lambda at r * w + c; a 0x0 sprite has an empty vector.
    std::vector<std::uint8_t> alpha(static_cast<size_t>(w * h));
    for (auto& a : alpha) a = Chance(rng, density) ? solid[Int(rng, 0, 3)] : clear[Int(rng, 0, 3)];
    return testing::AlphaSprite(name, w, h, [&](std::int64_t c, std::int64_t r) { return alpha[static_cast<size_t>(r * w + c)]; });
}

std::shared_ptr<Spritesheet> RandomSheet(Rng& rng) {
    auto sheet = std::make_shared<Spritesheet>();
    // Three cell-sized sprites, one wider and one narrower than a cell, one larger than a whole
    // cell, and the degenerate 1x1 and 0x0 cases. They are named s0 to s7 in this order.
    const std::pair<std::int64_t, std::int64_t> sizes[] = {{64, 64}, {64, 64}, {64, 64}, {70, 50},
                                                           {30, 64}, {1, 1}, {0, 0}, {130, 66}};
    int n = 0;
    for (auto [w, h] : sizes) {
        const std::string name = "s" + std::to_string(n++);
        sheet->Sprites[name] = RandomSprite(rng, name, w, h);
    }
    for (const char* name : {"water", "grass", "sign_exit"}) {
        sheet->Sprites[name] = RandomSprite(rng, name, 64, 64);
    }
    // A bump changes the shape completely, so a stale shape shows.
    sheet->Sprites["box_active"] = testing::FloorSprite("box_active", 0);
    sheet->Sprites["box"] = testing::FloorSprite("box", 64);
    return sheet;
}

// "missing", "ladder" and "crate_active" get no sprite from RandomSheet, so placements without art
// are exercised too.
const char* const Names[] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "missing", "water",
                             "ladder", "grass", "box_active", "box", "sign_exit", "crate_active"};

std::string RandomName(Rng& rng) { return Names[Int(rng, 0, std::size(Names) - 1)]; }

// The base classes stay fixed; s1 may also become water and s2 may become non-colliding, so
// calling this again between rounds can reclassify tiles that are already placed.
Settings RandomClasses(Rng& rng) {
    Settings s;
    s.WaterTiles = {"water"};
    s.LadderTiles = {"ladder"};
    s.NoCollisionTiles = {"grass"};
    s.SpecialBlockTiles = {"box"};
    if (Chance(rng, 0.3)) s.WaterTiles.push_back("s1");
    if (Chance(rng, 0.3)) s.NoCollisionTiles.push_back("s2");
    return s;
}

// Clusters where float cell edges behave differently: near the origin,
// across 2^22 (where cell walks give way to list walks) and at 2^24.
struct Cluster {
    std::int64_t x0, y0;
};
// Each cluster spans 15 columns from x0: 65530 to 65544 crosses column 65536 (65536 * 64 = 2^22),
// and 262140 to 262154 crosses column 262144 (262144 * 64 = 2^24).
const Cluster Clusters[] = {{-3, -2}, {65530, -2}, {262140, 1}};

void PlaceRandom(Rng& rng, TileMap& map) {
    const Cluster& c = Clusters[Int(rng, 0, std::size(Clusters) - 1)];
    // A 15x9 patch per cluster, so 250 placements often stack several tiles in one cell.
    map.Place(RandomName(rng), c.x0 + Int(rng, 0, 14), c.y0 + Int(rng, 0, 8), Chance(rng, 0.4));
}

// Edges that sit on or next to whole pixels, or anywhere.
float RandomCoordinate(Rng& rng, float base) {
    const float whole = std::floor(base + Real(rng, -100, 1000));
    switch (Int(rng, 0, 5)) {
        case 0: return whole;
        case 1: return std::nextafter(whole, -1e30f);
        case 2: return std::nextafter(whole, 1e30f);
        // Above 2^23, floats are at least one apart, so in the 2^24 cluster whole + 0.5 rounds to
        // a whole number.
        case 3: return whole + 0.5f;
        default: return base + Real(rng, -100, 1000);
    }
}

// Zero, negative, just under 32, and 128.5 (which spans at least three cells) cover the size edge
// cases.
float RandomSize(Rng& rng) {
    switch (Int(rng, 0, 6)) {
        case 0: return 0;
        case 1: return 64;
        case 2: return 128.5f;
        case 3: return -Real(rng, 0, 40);
        case 4: return std::nextafter(32.0f, 0.0f);
        default: return Real(rng, 0, 100);
    }
}

struct Box {
    float x, y, w, h;
};

Box RandomBox(Rng& rng) {
    const Cluster& c = Clusters[Int(rng, 0, std::size(Clusters) - 1)];
    const float bx = static_cast<float>(c.x0 * 64);
    const float by = static_cast<float>(c.y0 * 64);
    // The y offset is halved as well, so it falls within [-50, 500) of half the cluster's base y.
    return {RandomCoordinate(rng, bx), RandomCoordinate(rng, by) / 2, RandomSize(rng), RandomSize(rng)};
}

// Names in the order of Tiles, so a bump's effect can be checked index by index.
std::vector<std::string> NamesOf(const TileMap& map) {
    std::vector<std::string> names;
    for (const PlacedTile& t : map.Tiles) names.push_back(t.Name);
    return names;
}

void ExpectSameAnswers(Rng& rng, TileMap& map, const std::vector<SpritePtr>& bodies, int round) {
    // Bounds depend only on the map, so they are checked once per round rather than per box.
    const auto [left, right] = map.WorldBounds();
    EXPECT_EQ(left, reference::WorldBounds(map).first);
    EXPECT_EQ(right, reference::WorldBounds(map).second);
    EXPECT_EQ(map.BottomBound(), reference::BottomBound(map));

    for (int i = 0; i < 300; ++i) {
        const Box b = RandomBox(rng);
        // Index 0 is nullptr, so some queries run with no body mask at all.
        const SpritePtr& body = bodies[static_cast<size_t>(Int(rng, 0, static_cast<std::int64_t>(bodies.size()) - 1))];
        // One failure description, shared by every assertion on this box.
        const auto where = [&] {
            return ::testing::Message() << "round " << round << " box " << b.x << "," << b.y << " " << b.w << "x"
                                        << b.h << " body " << (body ? body->Name : "none");
        };
        ASSERT_EQ(map.Collides(b.x, b.y, b.w, b.h, body), reference::Collides(map, b.x, b.y, b.w, b.h, body.get()))
            << where();
        ASSERT_EQ(map.OverlapsLadder(b.x, b.y, b.w, b.h), reference::OverlapsLadder(map, b.x, b.y, b.w, b.h)) << where();
        const std::string name = RandomName(rng);
        ASSERT_EQ(map.OverlapsTileName(name, b.x, b.y, b.w, b.h),
                  reference::OverlapsTileName(map, name, b.x, b.y, b.w, b.h))
            << where();
        ASSERT_EQ(map.OverlapsWaterX(b.x, b.y, b.w, b.h), reference::OverlapsWaterX(map, b.x, b.y, b.w, b.h))
            << where();

        // The column query draws its own cluster, and reaches one column beyond each side and two
        // rows beyond the placed patch.
        const Cluster& c = Clusters[Int(rng, 0, std::size(Clusters) - 1)];
        const std::int64_t col = c.x0 + Int(rng, -1, 15);
        std::int64_t from = c.y0 + Int(rng, -2, 10);
        // to may be one below from, which gives an empty range.
        std::int64_t to = from + Int(rng, -1, 6);
        // Occasionally the range is opened to the int64 extremes, which the reference must answer
        // the same way.
        if (Chance(rng, 0.05)) from = std::numeric_limits<std::int64_t>::min();
        if (Chance(rng, 0.05)) to = std::numeric_limits<std::int64_t>::max();
        ASSERT_EQ(map.HasWaterInColumn(col, from, to), reference::HasWaterInColumn(map, col, from, to))
            << "column " << col << " rows " << from << ".." << to;

        // Every tenth box (30 per round) bumps its hits on a copy, so later boxes still query the
        // unbumped map.
        if (i % 10 == 0) {
            TileMap bumped = map;
            const auto hits = map.SpecialBlocksHit(b.x, b.y, b.w, b.h);
            ASSERT_EQ(hits, reference::SpecialBlocksHit(map, b.x, b.y, b.w, b.h)) << where();
            for (std::int64_t hit : hits) ASSERT_TRUE(bumped.BumpSpecialBlock(hit));
            std::vector<std::string> want = NamesOf(map);
            // A bump may change only the hit tile's name, to "box"; every other entry must stay
            // the same.
            for (std::int64_t hit : hits) want[static_cast<size_t>(hit)] = "box";
            ASSERT_EQ(NamesOf(bumped), want) << where();
            ASSERT_EQ(bumped.Collides(b.x, b.y, b.w, b.h, body),
                      reference::Collides(bumped, b.x, b.y, b.w, b.h, body.get()))
                << where() << " after the bump";
        }
    }
}

TEST(TileIndex, AgreesWithTheListWalkOnRandomWorlds) {
    Rng rng(20240611);
    TileMap map("unused.json");
    map.SetSettings(RandomClasses(rng));
    map.SetPhysicsSheet(RandomSheet(rng));
    for (int i = 0; i < 250; ++i) PlaceRandom(rng, map);
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    // Tiles at the extreme grid coordinates force the bounds and the index to handle the smallest
    // and largest int64 values.
    map.Place("s0", lo, hi, false);
    map.Place("s0", hi, lo, true);

    // The body masks include nullptr and a 0x0 sprite; the default edit case adds more.
    std::vector<SpritePtr> bodies = {nullptr, RandomSprite(rng, "b0", 32, 48), RandomSprite(rng, "b1", 10, 70),
                                     RandomSprite(rng, "b2", 80, 20), RandomSprite(rng, "b3", 0, 0)};
    for (int round = 0; round < 12; ++round) {
        ExpectSameAnswers(rng, map, bodies, round);
        // An ASSERT inside ExpectSameAnswers leaves only that function, so the test stops here.
        if (::testing::Test::HasFatalFailure()) return;

        // Edits between rounds keep the index honest.
        for (int e = 0; e < 30; ++e) {
            switch (Int(rng, 0, 4)) {
                case 0: PlaceRandom(rng, map); break;
                case 1: {
                    // Places on a cell that is already occupied, which replaces or reclassifies a
                    // tile that exists.
                    const PlacedTile& t = map.Tiles[static_cast<size_t>(Int(rng, 0, static_cast<std::int64_t>(map.Tiles.size()) - 1))];
                    map.Place(RandomName(rng), t.GridX, t.GridY, Chance(rng, 0.5));
                    break;
                }
                case 2: {
                    // A copy, so the coordinates stay valid whatever Remove does to map.Tiles.
                    const PlacedTile t = map.Tiles[static_cast<size_t>(Int(rng, 0, static_cast<std::int64_t>(map.Tiles.size()) - 1))];
                    map.Remove(t.GridX, t.GridY);
                    break;
                }
                case 3: {
                    // Indices of the tiles still active; later rounds bump them one by one until
                    // none remain.
                    std::vector<std::int64_t> active;
                    for (size_t t = 0; t < map.Tiles.size(); ++t) {
                        if (map.Tiles[t].Name == "box_active") active.push_back(static_cast<std::int64_t>(t));
                    }
                    if (!active.empty()) (void)map.BumpSpecialBlock(active[static_cast<size_t>(Int(rng, 0, static_cast<std::int64_t>(active.size()) - 1))]);
                    break;
                }
                default: bodies.push_back(RandomSprite(rng, "fresh", Int(rng, 1, 70), Int(rng, 1, 70))); break;
            }
        }
        // Classes change after rounds 3, 7 and 11, the sheet after rounds 5 and 11, and after
        // round 8 it is removed, so rounds 9 and 10 and the queries of round 11 run with no
        // physics sheet.
        if (round % 4 == 3) map.SetSettings(RandomClasses(rng));
        if (round % 6 == 5) map.SetPhysicsSheet(RandomSheet(rng));
        if (round == 8) map.SetPhysicsSheet(nullptr);
    }
}

TEST(TileIndex, LoadedAndEditedMapsAnswerLikeTheListWalk) {
    TileMap map("unused.json");
    // Two tiles share cell (0, 0), and "c" sits alone at (1, 0).
    ASSERT_TRUE(map.Decode(R"({"tiles": [{"name": "a", "grid_x": 0, "grid_y": 0},
                                        {"name": "b", "grid_x": 0, "grid_y": 0},
                                        {"name": "c", "grid_x": 1, "grid_y": 0}]})"));
    EXPECT_TRUE(map.OverlapsTileName("b", 10, 10, 5, 5));
    map.Remove(0, 0);
    map.Place("d", 0, 0, false);  // renames b, now first in the cell
    EXPECT_FALSE(map.OverlapsTileName("b", 10, 10, 5, 5));
    EXPECT_TRUE(map.OverlapsTileName("d", 10, 10, 5, 5));
    map.Remove(0, 0);
    EXPECT_FALSE(map.OverlapsTileName("d", 10, 10, 5, 5));
    // Only "c" is left, at column 1, so the bounds span pixels 64 to 128.
    EXPECT_EQ(map.WorldBounds(), std::make_pair(64.0f, 128.0f));
    map.Remove(1, 0);
    // With no tiles, the bounds collapse to zero and the bottom bound falls back to 720.
    EXPECT_EQ(map.WorldBounds(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(map.BottomBound(), 720.0f);
}

}  // namespace
}  // namespace cloudhop
