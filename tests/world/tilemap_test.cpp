/*
 * Tests TileMap as a file format, as an edit list and as a set of queries. Load, Save, Decode and
 * Encode write exact bytes, and a read followed by a write is stable. Bad input changes neither
 * the map nor the file. A decoder that reads the tile list as it streams in must agree with a
 * whole-tree reading built on leveljson. The editing tests show that Place and Remove act on the
 * first tile of a cell in list order and that the index follows edits by list position. The query
 * tests pin down bounds, strict overlap, water push-out, water column ranges, special-block bumps
 * and the mirror cache.
 */
#include "world/level/tile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "world/base/level_json.hpp"
#include "support/child_process.hpp"
#include "support/fixtures.hpp"

namespace cloudhop {
namespace {

using testing::Classes;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// Returns a copy of the list, so comparisons don't depend on the map afterwards.
std::vector<PlacedTile> TilesOf(const TileMap& m) { return m.Tiles.Items(); }


TEST(TileMapFile, WritesTheExactDocument) {
    TempDir dir;
    TileMap map(dir.File("level.json"));
    map.Place("a<b>&c", 1, 2, true);
    map.Place("ground", -3, 4, false);
    // 12.5 and 0.1f both come out in their shortest decimal form, not at full float precision.
    map.CameraX = 12.5f;
    map.WaterScrollX = 0.1f;
    ASSERT_TRUE(map.Save());
    EXPECT_EQ(ReadText(dir.File("level.json")),
              "{\n"
              "  \"tiles\": [\n"
              "    {\n"
              "      \"name\": \"a\\u003cb\\u003e\\u0026c\",\n"
              "      \"grid_x\": 1,\n"
              "      \"grid_y\": 2,\n"
              "      \"flipped_h\": true\n"
              "    },\n"
              "    {\n"
              "      \"name\": \"ground\",\n"
              "      \"grid_x\": -3,\n"
              "      \"grid_y\": 4\n"
              "    }\n"
              "  ],\n"
              "  \"CameraX\": 12.5,\n"
              "  \"WaterScrollX\": 0.1\n"
              "}");
}

TEST(TileMapFile, TilesAreNullUntilAListExists) {
    struct Case {
        const char* name;
        // Each case brings the map and the file at path into a state before the save.
        std::function<void(TileMap&, const std::string&)> prepare;
        const char* tilesWritten;
    };
    const Case cases[] = {
        {"fresh map", [](TileMap&, const std::string&) {}, "null"},
        {"placed then removed",
         [](TileMap& m, const std::string&) {
             m.Place("g", 0, 0, false);
             m.Remove(0, 0);
         },
         "[]"},
        {"file with []",
         [](TileMap& m, const std::string& path) {
             WriteText(path, R"({"tiles": []})");
             ASSERT_TRUE(m.Load());
         },
         "[]"},
        {"file with null",
         [](TileMap& m, const std::string& path) {
             WriteText(path, R"({"tiles": null, "CameraX": 0})");
             ASSERT_TRUE(m.Load());
         },
         "null"},
        {"no file at all", [](TileMap& m, const std::string&) { ASSERT_TRUE(m.Load()); }, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("level.json");
        TileMap map(path);
        c.prepare(map, path);
        // Every case has an empty list, yet they save differently, so whether a list exists has to
        // be kept apart from its contents.
        EXPECT_TRUE(map.Tiles.empty());
        ASSERT_TRUE(map.Save());
        EXPECT_EQ(ReadText(path), std::string("{\n  \"tiles\": ") + c.tilesWritten +
                                      ",\n  \"CameraX\": 0,\n  \"WaterScrollX\": 0\n}");
    }
}

TEST(TileMapFile, HandWrittenFileLoadsAndRoundTripsByteForByte) {
    TempDir dir;
    const std::string path = dir.File("level.json");
    // Keys match regardless of case, and unknown keys at any depth are ignored. Within a tile, a
    // repeated "name" key keeps its last value, and a null element becomes an empty tile at (0,0).
    WriteText(path, R"({"Tiles": [{"NAME": "ground", "Grid_X": 3, "GRID_y": -2, "Flipped_H": true, "zz": 1},
                                  {"name": "w\u00e9ird\n", "grid_x": -9223372036854775808, "grid_y": 9223372036854775807,
                                   "flipped_h": false, "name": "later"},
                                  null],
                        "camerax": 1e21, "WATERSCROLLX": 1e-7, "unknown": {"deep": [1, 2]}})");
    TileMap map(path);
    ASSERT_TRUE(map.Load());
    const std::vector<PlacedTile> want = {
        {"ground", 3, -2, true},
        {"later", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), false},
        {"", 0, 0, false},
    };
    EXPECT_EQ(TilesOf(map), want);
    EXPECT_EQ(map.CameraX, 1e21f);
    EXPECT_EQ(map.WaterScrollX, 1e-7f);

    // The first save rewrites the document in the writer's own form. Loading that and saving again
    // has to give the same bytes.
    ASSERT_TRUE(map.Save());
    const std::string first = ReadText(path);
    TileMap again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(TilesOf(again), want);
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(ReadText(path), first);
    // Large and small numbers are written in exponent form, with a sign on the exponent when it is
    // large.
    EXPECT_NE(first.find("\"CameraX\": 1e+21"), std::string::npos);
    EXPECT_NE(first.find("\"WaterScrollX\": 1e-7"), std::string::npos);
}

// Found by fuzzing: a negative zero read from the file was written as "-0",
// which reads back as a plain 0, so a second save gave other bytes.
TEST(TileMapFile, WhatWasReadWritesBackTheSameEveryTime) {
    // -1e-60 is below the smallest float32 and becomes a negative zero when read, so both cases go
    // through negative zero.
    for (const char* json : {R"({"CameraX": -0.0})", R"({"tiles": [], "WaterScrollX": -1e-60})"}) {
        TileMap first("unused.json");
        ASSERT_TRUE(first.Decode(json)) << json;
        // Encode runs without touching the file, which lets the check run entirely in memory.
        const auto written = first.Encode();
        ASSERT_TRUE(written);
        TileMap second("unused.json");
        ASSERT_TRUE(second.Decode(*written)) << *written;
        const auto again = second.Encode();
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *written) << json;
    }
}

TEST(TileMapFile, AbsentKeysLeaveFieldsAsTheyWere) {
    TileMap map("unused.json");
    map.Place("kept", 1, 1, false);
    map.CameraX = 5;
    // A null CameraX and a missing tiles key both leave their fields as they were. Only
    // WaterScrollX is set.
    ASSERT_TRUE(map.Decode(R"({"WaterScrollX": 2.5, "CameraX": null})"));
    EXPECT_EQ(TilesOf(map), (std::vector<PlacedTile>{{"kept", 1, 1, false}}));
    EXPECT_EQ(map.CameraX, 5.0f);
    EXPECT_EQ(map.WaterScrollX, 2.5f);
}

TEST(TileMapFile, BadFilesFailAndChangeNothing) {
    // Each case fails for one reason: bad syntax, a top level that isn't an object, a wrong type,
    // a grid value that isn't an integer (1e3 as well), or a float out of range (1e60 is beyond
    // float32).
    const char* cases[] = {
        "",
        "{",
        "{\"tiles\": [}",
        "[]",
        "{\"tiles\": \"ground\"}",
        "{\"tiles\": [{\"name\": \"g\", \"grid_x\": 2.5}]}",
        "{\"tiles\": [{\"name\": \"g\", \"grid_y\": 1e3}]}",
        "{\"tiles\": [{\"name\": 7}]}",
        "{\"tiles\": [{\"flipped_h\": \"yes\"}]}",
        "{\"tiles\": [3]}",
        "{\"tiles\": [], \"CameraX\": \"0\"}",
        "{\"tiles\": [], \"WaterScrollX\": 1e60}",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TempDir dir;
        const std::string path = dir.File("level.json");
        WriteText(path, text);
        TileMap map(path);
        // Non-default contents before the load, so any partial change from a failing load would
        // show.
        map.Place("before", 1, 2, true);
        map.CameraX = 3;
        auto r = map.Load();
        ASSERT_FALSE(r);
        EXPECT_FALSE(r.error().Message().empty());
        EXPECT_EQ(TilesOf(map), (std::vector<PlacedTile>{{"before", 1, 2, true}}));
        EXPECT_EQ(map.CameraX, 3.0f);
        // A failed load never writes the file.
        EXPECT_EQ(ReadText(path), text);
    }
}

// The tile list is read element by element, without a tree of the whole
// file. What it gives must be what a whole tree read in the file's order
// gives: the reference below is that reading, on leveljson's tree.
Result<std::vector<PlacedTile>> ReadAsAWholeTree(std::string_view json) {
    // The reference reading: parse the whole text into a tree first, then walk its fields.
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    // A document that is just null reads as an empty list.
    if (root->IsNull()) return std::vector<PlacedTile>{};
    if (root->kind != leveljson::Value::Kind::Object) return Fail(leveljson::NotAnObject(*root, "the tile map"));
    std::vector<PlacedTile> tiles;
    // Fields are visited in file order, so the first fault in the file decides the error,
    // whichever field holds it.
    auto r = leveljson::ForEachField(*root, {"tiles", "CameraX", "WaterScrollX"},
                                     [&](size_t field, const leveljson::Value& v) -> Result<> {
                                         if (v.IsNull()) {
                                             // A null tiles value empties the list. A null CameraX
                                             // or WaterScrollX is skipped.
                                             if (field == 0) tiles.clear();
                                             return {};
                                         }
                                         if (field != 0) {
                                             // The floats are only checked, so that their faults
                                             // count, and are not kept, since only the tiles are
                                             // compared.
                                             auto f = leveljson::ReadFloat32(v, field == 1 ? "CameraX" : "WaterScrollX");
                                             return f ? Result<>{} : Fail(f.error());
                                         }
                                         auto items = leveljson::ReadGridItems(v, "tiles", "name");
                                         if (!items) return Fail(items.error());
                                         // Each tiles field replaces what came before it, so the
                                         // last list in the file stays.
                                         tiles.clear();
                                         for (auto& i : *items) tiles.push_back({i.Name, i.GridX, i.GridY, i.FlippedH});
                                         return {};
                                     });
    if (!r) return Fail(r.error());
    return tiles;
}

TEST(TileMapFile, ReadingTheListAsItComesGivesWhatAWholeTreeGives) {
    const char* cases[] = {
        // The first fault in the file's order, whichever part holds it.
        R"({"CameraX": "0", "tiles": [{"name": 7}]})",
        R"({"tiles": [{"name": 7}], "CameraX": "0"})",
        R"({"tiles": [{"name": "a"}, {"grid_x": 1.5, "grid_y": true}]})",
        // A syntax error anywhere wins over a fault before it.
        R"({"tiles": [{"name": 7}], "CameraX": })",
        R"({"tiles": [{"name": 7}, {"name": "b"})",
        "{\"tiles\": [{\"grid_y\": 1e999}]}",
        // Several lists: each is read in turn, the last one stays.
        R"({"tiles": [{"name": 7}], "Tiles": [{"name": "b"}]})",
        R"({"tiles": [{"name": "a"}], "TILES": [{"name": "b", "grid_x": 2}]})",
        R"({"tiles": [{"name": "a"}], "tiles": null})",
        R"({"tiles": [{"name": "a"}], "tiles": []})",
        R"({"tiles": [], "tiles": [{"name": "a"}], "tiles": [{"name": 1}]})",
        "{\"tile\xc5\xbf\": [{\"Name\": \"folded\", \"name\": \"exact\"}]}",
        // Not a list, or a list where it is not the tile list.
        R"({"tiles": {"name": "a"}})",
        R"({"tiles": "ground"})",
        R"({"other": {"tiles": [{"name": 7}]}, "tiles": [null, {}]})",
        R"([{"tiles": [{"name": 7}]}])",
        R"({"tiles": [[{"name": "a"}]]})",
        R"({"tiles": [{"name": ["a"]}]})",
        R"({"tiles": [{"name": "a", "flipped_h": null, "grid_x": null}]})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        const auto want = ReadAsAWholeTree(json);
        TileMap map("unused.json");
        // A tile placed beforehand shows that a failed Decode leaves the list untouched.
        map.Place("before", 1, 2, true);
        const auto got = map.Decode(json);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (!want) {
            // Failures must give the same message as the tree reading, not just any failure.
            EXPECT_EQ(got.error().Message(), want.error().Message());
            EXPECT_EQ(TilesOf(map), (std::vector<PlacedTile>{{"before", 1, 2, true}}));
        } else {
            EXPECT_EQ(TilesOf(map), *want);
        }
    }
}

TEST(TileMapFile, UnreadableFileIsAnError) {
    TempDir dir;
    // The path is the temporary directory itself, which can't be read as a file.
    TileMap map(dir.Path().string());
    EXPECT_FALSE(map.Load());
}

// Runs as an unprivileged user, so that root (as in CI) meets the
// read-only file as a player does.
TEST(TileMapFile, FailedSaveKeepsFileAndMap) {
    TempDir dir;
    const auto user = testing_support::UnprivilegedUser();
    // The directory goes to the unprivileged user, so that the child can create the file there.
    ASSERT_EQ(::chown(dir.Path().c_str(), user.uid, user.gid), 0);
    const std::string path = dir.File("level.json");
    std::string before;
    const std::string report = testing_support::RunInChild(
        [&]() -> std::string {
            TileMap map(path);
            map.Place("old", 0, 0, false);
            if (!map.Save()) return "first save failed";
            ::chmod(path.c_str(), 0444);
            map.Place("new", 1, 0, true);
            auto r = map.Save();
            if (r) return "saved over a read-only file";
            // A failed save must leave the map as it was, with both tiles still in the list.
            if (TilesOf(map) != std::vector<PlacedTile>{{"old", 0, 0, false}, {"new", 1, 0, true}}) return "map changed";
            return r.error().Message();
        },
        true);
    // The error names the open call and the path.
    EXPECT_EQ(report, "open " + path + ": permission denied");
    TileMap saved(path);
    ASSERT_TRUE(saved.Load());
    // The file on disk still holds only the first save.
    EXPECT_EQ(TilesOf(saved), (std::vector<PlacedTile>{{"old", 0, 0, false}}));
}

TEST(TileMapFile, NonFiniteCameraIsASaveErrorAndTheFileStays) {
    TempDir dir;
    const std::string path = dir.File("level.json");
    WriteText(path, "{}");
    TileMap map(path);
    // An infinite CameraX has no JSON form, so Save must fail before the file is touched.
    map.CameraX = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(map.Save());
    EXPECT_EQ(ReadText(path), "{}");
}

TEST(TileMapEditing, PlaceAndRemoveActOnTheFirstTileOfTheCell) {
    TileMap map("unused.json");
    // Cell (1,1) holds a and c, with a first in list order.
    ASSERT_TRUE(map.Decode(R"({"tiles": [{"name": "a", "grid_x": 1, "grid_y": 1},
                                        {"name": "b", "grid_x": 2, "grid_y": 2},
                                        {"name": "c", "grid_x": 1, "grid_y": 1}]})"));
    // Place on a held cell changes the first tile there, both its name and its flip, at its list
    // position. Placing on an empty cell appends.
    map.Place("x", 1, 1, true);
    EXPECT_EQ(TilesOf(map), (std::vector<PlacedTile>{{"x", 1, 1, true}, {"b", 2, 2, false}, {"c", 1, 1, false}}));
    map.Place("y", 3, 1, false);
    // Remove takes the first tile of the cell. The second Remove takes c, and a Remove on an empty
    // cell does nothing.
    map.Remove(1, 1);
    EXPECT_EQ(TilesOf(map), (std::vector<PlacedTile>{{"b", 2, 2, false}, {"c", 1, 1, false}, {"y", 3, 1, false}}));
    map.Remove(1, 1);
    map.Remove(7, 7);
    EXPECT_EQ(TilesOf(map), (std::vector<PlacedTile>{{"b", 2, 2, false}, {"y", 3, 1, false}}));
}

// Edits by list position keep the cell index in step with the list: every
// query afterwards finds the first tile of a cell in list order.
TEST(TileMapEditing, EditsByListPositionKeepOrderAndIndex) {
    TileMap map("unused.json");
    ASSERT_TRUE(map.Decode(R"({"tiles": [{"name": "a", "grid_x": 1, "grid_y": 1},
                                        {"name": "b", "grid_x": 2, "grid_y": 2},
                                        {"name": "c", "grid_x": 1, "grid_y": 1}]})"));
    // FirstInCell returns a list index, or nullopt for an empty cell.
    EXPECT_EQ(map.FirstInCell(1, 1), 0u);
    EXPECT_EQ(map.FirstInCell(9, 9), std::nullopt);

    // RemoveAt returns the removed tile, so it can be put back with InsertAt.
    const PlacedTile a = map.RemoveAt(0);
    EXPECT_EQ(a, (PlacedTile{"a", 1, 1, false}));
    EXPECT_EQ(map.FirstInCell(1, 1), 1u) << "c is now the first of its cell";
    map.InsertAt(0, a);
    EXPECT_EQ(TilesOf(map), (std::vector<PlacedTile>{{"a", 1, 1, false}, {"b", 2, 2, false}, {"c", 1, 1, false}}));
    EXPECT_EQ(map.FirstInCell(1, 1), 0u);

    map.InsertAt(1, {"d", 1, 1, true});  // before c, in a cell already held
    // An index past the end appends instead of failing.
    map.InsertAt(99, {"e", -3, 4, false});  // past the end: at the end
    map.InsertAt(5, {"f", 1, 1, false});  // at the end, in a held cell
    EXPECT_EQ(TilesOf(map), (std::vector<PlacedTile>{{"a", 1, 1, false},
                                                     {"d", 1, 1, true},
                                                     {"b", 2, 2, false},
                                                     {"c", 1, 1, false},
                                                     {"e", -3, 4, false},
                                                     {"f", 1, 1, false}}));
    EXPECT_EQ(map.FirstInCell(-3, 4), 4u);
    // The tiles span columns -3 to 2, so the bounds run from -3 * 64 = -192 to (2 + 1) * 64 = 192.
    EXPECT_EQ(map.WorldBounds(), std::make_pair(-192.0f, 192.0f));

    // Replacing a tile with one in another cell empties its old cell and fills the new one.
    map.ReplaceAt(2, {"b2", 7, 0, true});  // a move to another cell
    EXPECT_EQ(map.FirstInCell(2, 2), std::nullopt);
    EXPECT_EQ(map.FirstInCell(7, 0), 2u);
    map.RemoveAt(0);
    map.RemoveAt(0);
    // RemoveAt(0) twice dropped a and d, so Remove(1, 1) now takes c and leaves f as the only tile
    // of that cell, at index 2.
    map.Remove(1, 1);
    EXPECT_EQ(TilesOf(map), (std::vector<PlacedTile>{{"b2", 7, 0, true}, {"e", -3, 4, false}, {"f", 1, 1, false}}));
    EXPECT_EQ(map.FirstInCell(1, 1), 2u);
    EXPECT_TRUE(map.OverlapsTileName("f", 70, 70, 2, 2));
}

TEST(TileMapEditing, ReplacingTheListSetsWhetherTheFileSaysNull) {
    TileMap map("unused.json");
    // A fresh map has no list at all, which Encode writes as null.
    EXPECT_FALSE(map.TilesCreated());
    map.InsertAt(0, {"a", 0, 0, false});
    EXPECT_TRUE(map.TilesCreated());
    // The second argument sets whether the list exists, independent of its contents: an empty list
    // marked false encodes as null.
    map.ReplaceTiles({}, false);
    EXPECT_EQ(*map.Encode(), "{\n  \"tiles\": null,\n  \"CameraX\": 0,\n  \"WaterScrollX\": 0\n}");
    map.ReplaceTiles({{"z", 3, 3, false}}, true);
    EXPECT_EQ(map.FirstInCell(3, 3), 0u);
    // After the flag is set explicitly, emptying the list by position still encodes as [].
    map.SetTilesCreated(true);
    map.RemoveAt(0);
    EXPECT_EQ(*map.Encode(), "{\n  \"tiles\": [],\n  \"CameraX\": 0,\n  \"WaterScrollX\": 0\n}");
}

TEST(TileMapQueries, BoundsOfEmptyAndHostileMaps) {
    TileMap map("unused.json");
    EXPECT_EQ(map.WorldBounds(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(map.BottomBound(), 720.0f);

    map.Place("a", -2, 3, false);
    map.Place("b", 5, -1, false);
    // The left bound is -2 * 64 = -128 and the right is (5 + 1) * 64 = 384. The bottom is the
    // lowest row's lower edge, (3 + 1) * 64 = 256.
    EXPECT_EQ(map.WorldBounds(), std::make_pair(-128.0f, 384.0f));
    EXPECT_EQ(map.BottomBound(), 256.0f);

    // 64 * (int64 max + 1) is 2^69: far away, but exact and defined.
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    map.Place("far", lo, hi, false);
    map.Place("far", hi, lo, false);
    // Both extreme tiles count: the left edge is INT64_MIN * 64 = -2^69 and the right edge is
    // (INT64_MAX + 1) * 64 = 2^69.
    EXPECT_EQ(map.WorldBounds(), std::make_pair(-std::ldexp(1.0f, 69), std::ldexp(1.0f, 69)));
    EXPECT_EQ(map.BottomBound(), std::ldexp(1.0f, 69));
    // Neither far tile has both x and y on the positive side, so a box from 0 to 1e30 on both axes
    // misses them.
    EXPECT_FALSE(map.OverlapsTileName("far", 0, 0, 1e30f, 1e30f));
    // A box running from x -1e30 and from y 0 reaches the tile at (INT64_MIN, INT64_MAX), whose
    // pixel position is about -5.9e20 on x and +5.9e20 on y.
    EXPECT_TRUE(map.OverlapsTileName("far", -1e30f, 0, 2e30f, 1e30f));
    map.SetPhysicsSheet(testing::SheetOf({testing::FloorSprite("far", 0)}));
    // With a sheet that gives "far" a sprite, a huge box collides even though the tile's cell
    // coordinates are at the int64 extremes.
    EXPECT_TRUE(map.Collides(-1e30f, -1e30f, 2e30f, 2e30f, SpritePtr()));
    // The map has no settings, so no name counts as water, and the widest row range at an extreme
    // column finds nothing.
    EXPECT_FALSE(map.HasWaterInColumn(hi, lo, hi));
}

TEST(TileMapQueries, BoxesOverlapCellsOnlyStrictly) {
    TileMap map("unused.json");
    map.SetSettings(Classes());
    map.Place("ladder", 1, 1, false);
    struct Case {
        float x, y, w, h;
        bool want;
    };
    // Cell (1,1) covers pixels 64 to 128 on both axes. Boxes that only share an edge don't
    // overlap, while a box of zero size strictly inside does.
    const Case cases[] = {
        {0, 64, 64, 64, false},    // touches the left edge
        {128, 64, 10, 10, false},  // touches the right edge
        {64, 0, 64, 64, false},    // touches the top
        {64, 128, 64, 64, false},  // touches the bottom
        {0.5f, 64, 64, 64, true},
        {127.9f, 127.9f, 1, 1, true},
        {100, 100, 0, 0, true},  // a point inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.OverlapsLadder(c.x, c.y, c.w, c.h), c.want) << c.x << "," << c.y;
        EXPECT_EQ(map.OverlapsTileName("ladder", c.x, c.y, c.w, c.h), c.want);
        // Names are compared exactly, case included.
        EXPECT_FALSE(map.OverlapsTileName("Ladder", c.x, c.y, c.w, c.h));
    }
}

TEST(TileMapQueries, WaterPushOutUsesTheFirstWaterTileInListOrder) {
    TileMap map("unused.json");
    map.SetSettings(Classes());
    map.Place("ground", 1, 0, false);
    map.Place("water", 2, 0, false);
    // Column 1's first tile becomes water at list index 0, ahead of column 2 at index 1 and column
    // 0 at index 2.
    map.Place("water", 1, 0, false);  // renames the ground: same cell
    map.Place("water", 0, 0, false);
    struct Case {
        float x, w;
        bool hit;
        float pushedTo;
    };
    const Case cases[] = {
        {70, 20, true, 44},    // centre 80 is left of the cell's centre 96
        {80, 32, true, 128},   // centre exactly on 96 goes right
        {170, 20, true, 192},  // only the cell at column 2
        {300, 20, false, 0},
        // Over columns 0 and 1: the tile of column 1 comes first in the list.
        {50, 20, true, 44},
    };
    for (const Case& c : cases) {
        // The rows span 10 to 20 pixels, inside row 0.
        const auto [hit, x] = map.OverlapsWaterX(c.x, 10, c.w, 10);
        EXPECT_EQ(hit, c.hit) << c.x;
        EXPECT_EQ(x, c.pushedTo) << c.x;
    }
}

TEST(TileMapQueries, WaterInColumnIncludesBothRows) {
    TileMap map("unused.json");
    map.SetSettings(Classes());
    map.Place("water", 4, 5, false);
    map.Place("ground", 3, 5, false);
    struct Case {
        std::int64_t col, from, to;
        bool want;
    };
    // Both ends of the row range are included. A range whose from is above its to, like 9..0,
    // finds nothing. Column 3 holds only ground.
    const Case cases[] = {{4, 5, 5, true}, {4, 0, 5, true}, {4, 5, 9, true}, {4, 6, 9, false},
                          {4, 0, 4, false}, {3, 0, 9, false}, {4, 9, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(map.HasWaterInColumn(c.col, c.from, c.to), c.want) << c.from << ".." << c.to;
}

TEST(TileMapBump, OnlyListedActiveBlocksBump) {
    TileMap map("unused.json");
    map.SetSettings(Classes());
    map.Place("ground", 0, 0, false);
    map.Place("box_active", 1, 0, false);
    map.Place("crate_active", 2, 0, false);
    map.Place("box", 3, 0, false);

    // Bumps are refused for negative and out-of-range indices, for a non-special tile, for an
    // active tile whose base name is not listed, and for a box that has already been bumped.
    for (std::int64_t i : {-1, 0, 2, 3, 4, 99}) EXPECT_FALSE(map.BumpSpecialBlock(i)) << i;
    EXPECT_EQ(map.Tiles[2].Name, "crate_active");

    // Bumping renames the active tile to "box", so a second bump of the same index fails.
    EXPECT_TRUE(map.BumpSpecialBlock(1));
    EXPECT_EQ(map.Tiles[1].Name, "box");
    EXPECT_FALSE(map.BumpSpecialBlock(1)) << "no longer active";
}

TEST(MirrorCache, OneMirroredCopyPerName) {
    MirrorCache mirrors;
    auto a = testing::FloorSprite("g", 10);
    auto sameName = testing::FloorSprite("g", 20);
    // The mirrored copy is named after the source with "_flipH" added.
    auto first = mirrors.Mirrored(a);
    EXPECT_EQ(first->Name, "g_flipH");
    EXPECT_EQ(mirrors.Mirrored(a), first);
    // The cache is keyed by name: a different sprite with the same name gets the first mirrored
    // copy back.
    EXPECT_EQ(mirrors.Mirrored(sameName), first);
    EXPECT_NE(mirrors.Mirrored(testing::FloorSprite("h", 0)), first);
}

}  // namespace
}  // namespace cloudhop
