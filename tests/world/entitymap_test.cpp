/*
 * Tests the entity map file: its exact JSON output and round trip, lenient reading of keys and
 * nulls, and loads and saves that fail without changing memory or disk. It also covers editing by
 * cell and by list position, and the frog-type check. The null versus empty-list distinction is
 * tracked by EntitiesCreated.
 */
#include "world/level/entity.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/file_size_limit.hpp"
#include "support/fixtures.hpp"

namespace cloudhop {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

TEST(EntityMapFile, NullUntilCreatedAndEmptyListAfterRemoval) {
    TempDir dir;
    const std::string path = dir.File("entities.json");
    EntityMap map = NewEntityMap(path);
    // No file exists at path, yet Load succeeds. The untouched list is then saved as null.
    ASSERT_TRUE(map.Load());
    ASSERT_TRUE(map.Save());
    EXPECT_EQ(ReadText(path), "{\n  \"entities\": null\n}");

    map.Place("frog", 1, 2, false);
    // Placing and removing creates the list, so it is saved as [] and no longer as null.
    map.Remove(1, 2);
    ASSERT_TRUE(map.Save());
    EXPECT_EQ(ReadText(path), "{\n  \"entities\": []\n}");
}

TEST(EntityMapFile, WritesExactlyAndRoundTrips) {
    TempDir dir;
    const std::string path = dir.File("entities.json");
    EntityMap map(path);
    map.Place("frog<&>", -4, 9223372036854775807, true);
    map.Place("bee", 0, -1, false);
    ASSERT_TRUE(map.Save());
    const std::string written = ReadText(path);
    EXPECT_EQ(written,
              "{\n"
              "  \"entities\": [\n"
              "    {\n"
              "      \"type\": \"frog\\u003c\\u0026\\u003e\",\n"
              "      \"grid_x\": -4,\n"
              "      \"grid_y\": 9223372036854775807,\n"
              "      \"flipped_h\": true\n"
              "    },\n"
              "    {\n"
              "      \"type\": \"bee\",\n"
              "      \"grid_x\": 0,\n"
              "      \"grid_y\": -1\n"
              "    }\n"
              "  ]\n"
              "}");
    EntityMap again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Entities, map.Entities);
    EXPECT_FALSE(again.Entities[1].FlippedH);
    ASSERT_TRUE(again.Save());
    // Saving the reloaded map must reproduce the bytes exactly.
    EXPECT_EQ(ReadText(path), written);
}

TEST(EntityMapFile, ReadsKeysIgnoringCaseAndNullAsAbsent) {
    EntityMap map("unused.json");
    // Keys match regardless of case. A null grid_Y reads as 0, and the unknown key "x" is ignored.
    ASSERT_TRUE(map.Decode(R"({"ENTITIES": [{"Type": "frog", "GRID_X": 3, "grid_Y": null, "flipped_H": true, "x": 1}]})"));
    EXPECT_EQ(map.Entities, (std::vector<PlacedEntity>{{"frog", 3, 0, true}}));
    // A null list leaves the earlier entities and the EntitiesCreated flag as they were.
    ASSERT_TRUE(map.Decode(R"({"entities": null, "other": []})"));
    EXPECT_EQ(map.Entities.size(), 1u);
    EXPECT_TRUE(map.EntitiesCreated);

    EntityMap fresh("unused.json");
    ASSERT_TRUE(fresh.Decode(R"({"entities": null})"));
    EXPECT_FALSE(fresh.EntitiesCreated);
}

TEST(EntityMapFile, BadFilesFailAndChangeNothing) {
    // Cases: empty text, truncated JSON, an object instead of a list, a fractional coordinate, a
    // number above int64, wrong types for type and flipped_h, and a top level that is not an
    // object.
    const char* cases[] = {
        "",
        "{\"entities\": [",
        "{\"entities\": {}}",
        "{\"entities\": [{\"type\": \"frog\", \"grid_x\": 2.5}]}",
        "{\"entities\": [{\"type\": \"frog\", \"grid_x\": 18446744073709551615}]}",
        "{\"entities\": [{\"type\": 1}]}",
        "{\"entities\": [{\"flipped_h\": 1}]}",
        "true",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TempDir dir;
        const std::string path = dir.File("entities.json");
        WriteText(path, text);
        EntityMap map(path);
        map.Place("frog", 1, 1, true);
        ASSERT_FALSE(map.Load());
        // A failed Load keeps the frog placed before it, and the file stays unchanged.
        EXPECT_EQ(map.Entities, (std::vector<PlacedEntity>{{"frog", 1, 1, true}}));
        EXPECT_EQ(ReadText(path), text);
    }
}

TEST(EntityMapFile, FailedSaveLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("entities.json");
    EntityMap map(path);
    map.Place("frog", 1, 1, false);
    ASSERT_TRUE(map.Save());
    const std::string before = ReadText(path);
    for (int i = 0; i < 20; ++i) map.Place("frog_green", i, 5, true);

    auto r = [&] {
        // Caps writes at the old file's size, which the 21-entity output exceeds. The cap is
        // scoped to this lambda, so the reads that follow are not limited.
        testing_support::FileSizeLimit full(before.size());
        EXPECT_TRUE(full.active());
        return map.Save();
    }();

    ASSERT_FALSE(r);
    EXPECT_EQ(ReadText(path), before);
    EXPECT_EQ(map.Entities.size(), 21u);
}

TEST(EntityMapEditing, PlaceReplacesInPlaceAndRemoveTakesTheFirst) {
    EntityMap map("unused.json");
    ASSERT_TRUE(map.Decode(R"({"entities": [{"type": "a", "grid_x": 1, "grid_y": 1},
                                           {"type": "b", "grid_x": -2, "grid_y": 0},
                                           {"type": "c", "grid_x": 1, "grid_y": 1}]})"));
    // Place on an occupied cell replaces only the first entry in that cell, in place. "c" in the
    // same cell is left alone.
    map.Place("frog", 1, 1, true);
    EXPECT_EQ(map.Entities, (std::vector<PlacedEntity>{{"frog", 1, 1, true}, {"b", -2, 0, false}, {"c", 1, 1, false}}));
    map.Remove(1, 1);
    EXPECT_EQ(map.Entities, (std::vector<PlacedEntity>{{"b", -2, 0, false}, {"c", 1, 1, false}}));
    map.Remove(1, 1);
    // The second Remove takes "c", and the third finds nothing and changes nothing.
    map.Remove(1, 1);
    EXPECT_EQ(map.Entities, (std::vector<PlacedEntity>{{"b", -2, 0, false}}));
}

TEST(EntityMapEditing, EditsByListPosition) {
    EntityMap map("unused.json");
    EXPECT_EQ(map.FirstInCell(0, 0), std::nullopt);
    // Inserting past the end appends, and it creates the list.
    map.InsertAt(5, {"a", 1, 1, false});  // past the end: at the end
    EXPECT_TRUE(map.EntitiesCreated);
    map.InsertAt(0, {"b", 2, 2, true});
    map.InsertAt(1, {"c", 1, 1, false});
    EXPECT_EQ(map.Entities, (std::vector<PlacedEntity>{{"b", 2, 2, true}, {"c", 1, 1, false}, {"a", 1, 1, false}}));
    EXPECT_EQ(map.FirstInCell(1, 1), 1u);
    EXPECT_EQ(map.RemoveAt(1), (PlacedEntity{"c", 1, 1, false}));
    // After index 1 is removed, "a" moves down to index 1.
    EXPECT_EQ(map.FirstInCell(1, 1), 1u);
    EXPECT_EQ(map.Entities, (std::vector<PlacedEntity>{{"b", 2, 2, true}, {"a", 1, 1, false}}));
}

TEST(EntityKinds, FrogsAreTypesStartingWithFrog) {
    struct Case {
        const char* type;
        bool frog;
    };
    const Case cases[] = {{"frog", true}, {"frog_green_idle", true}, {"Frog", false}, {"fro", false},
                          {"", false}, {"afrog", false}};
    // The check is a case-sensitive "frog" prefix.
    for (const Case& c : cases) EXPECT_EQ(IsFrogType(c.type), c.frog) << c.type;
}

}  // namespace
}  // namespace cloudhop
