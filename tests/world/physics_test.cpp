/*
 * Checks how a physics body moves through and collides with a tile map, using 64-pixel cells. Each
 * test builds a small map by placing named tiles in grid cells, sometimes with a physics sheet
 * that gives tiles per-pixel shapes. It then creates a body with NewPhysicsBody and either steps
 * Update with the fixed Dt or asks overlapsAny for a one-off overlap. Table-driven cases run
 * through SCOPED_TRACE so a failure names its case.
 */
#include "world/play/physics.hpp"

#include <gtest/gtest.h>

#include "world/level/tile.hpp"
#include "support/fixtures.hpp"

namespace cloudhop {
namespace {

using testing::AlphaSprite;
using testing::Classes;
using testing::FloorSprite;
using testing::SheetOf;

// A power of two, so that speeds of 64 px/s move exactly one pixel a frame.
constexpr float Dt = 1.0f / 64.0f;
// With 64-pixel cells, row 2 spans y 128 to 192, so its top is GroundTop.
constexpr std::int64_t GroundRow = 2;  // cells from y 128 to 192
constexpr float GroundTop = 128;


// A falling body must land, then report OnGround on every later frame without drifting more than a
// pixel.
TEST(PhysicsResting, BodyOnGroundReportsOnGroundEveryFrame) {
    struct Case {
        const char* name;
        bool pixelFloor;  // solid from row 32 of the cell; otherwise cells without sprites
        float surface;  // the body comes to rest within a pixel above it
    };
    const Case cases[] = {
        {"whole cells", false, GroundTop},
        {"floor from row 32", true, GroundTop + 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileMap map("unused.json");
        // With the sheet, only rows 32 and down are solid, so the surface is 160. Without it, each
        // whole cell is solid from 128.
        if (c.pixelFloor) map.SetPhysicsSheet(SheetOf({FloorSprite("ground", 32)}));
        for (std::int64_t x = 0; x < 5; ++x) map.Place("ground", x, GroundRow, false);

        // A 32-pixel-tall body starting at y 40 has its bottom at 72 and falls onto the floor.
        PhysicsBody body = NewPhysicsBody(100, 40, 32, 32);
        int frame = 0;
        while (!body.OnGround && frame++ < 200) body.Update(map, Dt);
        ASSERT_TRUE(body.OnGround);
        const float landedY = body.Y;
        // The bottom sits in (surface - 1, surface]. For the pixel floor, that is above 159 and at
        // most 160.
        EXPECT_GT(body.Y + body.H, c.surface - 1);
        EXPECT_LE(body.Y + body.H, c.surface);
        for (int i = 0; i < 120; ++i) {
            body.Update(map, Dt);
            ASSERT_TRUE(body.OnGround) << "frame " << i;
            ASSERT_NEAR(body.Y, landedY, 1.0f);
        }

        // Without gravity and speed, the snap's first probe keeps it grounded.
        body.GravityEnabled = false;
        // With gravity off and VY at zero, only the ground probe can keep OnGround true. The body
        // must not move either.
        body.VY = 0;
        const float y = body.Y;
        body.Update(map, Dt);
        EXPECT_TRUE(body.OnGround);
        EXPECT_EQ(body.Y, y);
    }
}

// Ground solid from row 32 in columns 0-2, then a step whose solid part is
// `height` pixels taller in columns 3-5.
TileMap StepWorld(int height) {
    // The step sprite is solid from row 32 - height, so its surface is height pixels above the
    // ground's. For height 12, rows 20 and down are solid, putting its top at 148 against 160.
    TileMap map("unused.json");
    map.SetPhysicsSheet(SheetOf({FloorSprite("ground", 32), FloorSprite("step", 32 - height)}));
    for (std::int64_t x = 0; x < 3; ++x) map.Place("ground", x, GroundRow, false);
    for (std::int64_t x = 3; x < 6; ++x) map.Place("step", x, GroundRow, false);
    return map;
}

// Runs Update until the body lands or 200 frames pass. The copy is returned either way, so callers
// assert OnGround themselves.
PhysicsBody Settle(TileMap& map, PhysicsBody body) {
    for (int i = 0; i < 200 && !body.OnGround; ++i) body.Update(map, Dt);
    return body;
}

TEST(PhysicsWalking, StepsUpAtMostTwelvePixels) {
    struct Case {
        int height;
        bool climbs;
    };
    for (const Case c : {Case{1, true}, Case{12, true}, Case{13, false}, Case{40, false}}) {
        SCOPED_TRACE(c.height);
        TileMap map = StepWorld(c.height);
        // The body spans x 150 to 182, and the step starts at column 3, x 192.
        PhysicsBody body = Settle(map, NewPhysicsBody(150, 100, 32, 32));
        ASSERT_TRUE(body.OnGround);
        const float groundY = body.Y;
        body.VX = 64;
        // At 64 px/s and Dt 1/64, 60 frames cover 60 pixels. A body that climbs ends near x 210,
        // past the X > 200 check.
        for (int i = 0; i < 60; ++i) body.Update(map, Dt);
        if (c.climbs) {
            EXPECT_EQ(body.VX, 64.0f);
            EXPECT_GT(body.X, 200.0f);
            EXPECT_TRUE(body.OnGround);
            EXPECT_NEAR(body.Y, groundY - static_cast<float>(c.height), 1.0f);
        } else {
            EXPECT_EQ(body.VX, 0.0f);
            // A step too tall acts as a wall: VX is zeroed and the right edge stops at the column
            // boundary, 192.
            EXPECT_EQ(body.X + body.W, 192.0f);  // one step short of the wall
            EXPECT_NEAR(body.Y, groundY, 1.0f);
            // The bottom stays above the step's solid rows, so the body was not pushed up into
            // them.
            EXPECT_LT(body.Y + body.H, GroundTop + 32);
        }
    }
}

// Heights 12 and 13 sit on either side of the largest drop that the ground snap follows.
TEST(PhysicsWalking, GroundSnapFollowsDropsOfAtMostTwelvePixels) {
    for (const int drop : {12, 13}) {
        SCOPED_TRACE(drop);
        TileMap map("unused.json");
        // Low cells are solid from row 32 + drop, so their surface is drop pixels below the
        // ground's surface at 160.
        map.SetPhysicsSheet(SheetOf({FloorSprite("ground", 32), FloorSprite("low", 32 + drop)}));
        for (std::int64_t x = 0; x < 3; ++x) map.Place("ground", x, GroundRow, false);
        for (std::int64_t x = 3; x < 7; ++x) map.Place("low", x, GroundRow, false);
        PhysicsBody body = Settle(map, NewPhysicsBody(120, 100, 32, 32));
        body.VX = 64;
        bool leftGround = false;
        for (int i = 0; i < 120 && !leftGround; ++i) {
            const float before = body.Y;
            body.Update(map, Dt);
            if (!body.OnGround) {
                leftGround = true;
                // On the frame it leaves the ground, the body must still be near its old height,
                // so a too-deep drop is not snapped down.
                EXPECT_LT(body.Y - before, 1.0f) << "still at its old height";
            }
        }
        EXPECT_EQ(leftGround, drop > 12);
        if (drop <= 12) {
            // After following a 12-pixel drop, the bottom is within a pixel of 172.
            EXPECT_GE(body.Y + body.H, GroundTop + 32 + static_cast<float>(drop) - 1);
        }
    }
}

// The body only reports where its top hit; which blocks that bumps is the
// tile map's answer for that box.
TEST(PhysicsBump, OnlyUpwardHitsBumpActiveSpecialBlocks) {
    struct Case {
        const char* name;
        float x, y, vx, vy;
        bool bumps;
    };
    // Blocks in cells (1,1) and (2,1), x 64-192, y 64-128.
    const Case cases[] = {
        {"from below under both", 108, 140, 0, -640, true},
        {"from above", 108, 10, 0, 300, false},
        {"from the side", 20, 80, 640, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileMap map("unused.json");
        map.SetSettings(Classes());
        // Tiles are indexed in placement order, so the two boxes are 0 and 1 and the crate is 2.
        map.Place("box_active", 1, 1, false);
        map.Place("box_active", 2, 1, false);
        map.Place("crate_active", 3, 1, false);
        PhysicsBody body = NewPhysicsBody(c.x, c.y, 40, 32);
        // With gravity off, only the case's velocity moves the body. For example, -640 px/s is 10
        // pixels a frame, so a top starting at 140 reaches the block bottom at 128 within two
        // frames.
        body.GravityEnabled = false;
        body.VX = c.vx;
        body.VY = c.vy;
        std::vector<std::int64_t> hit;
        for (int i = 0; i < 20; ++i) {
            const auto contact = body.Update(map, Dt);
            if (!contact.HeadHit) continue;
            // The special blocks come from the contact position and body size. The width of 40 at
            // x 108 spans 108 to 148, across the cell boundary at 128, so both boxes are under it.
            for (std::int64_t index : map.SpecialBlocksHit(contact.X, contact.Y, body.W, body.H)) {
                if (map.BumpSpecialBlock(index)) hit.push_back(index);
            }
        }
        const char* name = c.bumps ? "box" : "box_active";
        EXPECT_EQ(map.Tiles[0].Name, name);
        EXPECT_EQ(map.Tiles[1].Name, name);
        EXPECT_EQ(map.Tiles[2].Name, "crate_active");
        const std::vector<std::int64_t> want = c.bumps ? std::vector<std::int64_t>{0, 1} : std::vector<std::int64_t>{};
        // Over 20 frames each box is recorded once, because a bumped box is renamed to box and the
        // expected list has no repeats.
        EXPECT_EQ(hit, want);
        if (c.bumps) {
            // The top stops at the blocks' bottom edge, and the upward speed is cleared.
            EXPECT_EQ(body.Y, 128.0f);
            EXPECT_EQ(body.VY, 0.0f);
        }
    }
}

TEST(PhysicsCollision, PixelsAtAlphaTenOrBelowNeverCollide) {
    for (const std::uint8_t alpha : {0, 10, 11, 255}) {
        SCOPED_TRACE(static_cast<int>(alpha));
        // Every pixel gets the same alpha, so the whole sprite is solid or empty together.
        const auto uniform = [alpha](std::int64_t, std::int64_t) { return alpha; };
        TileMap map("unused.json");
        map.SetPhysicsSheet(SheetOf({AlphaSprite("tile", 64, 64, uniform), FloorSprite("solid", 0)}));
        map.Place("tile", 0, 0, false);
        map.Place("solid", 2, 0, false);

        // The fractional position keeps the body strictly inside cell (0,0), so only that tile's
        // pixels are tested.
        PhysicsBody onTile = NewPhysicsBody(10.5f, 10.25f, 20, 20);
        EXPECT_EQ(onTile.overlapsAny(map), alpha > 10) << "tile pixels";

        // This body sits inside the solid cell at x 128 to 192. Here only its own sprite's alpha
        // decides the overlap.
        PhysicsBody shaped = NewPhysicsBody(140.5f, 10, 20, 20);
        const SpritePtr shape = AlphaSprite("body", 20, 20, uniform);
        EXPECT_EQ(shaped.overlapsAny(map, [shape] { return shape; }), alpha > 10) << "body pixels";
    }
}

TEST(PhysicsCollision, TileClassesAndMissingSprites) {
    struct Case {
        const char* name;
        bool withSheet;
        bool collides;
    };
    const Case cases[] = {
        {"ground", true, true},   {"ground", false, true}, {"missing", true, true},
        {"water", true, false},   {"ladder", true, false}, {"grass", true, false},
        {"water", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.withSheet ? " with sheet" : " without sheet"));
        TileMap map("unused.json");
        map.SetSettings(Classes());
        if (c.withSheet) {
            // The sheet has no sprite for missing or grass. Missing still collides as a whole
            // cell, while grass, water and ladder do not collide, with or without a sheet.
            map.SetPhysicsSheet(SheetOf({FloorSprite("ground", 0), FloorSprite("water", 0),
                                         FloorSprite("ladder", 0)}));
        }
        map.Place(c.name, 1, 1, false);
        // Only a corner of the cell.
        EXPECT_EQ(NewPhysicsBody(120, 120, 10, 10).overlapsAny(map), c.collides);
        // Touching edges never test the tile at all.
        EXPECT_FALSE(NewPhysicsBody(128, 64, 10, 64).overlapsAny(map));
        EXPECT_FALSE(NewPhysicsBody(64, 0, 64, 64).overlapsAny(map));
    }
}

TEST(PhysicsCollision, FlippedTilesMirrorTheirShape) {
    const auto leftQuarter = [](std::int64_t c, std::int64_t) -> std::uint8_t { return c < 16 ? 255 : 0; };
    struct Case {
        bool flipped;
        float x;  // box of width 6 inside the cell at x 64-128
        bool collides;
    };
    // Unflipped, solid columns 0 to 15 cover x 64 to 80. Flipped, they cover x 112 to 128. The box
    // at 66 to 72 hits only the first, and 110 to 116 hits only the second.
    const Case cases[] = {{false, 66, true}, {false, 110, false}, {true, 66, false}, {true, 110, true}};
    for (const Case& c : cases) {
        TileMap map("unused.json");
        map.SetPhysicsSheet(SheetOf({AlphaSprite("half", 64, 64, leftQuarter)}));
        map.Place("half", 1, 0, c.flipped);
        EXPECT_EQ(NewPhysicsBody(c.x, 10, 6, 6).overlapsAny(map), c.collides) << c.flipped << " " << c.x;
    }
}

TEST(PhysicsCollision, BodyShapeComesFromItsSprite) {
    const SpritePtr leftHalf =
        AlphaSprite("body", 32, 32, [](std::int64_t c, std::int64_t) -> std::uint8_t { return c < 16 ? 255 : 0; });
    struct Case {
        float x;
        bool hasSprite;
        bool collides;
    };
    // A solid cell from x 64; the body's solid half is its left 16 columns.
    const Case cases[] = {{44, true, false}, {50, true, true}, {44, false, true}};
    for (const Case& c : cases) {
        TileMap map("unused.json");
        map.SetPhysicsSheet(SheetOf({FloorSprite("ground", 0)}));
        map.Place("ground", 1, 0, false);
        PhysicsBody body = NewPhysicsBody(c.x, 10, 32, 32);
        const auto shape = [&]() -> SpritePtr { return c.hasSprite ? leftHalf : nullptr; };
        EXPECT_EQ(body.overlapsAny(map, shape), c.collides) << c.x;
    }
}

TEST(PhysicsCollision, BodyStuckInTheGroundIsLiftedOnlyBySidewaysMoves) {
    struct Case {
        const char* name;
        float depth;  // how far the body's bottom is inside the floor
        float vx;
        bool lifted;
    };
    const Case cases[] = {
        {"standing still", 5, 0, false},
        {"walking, 5 px deep", 5, 64, true},
        {"walking, 20 px deep", 20, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileMap map("unused.json");
        map.SetPhysicsSheet(SheetOf({FloorSprite("ground", 32)}));
        for (std::int64_t x = 0; x < 5; ++x) map.Place("ground", x, GroundRow, false);
        // The floor is solid from 160, so a 32-pixel body at 128 + depth has its bottom depth
        // pixels inside it.
        const float startY = GroundTop + 32 - 32 + c.depth;
        PhysicsBody body = NewPhysicsBody(100, startY, 32, 32);
        body.VX = c.vx;
        body.Update(map, Dt);
        if (c.lifted) {
            EXPECT_LT(body.Y, GroundTop);  // back above the floor's solid rows
            // When lifted, the sideways move still goes ahead: one pixel at 64 px/s.
            EXPECT_EQ(body.X, 101.0f);
            EXPECT_EQ(body.VX, 64.0f);
        } else {
            // In every other case, the body stays put and both velocities are zeroed.
            EXPECT_EQ(body.Y, startY);
            EXPECT_EQ(body.VY, 0.0f);
            EXPECT_EQ(body.X, 100.0f);
            EXPECT_EQ(body.VX, 0.0f);
        }
    }
}

TEST(PhysicsMoves, HugeMovesEndInsteadOfHanging) {
    TileMap map("unused.json");
    PhysicsBody body = NewPhysicsBody(0, 0, 10, 10);
    // On an empty map, an infinite fall or a 1e12-pixel move must still return from Update,
    // leaving the position where it was.
    body.VY = std::numeric_limits<float>::infinity();
    body.Update(map, Dt);
    EXPECT_EQ(body.X, 0.0f);
    EXPECT_EQ(body.Y, 0.0f) << "an endless fall is dropped, not taken";
    EXPECT_FALSE(body.OnGround);
    body = NewPhysicsBody(0, 0, 10, 10);
    body.VX = 1e12f;
    body.Update(map, 1.0f);
    EXPECT_EQ(body.X, 0.0f);
}

}  // namespace
}  // namespace cloudhop
