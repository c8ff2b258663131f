/*
 * Checks that the map's cell index gives the same answers as testing_support::ReferenceTiles, a
 * plain walk over the same tile list. Random worlds, boxes and bodies drive every query, including
 * collisions and bumps. ExpectSameAnswers runs one round of comparisons, and between rounds the
 * map is edited, reloaded through Decode with cells holding two tiles, or given new classes and
 * sheets. The comparisons then run again, so the index has to follow every change. A last test
 * steps a player and some frogs over both the map and the reference and requires identical bodies
 * at every step, bumping the same blocks in both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "world/play/physics.hpp"
#include "world/level/tile.hpp"
#include "world/play/enemies/frog.hpp"
#include "world/play/player.hpp"
#include "support/reference_tiles.hpp"
#include "support/tiny_world.hpp"
#include "support/fixtures.hpp"

// The indexed queries and mask collisions against the reference written from
// the rules alone, on random worlds, some read through the level reader with
// several tiles in one cell.
namespace cloudhop {
namespace {

using Rng = std::mt19937_64;

// Both bounds are inclusive, as uniform_int_distribution's are.
std::int64_t Int(Rng& rng, std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
}
float Real(Rng& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
bool Chance(Rng& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// Alpha values straddling the solid threshold, in blobs of random density.
SpritePtr RandomSprite(Rng& rng, const std::string& name, std::int64_t w, std::int64_t h) {
    // The fraction of pixels drawn from the solid list, taken once per sprite so that sprites
    // range from sparse to dense.
    const double density = Real(rng, 0.05f, 0.95f);
    // The solid and clear lists meet at 10 and 11, so both sides of the threshold, and the
    // extremes, turn up in every sprite.
    const std::uint8_t solid[] = {11, 12, 128, 255};
    const std::uint8_t clear[] = {0, 1, 9, 10};
    std::vector<std::uint8_t> alpha(static_cast<size_t>(w * h));
    for (auto& a : alpha) a = Chance(rng, density) ? solid[Int(rng, 0, 3)] : clear[Int(rng, 0, 3)];
    // The alpha grid is drawn before the sprite is built, so the lambda reads fixed values in
    // row-major order, r * w + c.
    return testing::AlphaSprite(name, w, h, [&](std::int64_t c, std::int64_t r) { return alpha[static_cast<size_t>(r * w + c)]; });
}

std::shared_ptr<Spritesheet> RandomSheet(Rng& rng) {
    auto sheet = std::make_shared<Spritesheet>();
    // Three of these are full 64x64 cells. The rest are narrower, shorter, a single pixel, empty
    // (0x0) or larger than a cell, so that masks which don't fill a cell are exercised too.
    const std::pair<std::int64_t, std::int64_t> sizes[] = {{64, 64}, {64, 64}, {64, 64}, {70, 50},
                                                           {30, 64}, {1, 1}, {0, 0}, {130, 66}};
    int n = 0;
    for (auto [w, h] : sizes) {
        const std::string name = "s" + std::to_string(n++);
        sheet->Sprites[name] = RandomSprite(rng, name, w, h);
    }
    // These names may also be water, no-collision or exit tiles, yet they still carry random
    // masks, so a class rule has to override the mask.
    for (const char* name : {"water", "grass", "sign_exit"}) {
        sheet->Sprites[name] = RandomSprite(rng, name, 64, 64);
    }
    // A bump changes the shape completely, so a stale shape shows.
    sheet->Sprites["box_active"] = testing::FloorSprite("box_active", 0);
    sheet->Sprites["box"] = testing::FloorSprite("box", 64);
    return sheet;
}

// "missing", "ladder" and "crate_active" get no sprite in RandomSheet, so tiles with a name but no
// art are part of every world.
const char* const Names[] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "missing", "water",
                             "ladder", "grass", "box_active", "box", "sign_exit", "crate_active"};

std::string RandomName(Rng& rng) { return Names[Int(rng, 0, std::size(Names) - 1)]; }

// Fixed classes plus two optional additions, so the same sprite names s1 and s2 sometimes count as
// water or as no-collision and sometimes don't.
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
// Column 65530 times 64 is 4193920, and the 15 columns reach 65544 times 64 = 4194816, past 2^22 =
// 4194304. Column 262140 times 64 is 16776960, and column 262144 lands exactly on 2^24.
const Cluster Clusters[] = {{-3, -2}, {65530, -2}, {262140, 1}};

void PlaceRandom(Rng& rng, TileMap& map) {
    const Cluster& c = Clusters[Int(rng, 0, std::size(Clusters) - 1)];
    // Cells span 15 columns and 9 rows around the cluster, so repeats are common and Place often
    // lands on a cell that is already held.
    map.Place(RandomName(rng), c.x0 + Int(rng, 0, 14), c.y0 + Int(rng, 0, 8), Chance(rng, 0.4));
}

// Edges that sit on or next to whole pixels, or anywhere.
float RandomCoordinate(Rng& rng, float base) {
    // The whole pixel is drawn from a wide spread around the cluster's pixel base, so boxes often
    // miss every tile.
    const float whole = std::floor(base + Real(rng, -100, 1000));
    switch (Int(rng, 0, 5)) {
        case 0: return whole;
        // The float just below and just above a whole pixel, where rounding to a cell can go
        // either way.
        case 1: return std::nextafter(whole, -1e30f);
        case 2: return std::nextafter(whole, 1e30f);
        case 3: return whole + 0.5f;
        default: return base + Real(rng, -100, 1000);
    }
}

// Zero, an exact cell, a cell and a half, negative sizes and the float just under 32 are all
// covered, besides plain random sizes.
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
    // The cluster's cell coordinates become pixels at 64 per cell. Near 2^24 the float can no
    // longer hold every whole pixel.
    const float bx = static_cast<float>(c.x0 * 64);
    const float by = static_cast<float>(c.y0 * 64);
    // The y coordinate is halved after it is drawn.
    return {RandomCoordinate(rng, bx), RandomCoordinate(rng, by) / 2, RandomSize(rng), RandomSize(rng)};
}

std::vector<std::string> NamesOf(const TileMap& map) {
    std::vector<std::string> names;
    for (const PlacedTile& t : map.Tiles) names.push_back(t.Name);
    return names;
}

// The map as a level file in which some tiles gain a second tile in their
// cell, before or after them in the list, as a hand-edited file may have.
std::string WithSharedCells(Rng& rng, const TileMap& map) {
    // Writes the same JSON shape that Decode reads: name, grid_x and grid_y, plus flipped_h only
    // when it is set.
    std::string json = R"({"tiles": [)";
    bool first = true;
    const auto add = [&](const std::string& name, std::int64_t x, std::int64_t y, bool flipped) {
        json += (first ? "" : ",") + std::string(R"({"name": ")") + name + R"(", "grid_x": )" + std::to_string(x) +
                R"(, "grid_y": )" + std::to_string(y) + (flipped ? R"(, "flipped_h": true})" : "}");
        first = false;
    };
    for (const PlacedTile& t : map.Tiles) {
        // About 15% of tiles get a twin. Whether the twin goes before or after decides which of
        // the two is first in the cell.
        const bool twin = Chance(rng, 0.15);
        const bool before = Chance(rng, 0.5);
        if (twin && before) add(RandomName(rng), t.GridX, t.GridY, Chance(rng, 0.4));
        add(t.Name, t.GridX, t.GridY, t.FlippedH);
        if (twin && !before) add(RandomName(rng), t.GridX, t.GridY, Chance(rng, 0.4));
    }
    return json + "]}";
}

void ExpectSameAnswers(Rng& rng, TileMap& map, const Settings& classes, const SpritesheetPtr& sheet,
                       const std::vector<SpritePtr>& bodies, int round) {
    // Built from the current list, classes and sheet, so each call of ExpectSameAnswers compares
    // against the map as it stands now.
    const testing_support::ReferenceTiles ref(map.Tiles.Items(), classes, sheet);
    // Bounds are compared before any box queries, because edits between rounds can move the
    // extremes.
    EXPECT_EQ(map.WorldBounds(), ref.WorldBounds());
    EXPECT_EQ(map.BottomBound(), ref.BottomBound());

    // 300 boxes per round, each checked against every overlap query, with a random body for the
    // collision check.
    for (int i = 0; i < 300; ++i) {
        const Box b = RandomBox(rng);
        // Bodies include nullptr and a 0x0 sprite, so collisions without a usable mask are
        // compared too.
        const SpritePtr& body = bodies[static_cast<size_t>(Int(rng, 0, static_cast<std::int64_t>(bodies.size()) - 1))];
        // Built lazily, so the message text is only formed when an assertion fails.
        const auto where = [&] {
            return ::testing::Message() << "round " << round << " box " << b.x << "," << b.y << " " << b.w << "x"
                                        << b.h << " body " << (body ? body->Name : "none");
        };
        ASSERT_EQ(map.Collides(b.x, b.y, b.w, b.h, body), ref.Collides(b.x, b.y, b.w, b.h, body))
            << where();
        ASSERT_EQ(map.OverlapsLadder(b.x, b.y, b.w, b.h), ref.OverlapsLadder(b.x, b.y, b.w, b.h)) << where();
        const std::string name = RandomName(rng);
        ASSERT_EQ(map.OverlapsTileName(name, b.x, b.y, b.w, b.h),
                  ref.OverlapsTileName(name, b.x, b.y, b.w, b.h))
            << where();
        ASSERT_EQ(map.OverlapsWaterX(b.x, b.y, b.w, b.h), ref.OverlapsWaterX(b.x, b.y, b.w, b.h))
            << where();

        // Columns run one past each side of the cluster's 15, and rows from two above to past its
        // 9, so empty columns and partly covered ranges both occur.
        const Cluster& c = Clusters[Int(rng, 0, std::size(Clusters) - 1)];
        const std::int64_t col = c.x0 + Int(rng, -1, 15);
        std::int64_t from = c.y0 + Int(rng, -2, 10);
        // to may be below from, which gives an empty range.
        std::int64_t to = from + Int(rng, -1, 6);
        // The extreme bounds make the row range cover the whole column, which checks that the
        // range walk doesn't overflow.
        if (Chance(rng, 0.05)) from = std::numeric_limits<std::int64_t>::min();
        if (Chance(rng, 0.05)) to = std::numeric_limits<std::int64_t>::max();
        ASSERT_EQ(map.HasWaterInColumn(col, from, to), ref.HasWaterInColumn(col, from, to))
            << "column " << col << " rows " << from << ".." << to;

        // Bumps are only tried every tenth box, because each one copies the whole map.
        if (i % 10 == 0) {
            // The bump goes to a copy, so the map used in later rounds keeps its active blocks.
            TileMap bumped = map;
            const auto hits = map.SpecialBlocksHit(b.x, b.y, b.w, b.h);
            ASSERT_EQ(hits, ref.SpecialBlocksHit(b.x, b.y, b.w, b.h)) << where();
            // Every index returned as a hit has to be bumpable, so SpecialBlocksHit must only
            // report active special blocks.
            for (std::int64_t hit : hits) ASSERT_TRUE(bumped.BumpSpecialBlock(hit));
            std::vector<std::string> want = NamesOf(map);
            // A bump is expected to rename the hit tile to "box" and to leave every other tile and
            // the list order alone.
            for (std::int64_t hit : hits) want[static_cast<size_t>(hit)] = "box";
            ASSERT_EQ(NamesOf(bumped), want) << where();
            // A copy of the reference, bumped the same way, so that shapes after the bump are
            // compared too and not only names.
            testing_support::ReferenceTiles bumpedRef = ref;
            for (std::int64_t hit : hits) ASSERT_TRUE(bumpedRef.Bump(hit));
            ASSERT_EQ(bumped.Collides(b.x, b.y, b.w, b.h, body), bumpedRef.Collides(b.x, b.y, b.w, b.h, body))
                << where() << " after the bump";
        }
    }
}

TEST(TileIndex, AgreesWithTheListWalkOnRandomWorlds) {
    // A fixed seed, so every run walks the same worlds and a failure repeats.
    Rng rng(20240611);
    TileMap map("unused.json");
    Settings classes = RandomClasses(rng);
    SpritesheetPtr sheet = RandomSheet(rng);
    map.SetSettings(classes);
    map.SetPhysicsSheet(sheet);
    // 250 random placements. Repeats on a held cell rename that cell's first tile instead of
    // adding one, so the list ends up shorter than 250.
    for (int i = 0; i < 250; ++i) PlaceRandom(rng, map);
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    // Two tiles at opposite int64 corners, so bounds and cell arithmetic meet the extremes in
    // every round.
    map.Place("s0", lo, hi, false);
    map.Place("s0", hi, lo, true);

    // One body of each sort: none, taller than wide, thin and tall, wide and flat, and empty.
    std::vector<SpritePtr> bodies = {nullptr, RandomSprite(rng, "b0", 32, 48), RandomSprite(rng, "b1", 10, 70),
                                     RandomSprite(rng, "b2", 80, 20), RandomSprite(rng, "b3", 0, 0)};
    for (int round = 0; round < 12; ++round) {
        ExpectSameAnswers(rng, map, classes, sheet, bodies, round);
        // An ASSERT inside ExpectSameAnswers only returns from that helper, so the test stops here
        // to avoid further rounds on a known mismatch.
        if (::testing::Test::HasFatalFailure()) return;

        // Edits between rounds keep the index honest.
        for (int e = 0; e < 30; ++e) {
            switch (Int(rng, 0, 5)) {
                case 0: PlaceRandom(rng, map); break;
                case 1: {
                    // Picks an existing cell, so Place renames that cell's first tile in place and
                    // the index has to follow the new name.
                    const PlacedTile& t = map.Tiles[static_cast<size_t>(Int(rng, 0, static_cast<std::int64_t>(map.Tiles.size()) - 1))];
                    map.Place(RandomName(rng), t.GridX, t.GridY, Chance(rng, 0.5));
                    break;
                }
                case 2: {
                    // A random existing cell loses its first tile, which can bring a later tile of
                    // the same cell forward as the first.
                    const PlacedTile t = map.Tiles[static_cast<size_t>(Int(rng, 0, static_cast<std::int64_t>(map.Tiles.size()) - 1))];
                    map.Remove(t.GridX, t.GridY);
                    break;
                }
                case 3: {
                    std::vector<std::int64_t> active;
                    for (size_t t = 0; t < map.Tiles.size(); ++t) {
                        if (map.Tiles[t].Name == "box_active") active.push_back(static_cast<std::int64_t>(t));
                    }
                    // Only "box_active" tiles are chosen, since only they can bump. The result is
                    // dropped because the next round checks the outcome.
                    if (!active.empty()) (void)map.BumpSpecialBlock(active[static_cast<size_t>(Int(rng, 0, static_cast<std::int64_t>(active.size()) - 1))]);
                    break;
                }
                // New bodies keep sizes of at least 1, and the list grows over the rounds.
                case 4: bodies.push_back(RandomSprite(rng, "fresh", Int(rng, 1, 70), Int(rng, 1, 70))); break;
                // A full reload through Decode, with some cells given a second tile, replaces the
                // list and the index together.
                default: ASSERT_TRUE(map.Decode(WithSharedCells(rng, map))); break;
            }
        }
        // Classes change in rounds 3, 7 and 11, and the shared classes variable changes with them,
        // so the reference is built from the same classes.
        if (round % 4 == 3) map.SetSettings(classes = RandomClasses(rng));
        if (round % 6 == 5) map.SetPhysicsSheet(sheet = RandomSheet(rng));
        // Round 8 leaves the map with no sheet. Round 11, where 11 % 6 == 5, brings a random sheet
        // back.
        if (round == 8) map.SetPhysicsSheet(sheet = nullptr);
    }
}

TEST(TileIndex, LoadedAndEditedMapsAnswerLikeTheListWalk) {
    TileMap map("unused.json");
    // Tile b is second in cell (0,0), so a lookup by name has to find tiles that are not first in
    // their cell.
    ASSERT_TRUE(map.Decode(R"({"tiles": [{"name": "a", "grid_x": 0, "grid_y": 0},
                                        {"name": "b", "grid_x": 0, "grid_y": 0},
                                        {"name": "c", "grid_x": 1, "grid_y": 0}]})"));
    EXPECT_TRUE(map.OverlapsTileName("b", 10, 10, 5, 5));
    map.Remove(0, 0);
    // Remove(0, 0) took a, so b is now first and Place renames it.
    map.Place("d", 0, 0, false);  // renames b, now first in the cell
    EXPECT_FALSE(map.OverlapsTileName("b", 10, 10, 5, 5));
    EXPECT_TRUE(map.OverlapsTileName("d", 10, 10, 5, 5));
    map.Remove(0, 0);
    EXPECT_FALSE(map.OverlapsTileName("d", 10, 10, 5, 5));
    // Only c at (1,0) remains, so the bounds are 1 * 64 = 64 to (1 + 1) * 64 = 128.
    EXPECT_EQ(map.WorldBounds(), std::make_pair(64.0f, 128.0f));
    map.Remove(1, 0);
    // An empty map falls back to bounds (0, 0) and a bottom of 720.
    EXPECT_EQ(map.WorldBounds(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(map.BottomBound(), 720.0f);
}

// A random little level of the tiny fixture tiles, read through the level
// reader with some cells holding two tiles.
TileMap RandomTinyLevel(Rng& rng) {
    // Ten pieces, four of them '.', so about two in five random picks leave the cell empty.
    const char pieces[] = "....#sl~HB";
    std::vector<std::string> rows(8, std::string(30, '.'));
    // Row 7 is mostly '#' with some gaps of '.' or '~', so a body can fall or land in '~' cells.
    for (auto& c : rows[7]) c = Chance(rng, 0.85) ? '#' : (Chance(rng, 0.5) ? '.' : '~');
    for (int i = 0; i < 40; ++i) {
        // 40 random pieces in rows 2 to 6 and columns 3 to 29. std::size counts the trailing NUL,
        // so the last index drawn is 9.
        rows[static_cast<size_t>(Int(rng, 2, 6))][static_cast<size_t>(Int(rng, 3, 29))] =
            pieces[Int(rng, 0, std::size(pieces) - 2)];
    }
    TileMap built("unused.json");
    // The grid is built once only to get its tile list, which is then written out again as JSON.
    testing_support::Build(built, rows);
    std::string json = R"({"tiles": [)";
    const char* const names[] = {"ground", "step", "ledge", "water", "ladder", "block_active", "sign_exit"};
    bool first = true;
    for (const PlacedTile& t : built.Tiles) {
        // The limit is drawn again at each check. At copy 0 either limit passes, so only the check
        // at copy 1 decides, and it adds a second tile one time in five.
        for (int copy = 0; copy < (Chance(rng, 0.2) ? 2 : 1); ++copy) {
            // The first copy keeps the built tile's name. A second copy gets a random fixture name
            // in the same cell, after the original in list order.
            const std::string name = copy == 0 ? t.Name : names[Int(rng, 0, std::size(names) - 1)];
            json += (first ? "" : ",") + std::string(R"({"name": ")") + name + R"(", "grid_x": )" +
                    std::to_string(t.GridX) + R"(, "grid_y": )" + std::to_string(t.GridY) + "}";
            first = false;
        }
    }
    TileMap map("unused.json");
    EXPECT_TRUE(map.Decode(json + "]}"));
    return map;
}

// Whole runs, step by step: the player and the frogs over the tile map go
// exactly where the same player and frogs go over the reference.
TEST(TileIndex, PlayersAndFrogsMoveAlikeOverTheReference) {
    Rng rng(20261216);
    const auto sheet = testing_support::TinyTileSheet();
    const Settings classes = testing_support::TinySettings();
    for (int level = 0; level < 8; ++level) {
        SCOPED_TRACE(level);
        TileMap map = RandomTinyLevel(rng);
        map.SetSettings(classes);
        map.SetPhysicsSheet(sheet);
        // The reference is built after settings and sheet are set, so both sides start from the
        // same tiles, classes and art.
        testing_support::ReferenceTiles ref(map.Tiles.Items(), classes, sheet);

        auto art = LoadPlayerArt(*testing_support::TinyCharacterSheet());
        ASSERT_TRUE(art);
        Player p = NewPlayerWithArt(*art, 100, 100);
        // q is an exact copy of p. It moves over the reference while p moves over the map.
        Player q = p;
        enemies::EnemyArtCache enemyArt(testing_support::TinyEnemySheet());
        std::vector<enemies::Frog> frogs, refFrogs;
        for (int f = 0; f < 3; ++f) {
            // Frogs start on whole-cell x positions in columns 4 to 28, at y 64.
            auto frog = enemies::NewFrog(enemyArt, "frog_idle", static_cast<float>(Int(rng, 4, 28) * 64), 64);
            ASSERT_TRUE(frog);
            frog->SetFacingRight(Chance(rng, 0.5));
            frogs.push_back(*frog);
        }
        // The reference frogs start as exact copies of the map's frogs.
        refFrogs = frogs;

        WorldEvents events;
        PlayerInput input;
        // Both sides must agree on whether the head hit something. Only then are the same blocks
        // bumped in both, so the worlds stay alike for later steps.
        const auto bump = [&](const PhysicsBody& body, const PhysicsBody::Contact& a, const PhysicsBody::Contact& b) {
            ASSERT_EQ(a.HeadHit, b.HeadHit);
            if (!a.HeadHit) return;
            // The body's width and height apply to both sides, since the bodies were already
            // asserted equal.
            const auto hits = map.SpecialBlocksHit(a.X, a.Y, body.W, body.H);
            ASSERT_EQ(hits, ref.SpecialBlocksHit(b.X, b.Y, body.W, body.H));
            // Each hit is bumped in both worlds, and the two bump results have to agree.
            for (std::int64_t i : hits) ASSERT_EQ(map.BumpSpecialBlock(i), ref.Bump(i));
        };
        for (int step = 0; step < 1500; ++step) {
            // About one step in twelve changes the input to a random value from 0 to 15, which is
            // held until the next change.
            if (Chance(rng, 0.08)) input = PlayerInput{static_cast<std::uint8_t>(Int(rng, 0, 15))};
            const auto a = p.Update(map, input, events);
            const auto b = q.Update(ref, input, events);
            // The whole physics body must match after every step, not only the position.
            ASSERT_EQ(p.Body, q.Body) << "player, step " << step;
            ASSERT_EQ(p.IsDead(), q.IsDead()) << step;
            // Bumps happen after the positions are compared, so a difference in bumping shows up
            // in the next step's positions.
            bump(p.Body, a, b);
            for (size_t f = 0; f < frogs.size(); ++f) {
                const auto fa = frogs[f].Update(map);
                const auto fb = refFrogs[f].Update(ref);
                ASSERT_EQ(frogs[f].Body, refFrogs[f].Body) << "frog " << f << ", step " << step;
                bump(frogs[f].Body, fa, fb);
            }
            // The bump lambda's ASSERTs only leave the lambda, so the test checks here and stops.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace cloudhop
