#include "world/edit/edit_history.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.hpp"

namespace cloudhop {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// Level files in the exact form the game writes, so that loading and saving
// them unchanged gives the same bytes. Two tiles share cell (1, 1), as a
// hand-edited file may have it; the first of them is the one edits find.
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
    },
    {
      "name": "water",
      "grid_x": 3,
      "grid_y": 2
    }
  ],
  "CameraX": 128,
  "WaterScrollX": 12.5
})";

const char* const EntitiesText = R"({
  "entities": [
    {
      "type": "frog_idle",
      "grid_x": 2,
      "grid_y": 1
    },
    {
      "type": "bee",
      "grid_x": 5,
      "grid_y": 0,
      "flipped_h": true
    }
  ]
})";

const char* const NullLevelText = "{\n  \"tiles\": null,\n  \"CameraX\": 0,\n  \"WaterScrollX\": 0\n}";
const char* const NullEntitiesText = "{\n  \"entities\": null\n}";

struct Op {
    enum Kind { Tile, Entity, Clear, ClearEntity } kind;
    std::string name;
    std::int64_t x = 0, y = 0;
    bool flipped = false;
};

Op Tile(std::string name, std::int64_t x, std::int64_t y, bool flipped = false) {
    return {Op::Tile, std::move(name), x, y, flipped};
}
Op Entity(std::string name, std::int64_t x, std::int64_t y, bool flipped = false) {
    return {Op::Entity, std::move(name), x, y, flipped};
}
// A right click with a tile selected: the cell's placement and tile.
Op Clear(std::int64_t x, std::int64_t y) { return {Op::Clear, "", x, y, false}; }
// A right click with a character or enemy selected: the placement only.
Op ClearEntity(std::int64_t x, std::int64_t y) { return {Op::ClearEntity, "", x, y, false}; }

// The designed level loaded from a pair of files, with its history.
class Level {
public:
    Level(const std::string& levelText, const std::string& entitiesText, EditHistory::Limits limits = {})
        : tiles(dir.File("level.json")), entities(dir.File("entities.json")), history(tiles, &entities, limits) {
        WriteText(dir.File("level.json"), levelText);
        WriteText(dir.File("entities.json"), entitiesText);
        EXPECT_TRUE(tiles.Load());
        EXPECT_TRUE(entities.Load());
    }

    bool Apply(const Op& op) {
        switch (op.kind) {
            case Op::Tile:
                return history.PlaceTile(op.name, op.x, op.y, op.flipped);
            case Op::Entity:
                return history.PlaceEntity(op.name, op.x, op.y, op.flipped);
            case Op::Clear:
                return history.ClearCell(op.x, op.y, true);
            case Op::ClearEntity:
                return history.ClearCell(op.x, op.y, false);
        }
        return false;
    }

    // Both documents as Save writes them.
    std::string Bytes() const { return *tiles.Encode() + "\n--\n" + *entities.Encode(); }

    // Saves both files and gives what landed on disk.
    std::string Saved() {
        EXPECT_TRUE(tiles.Save());
        EXPECT_TRUE(entities.Save());
        return ReadText(dir.File("level.json")) + "\n--\n" + ReadText(dir.File("entities.json"));
    }

    TempDir dir;
    TileMap tiles;
    EntityMap entities;
    EditHistory history;
};

struct Script {
    const char* what;
    const char* level;
    const char* entities;
    std::vector<Op> ops;
    // How many of the ops change nothing and so make no step.
    size_t noOps = 0;
};

std::vector<Script> Scripts() {
    return {
        {"new cells, replacing in place, a mirrored tile",
         LevelText,
         EntitiesText,
         {Tile("box", 4, 4), Tile("lava", 2, 1, true), Entity("frog_idle", 7, 3), Entity("slime", 5, 0), Tile("box", 4, 4, true)}},
        {"removing from the middle of both lists and from a cell holding two tiles",
         LevelText,
         EntitiesText,
         {Clear(2, 1), Clear(1, 1), Clear(1, 1), Tile("grass", 1, 1), ClearEntity(5, 0)}},
        {"clicks that change nothing make no step",
         LevelText,
         EntitiesText,
         {Tile("grass", 1, 1), Tile("dirt", 2, 1, true), Entity("bee", 5, 0, true), Clear(9, 9), ClearEntity(1, 1),
          Tile("grass", 1, 1, true)},
         5},
        {"null lists come back as null, emptied ones as []",
         NullLevelText,
         NullEntitiesText,
         {Tile("grass", 0, 0), Entity("frog_idle", 0, 0), Clear(0, 0), Tile("box", -1, -2), Clear(-1, -2)}},
        {"the right click of an entity tab leaves the tile",
         LevelText,
         EntitiesText,
         {ClearEntity(2, 1), Entity("frog_idle", 3, 2), ClearEntity(3, 2), Clear(3, 2)}},
    };
}

// Every script, applied, undone to the end, redone, and undone and redone in
// turns: each state is exactly the one the script went through, and undoing
// everything then saving writes the files exactly as they were loaded.
TEST(EditHistory, ScriptsUndoAndRedoToExactlyTheFilesTheyStartedFrom) {
    for (const Script& script : Scripts()) {
        SCOPED_TRACE(script.what);
        Level level(script.level, script.entities);
        const std::string loaded = ReadText(level.dir.File("level.json")) + "\n--\n" +
                                   ReadText(level.dir.File("entities.json"));
        ASSERT_EQ(level.Bytes(), loaded) << "the fixture must be in the written form";

        std::vector<std::string> states{level.Bytes()};
        size_t noOps = 0;
        for (const Op& op : script.ops) {
            const std::string before = level.Bytes();
            if (level.Apply(op)) {
                EXPECT_NE(level.Bytes(), before) << "a step must change something";
                states.push_back(level.Bytes());
            } else {
                EXPECT_EQ(level.Bytes(), before) << "no step, no change";
                ++noOps;
            }
        }
        EXPECT_EQ(noOps, script.noOps);
        const size_t steps = states.size() - 1;
        ASSERT_EQ(level.history.UndoSteps(), steps);

        for (size_t k = steps; k > 0; --k) {
            ASSERT_TRUE(level.history.Undo());
            EXPECT_EQ(level.Bytes(), states[k - 1]) << "after undoing to step " << k - 1;
        }
        EXPECT_FALSE(level.history.Undo());
        EXPECT_EQ(level.Saved(), loaded);

        for (size_t k = 1; k <= steps; ++k) {
            ASSERT_TRUE(level.history.Redo());
            EXPECT_EQ(level.Bytes(), states[k]) << "after redoing step " << k;
        }
        EXPECT_FALSE(level.history.Redo());

        // Back two, forward one, back two, forward to the end.
        size_t at = steps;
        for (int move : {-2, 1, -2, static_cast<int>(steps)}) {
            for (; move < 0 && at > 0; ++move, --at) ASSERT_TRUE(level.history.Undo());
            for (; move > 0 && at < steps; --move, ++at) ASSERT_TRUE(level.history.Redo());
            EXPECT_EQ(level.Bytes(), states[at]) << "interleaved, at step " << at;
        }
        EXPECT_EQ(level.Saved(), states.back());
    }
}

TEST(EditHistory, ANewEditDropsTheRedoBranch) {
    Level level(LevelText, EntitiesText);
    level.Apply(Tile("a", 10, 0));
    level.Apply(Tile("b", 11, 0));
    level.Apply(Tile("c", 12, 0));
    level.history.Undo();
    level.history.Undo();
    EXPECT_EQ(level.history.RedoSteps(), 2u);
    ASSERT_TRUE(level.Apply(Entity("frog_idle", 20, 0)));
    EXPECT_EQ(level.history.RedoSteps(), 0u);
    EXPECT_FALSE(level.history.Redo());
    EXPECT_EQ(level.tiles.FirstInCell(11, 0), std::nullopt);
    level.history.Undo();
    level.history.Undo();
    EXPECT_EQ(level.Bytes(), std::string(LevelText) + "\n--\n" + EntitiesText);
}

// The saved state is a point in the history: undoing or redoing back to it
// clears the unsaved state; once it lies on a dropped branch, nothing but a
// save clears it.
TEST(EditHistory, UnsavedUntilTheHistoryIsBackAtTheSave) {
    Level level(LevelText, EntitiesText);
    EXPECT_FALSE(level.history.Dirty());
    level.Apply(Tile("a", 10, 0));
    EXPECT_TRUE(level.history.Dirty());
    level.history.Undo();
    EXPECT_FALSE(level.history.Dirty());
    level.history.Redo();
    level.Apply(Tile("b", 11, 0));
    level.history.MarkSaved();
    EXPECT_FALSE(level.history.Dirty());
    level.history.Undo();
    EXPECT_TRUE(level.history.Dirty());
    level.history.Redo();
    EXPECT_FALSE(level.history.Dirty());
    level.history.Undo();
    level.Apply(Tile("c", 12, 0));  // the saved state is on the dropped branch
    level.history.Undo();
    EXPECT_TRUE(level.history.Dirty());
    level.history.Undo();
    EXPECT_TRUE(level.history.Dirty());

    level.history.MarkSaved();
    level.history.MarkSavedUnknown();
    EXPECT_TRUE(level.history.Dirty());
    level.history.Redo();
    EXPECT_TRUE(level.history.Dirty());
}

TEST(EditHistory, RevisionMovesWithEveryChangeOnly) {
    Level level(LevelText, EntitiesText);
    const auto start = level.history.Revision();
    level.Apply(Tile("grass", 1, 1));  // no change
    EXPECT_EQ(level.history.Revision(), start);
    level.Apply(Tile("a", 10, 0));
    level.history.Undo();
    level.history.Redo();
    EXPECT_EQ(level.history.Revision(), start + 3);
}

TEST(EditHistory, TheStepBoundDropsTheOldestSteps) {
    Level level(LevelText, EntitiesText, EditHistory::Limits{5, 1u << 20});
    std::vector<std::string> states{level.Bytes()};
    for (int i = 0; i < 8; ++i) {
        level.Apply(Tile("t" + std::to_string(i), 10 + i, 0));
        states.push_back(level.Bytes());
    }
    EXPECT_EQ(level.history.UndoSteps(), 5u);
    while (level.history.Undo()) {
    }
    EXPECT_EQ(level.Bytes(), states[3]) << "the three oldest steps are gone";
    EXPECT_TRUE(level.history.Dirty()) << "the loaded state can no longer be reached";
    while (level.history.Redo()) {
    }
    EXPECT_EQ(level.Bytes(), states.back());
}

TEST(EditHistory, TheByteBoundHoldsAndTheNewestStepStays) {
    const size_t limit = 64u << 10;
    Level level(LevelText, EntitiesText, EditHistory::Limits{1000000, limit});
    // Names too long to live inside the string objects.
    const std::string longName(200, 'n');
    for (int i = 0; i < 2000; ++i) {
        level.Apply(Tile(longName + std::to_string(i), i, 5));
        ASSERT_LE(level.history.Bytes(), limit);
    }
    EXPECT_LT(level.history.UndoSteps(), 2000u);
    EXPECT_GT(level.history.UndoSteps(), 50u);

    // A restore of a level bigger than the whole bound is still one step
    // that undo can take back.
    std::vector<PlacedTile> big;
    for (int i = 0; i < 5000; ++i) big.push_back({longName, i, 9, false});
    const std::string before = level.Bytes();
    ASSERT_TRUE(level.history.ReplaceLevel(big, true, {}, true));
    EXPECT_EQ(level.history.UndoSteps(), 1u);
    ASSERT_TRUE(level.history.Undo());
    EXPECT_EQ(level.Bytes(), before);
}

// A restore of unsaved edits is one step over the loaded level: undo walks
// back to exactly the files.
TEST(EditHistory, ReplacingTheLevelIsOneStep) {
    Level level(LevelText, EntitiesText);
    const std::string loaded = level.Bytes();
    Level recovered(NullLevelText, NullEntitiesText);
    recovered.Apply(Tile("x", 0, 0));
    recovered.Apply(Entity("frog_idle", 1, 0));
    recovered.Apply(ClearEntity(1, 0));

    EXPECT_FALSE(level.history.ReplaceLevel(level.tiles.Tiles.Items(), true, level.entities.Entities, true))
        << "the same level is no step";
    ASSERT_TRUE(level.history.ReplaceLevel(recovered.tiles.Tiles.Items(), true, recovered.entities.Entities, true));
    // Only the lists are replaced; the file's camera and water stay.
    EXPECT_EQ(*level.entities.Encode(), *recovered.entities.Encode());
    EXPECT_EQ(level.tiles.Tiles.Items(), recovered.tiles.Tiles.Items());
    EXPECT_TRUE(level.history.Dirty());
    ASSERT_TRUE(level.history.Undo());
    EXPECT_EQ(level.Bytes(), loaded);
    EXPECT_FALSE(level.history.Dirty());
    ASSERT_TRUE(level.history.Redo());
    EXPECT_EQ(level.tiles.FirstInCell(0, 0), 0u);
}

TEST(EditHistory, WithoutAnEntityMapEntityEditsAreNoSteps) {
    TileMap tiles("unused.json");
    EditHistory history(tiles, nullptr);
    EXPECT_FALSE(history.PlaceEntity("frog_idle", 0, 0, false));
    EXPECT_FALSE(history.ClearCell(0, 0, false));
    EXPECT_TRUE(history.PlaceTile("a", 0, 0, false));
    EXPECT_TRUE(history.ClearCell(0, 0, true));
    EXPECT_EQ(history.UndoSteps(), 2u);
}

}  // namespace
}  // namespace cloudhop
