/*
 * Tests the undo history of a level document that holds a tile map and an entity map read from two
 * JSON files. Each test builds the document through the Loaded fixture and opens a transaction
 * with Begin. It then applies edits by list position or by cell, and closes the transaction with
 * Commit, CommitJoining or Rollback. Only a commit that changes something becomes an undo step.
 * Results are checked against the encoded or saved bytes of both files, so a correct undo must
 * give back byte-identical output.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "world/edit/level_document.hpp"

namespace cloudhop {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// A level in the exact form the game writes, with two tiles in one cell.
const char* const LevelText = R"({
  "tiles": [
    {
      "name": "grass",
      "grid_x": 1,
      "grid_y": 1
    },
    {
      "name": "dirt",
      "grid_x": 2,
      "grid_y": 1,
      "flipped_h": true
    },
    {
      "name": "stone",
      "grid_x": 1,
      "grid_y": 1
    }
  ],
  "CameraX": 0,
  "WaterScrollX": 0
})";

// The frog stands in cell (2, 1), the same cell as the dirt tile, which the ItemAt test relies on.
const char* const EntitiesText = R"({
  "entities": [
    {
      "type": "frog_idle",
      "grid_x": 2,
      "grid_y": 1
    }
  ]
})";

// Lists that were never created are written as null, not as an empty list, and undo must bring
// that form back.
const char* const NullLevelText = "{\n  \"tiles\": null,\n  \"CameraX\": 0,\n  \"WaterScrollX\": 0\n}";
const char* const NullEntitiesText = "{\n  \"entities\": null\n}";

// A document loaded from a pair of files.
struct Loaded {
    // dir is declared before document, so it is constructed first and its paths exist when the
    // document is built. The files are written only afterwards, and they are read by the explicit
    // Load calls.
    Loaded(const std::string& level, const std::string& entities)
        : document(dir.File("level.json"), dir.File("entities.json")) {
        WriteText(dir.File("level.json"), level);
        WriteText(dir.File("entities.json"), entities);
        EXPECT_TRUE(document.Tiles().Load());
        EXPECT_TRUE(document.Entities().Load());
    }
    // Joins the in-memory encodings of both files with a separator, so one string comparison
    // checks both. Encode's result is dereferenced without a check.
    std::string Bytes() const { return *document.Tiles().Encode() + "\n--\n" + *document.Entities().Encode(); }
    // Unlike Bytes, this goes through Save and reads the files back from disk, so it also checks
    // the write path.
    std::string Saved() {
        for (const auto& saved : document.Save()) EXPECT_TRUE(saved.result);
        return ReadText(dir.File("level.json")) + "\n--\n" + ReadText(dir.File("entities.json"));
    }
    EditHistory& history() { return document.History(); }

    TempDir dir;
    LevelDocument document;
};

// Indices refer to the lists as they stand after the earlier edits of the same transaction.
TEST(EditTransaction, ManyListEditsAreOneStepThatUndoesToTheLoadedBytes) {
    Loaded level(LevelText, EntitiesText);
    const std::string loaded = level.Bytes();
    EditHistory& history = level.history();
    history.Begin();
    // Tiles trace: [grass, dirt, stone] becomes [box, grass, dirt, stone]. Replace 3 turns stone
    // into lava, Remove 1 drops grass, and Insert 99 appends end, which matches want. Entities
    // trace: bee is inserted before the frog, the frog at index 1 moves to (3, 1), and the bee is
    // removed.
    history.InsertTile(0, {"box", 5, 5, false});
    history.ReplaceTile(3, {"lava", 1, 1, true});  // the second tile of cell (1, 1)
    history.RemoveTile(1);
    history.InsertTile(99, {"end", 9, 0, false});  // past the end: at the end
    history.InsertEntity(0, {"bee", 4, 0, true});
    history.ReplaceEntity(1, {"frog_idle", 3, 1, false});
    history.RemoveEntity(0);
    EXPECT_EQ(history.UndoSteps(), 0u) << "nothing is a step before the commit";
    ASSERT_TRUE(history.Commit());
    const std::string after = level.Bytes();
    EXPECT_EQ(history.UndoSteps(), 1u);
    const std::vector<PlacedTile> want{{"box", 5, 5, false}, {"dirt", 2, 1, true}, {"lava", 1, 1, true},
                                       {"end", 9, 0, false}};
    EXPECT_EQ(level.document.Tiles().Tiles.Items(), want);
    ASSERT_TRUE(history.Undo());
    // Saved must equal the bytes first loaded, including fields such as flipped_h, CameraX and
    // WaterScrollX that the edits never touched.
    EXPECT_EQ(level.Saved(), loaded);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(level.Bytes(), after);
}

// An empty commit, or one whose edits write back equal values, returns false, adds no step and
// leaves Revision unchanged.
TEST(EditTransaction, ATransactionThatChangesNothingIsNoStep) {
    Loaded level(LevelText, EntitiesText);
    EditHistory& history = level.history();
    const auto revision = history.Revision();
    history.Begin();
    EXPECT_FALSE(history.Commit());
    history.Begin();
    // Equal to the loaded grass tile, which has no flipped_h and so reads as false.
    history.ReplaceTile(0, {"grass", 1, 1, false});  // the same tile
    history.ReplaceEntity(0, {"frog_idle", 2, 1, false});
    EXPECT_FALSE(history.Commit());
    EXPECT_EQ(history.UndoSteps(), 0u);
    EXPECT_EQ(history.Revision(), revision);

    // Taken back before its commit, a transaction leaves no trace either.
    const std::string loaded = level.Bytes();
    history.Begin();
    history.InsertTile(1, {"box", 7, 7, false});
    history.RemoveEntity(0);
    // Rollback undoes the open edits, and the document stays clean because Dirty is false.
    history.Rollback();
    EXPECT_EQ(level.Bytes(), loaded);
    EXPECT_EQ(history.UndoSteps(), 0u);
    EXPECT_FALSE(history.Dirty());
}

// Starts from null lists, so the first placement has to create each list.
TEST(EditTransaction, TheFourEditsJoinAnOpenTransaction) {
    Loaded level(NullLevelText, NullEntitiesText);
    EditHistory& history = level.history();
    history.Begin();
    EXPECT_TRUE(history.PlaceTile("a", 0, 0, false));
    // Placing an identical tile changes nothing and returns false, yet the transaction stays open
    // for the later edits.
    EXPECT_FALSE(history.PlaceTile("a", 0, 0, false)) << "no change";
    EXPECT_TRUE(history.PlaceEntity("frog_idle", 0, 0, false));
    EXPECT_TRUE(history.ClearCell(0, 0, true));
    EXPECT_TRUE(history.PlaceTile("b", 1, 0, false));
    ASSERT_TRUE(history.Commit());
    EXPECT_EQ(history.UndoSteps(), 1u);
    // One undo takes back all four edits, because they joined a single transaction.
    ASSERT_TRUE(history.Undo());
    // The lists that never existed are null again.
    EXPECT_EQ(level.Saved(), std::string(NullLevelText) + "\n--\n" + NullEntitiesText);
}

// CommitJoining merges into the given step only while that step is still the newest and unsaved.
// Otherwise it makes a new step.
TEST(EditTransaction, AGestureJoinsItsOwnStepOnly) {
    Loaded level(NullLevelText, NullEntitiesText);
    EditHistory& history = level.history();
    history.Begin();
    history.InsertTile(0, {"a", 0, 0, false});
    ASSERT_TRUE(history.CommitJoining(history.NewestStep()));
    const auto gesture = history.NewestStep();
    history.Begin();
    history.InsertTile(1, {"a", 1, 0, false});
    ASSERT_TRUE(history.CommitJoining(gesture));
    EXPECT_EQ(history.UndoSteps(), 1u) << "the second event joined the first";

    // Once saved, the saved state stays what it was: a new step.
    history.MarkSaved();
    history.Begin();
    history.InsertTile(2, {"a", 2, 0, false});
    ASSERT_TRUE(history.CommitJoining(gesture));
    EXPECT_EQ(history.UndoSteps(), 2u);
    EXPECT_TRUE(history.Dirty());

    // After an undo the gesture's step is gone: a new step again.
    const auto third = history.NewestStep();
    ASSERT_TRUE(history.Undo());
    history.Begin();
    history.InsertTile(2, {"b", 2, 0, false});
    // The new commit makes a fresh step and clears the redo side: two undo steps and no redo
    // steps.
    ASSERT_TRUE(history.CommitJoining(third));
    EXPECT_EQ(history.UndoSteps(), 2u);
    EXPECT_EQ(history.RedoSteps(), 0u);
}

// Random transactions of every size, small ones acting on the maps edit by
// edit and big ones on copies of the lists: undo and redo give exactly the
// states the edits went through.
TEST(EditTransaction, RandomTransactionsUndoAndRedoExactly) {
    Loaded level(LevelText, EntitiesText);
    EditHistory& history = level.history();
    // A fixed seed makes every run take the same edits.
    std::mt19937 random(7);
    // The bounds are inclusive: pick(n) returns 0..n. pick(tiles) can therefore be the append
    // position, pick(tiles - 1) is always a valid index, and pick(1) == 1 is a coin flip.
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(random); };
    std::vector<std::string> states{level.Bytes()};
    for (size_t size : {1u, 3u, 16u, 17u, 40u, 200u, 5u, 90u}) {
        history.Begin();
        for (size_t i = 0; i < size; ++i) {
            const size_t tiles = level.document.Tiles().Tiles.size();
            const size_t entities = level.document.Placements().size();
            const auto x = static_cast<std::int64_t>(pick(30)), y = static_cast<std::int64_t>(pick(10));
            // pick(5) yields 0..5, and 5 falls to default, an entity removal.
            switch (pick(5)) {
                case 0:
                case 1:
                    history.InsertTile(pick(tiles), {"t" + std::to_string(pick(3)), x, y, pick(1) == 1});
                    break;
                case 2:
                    if (tiles > 0) history.RemoveTile(pick(tiles - 1));
                    break;
                case 3:
                    if (tiles > 0) history.ReplaceTile(pick(tiles - 1), {"r", x, y, false});
                    break;
                case 4:
                    history.InsertEntity(pick(entities), {"frog_" + std::to_string(pick(3)), x, y, false});
                    break;
                default:
                    if (entities > 0) history.RemoveEntity(pick(entities - 1));
                    break;
            }
        }
        // A commit that changed nothing returns false and is not recorded, so states stays one
        // longer than the undo step count.
        if (history.Commit()) states.push_back(level.Bytes());
    }
    history.Begin();
    std::vector<size_t> some;
    // Every third index in ascending order, removed in one call.
    for (size_t i = 0; i < level.document.Tiles().Tiles.size(); i += 3) some.push_back(i);
    history.RemoveTiles(some);
    ASSERT_TRUE(history.Commit());
    states.push_back(level.Bytes());
    const size_t steps = states.size() - 1;
    ASSERT_EQ(history.UndoSteps(), steps);
    for (size_t k = steps; k > 0; --k) {
        ASSERT_TRUE(history.Undo());
        ASSERT_EQ(level.Bytes(), states[k - 1]) << "undone to step " << k - 1;
    }
    for (size_t k = 1; k <= steps; ++k) {
        ASSERT_TRUE(history.Redo());
        ASSERT_EQ(level.Bytes(), states[k]) << "redone to step " << k;
    }
    // The cell index follows: every tile is found where it stands.
    const TileMap& map = level.document.Tiles();
    for (size_t i = 0; i < map.Tiles.size(); ++i) {
        // FirstInCell gives the earliest index in the cell, so it is at most i even when an
        // earlier tile shares the cell.
        const auto first = map.FirstInCell(map.Tiles[i].GridX, map.Tiles[i].GridY);
        ASSERT_TRUE(first.has_value());
        EXPECT_LE(*first, i);
    }
}

TEST(LevelDocument, ExtentItemsAndALevelWithoutPlacements) {
    Loaded level(LevelText, EntitiesText);
    // All three tiles and the frog lie at x 1 or 2 in row 1.
    EXPECT_EQ(level.document.Extent(), (CellBox{1, 1, 2, 1}));
    // In cell (2, 1), the frog placement is returned ahead of the dirt tile.
    const auto item = level.document.ItemAt(2, 1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "frog_idle") << "the placement before the tile";
    EXPECT_FALSE(item->tile);
    const auto tile = level.document.ItemAt(1, 1);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->name, "grass") << "the first tile of the cell";
    EXPECT_FALSE(level.document.ItemAt(5, 5));

    TempDir dir;
    // An empty entities path means the document has no entity file. Placing an entity then fails,
    // and Save writes a single file.
    LevelDocument tilesOnly(dir.File("level.json"), "");
    EXPECT_FALSE(tilesOnly.Extent());
    EXPECT_FALSE(tilesOnly.History().PlaceEntity("frog_idle", 0, 0, false));
    EXPECT_TRUE(tilesOnly.Placements().empty());
    const auto saved = tilesOnly.Save();
    ASSERT_EQ(saved.size(), 1u) << "only level.json";
    EXPECT_TRUE(saved[0].result);
}

}  // namespace
}  // namespace cloudhop
