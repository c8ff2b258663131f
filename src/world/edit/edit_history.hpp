#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "world/level/entity.hpp"
#include "world/level/tile.hpp"

namespace cloudhop {

// The editor's edits of the designed level as undoable steps. Each step is
// a list of commands that say what changed at which list position, so that
// undo puts every tile and placement back exactly where it was in the
// files, and costs memory in proportion to the edit rather than the level.
class EditHistory {
public:
    // The history keeps at most this many steps and about this many bytes
    // of them; the oldest go first. The newest step always stays.
    struct Limits {
        size_t steps = 10000;
        size_t bytes = 32u << 20;
    };

    template <typename Item>
    struct ItemEdit {
        enum class Kind { Insert, Erase, Replace };
        Kind kind;
        size_t index;
        Item before;  // Erase, Replace
        Item after;   // Insert, Replace
    };
    using TileEdit = ItemEdit<PlacedTile>;
    using EntityEdit = ItemEdit<PlacedEntity>;
    // Both lists whole, for a step that replaces the level (a restore).
    struct Lists {
        std::vector<PlacedTile> tiles;
        std::vector<PlacedEntity> entities;
    };
    struct ListsSwap {
        Lists before, after;
    };
    using Command = std::variant<TileEdit, EntityEdit, ListsSwap>;

    struct Step {
        std::vector<Command> commands;
        // Whether each list existed (null or [] in the file) around the step.
        bool tilesCreatedBefore = false, tilesCreatedAfter = false;
        bool entitiesCreatedBefore = false, entitiesCreatedAfter = false;
        std::uint64_t id = 0;
        size_t bytes = 0;
    };

    EditHistory(TileMap& tiles, EntityMap* entities, Limits limits);
    EditHistory(TileMap& tiles, EntityMap* entities) : EditHistory(tiles, entities, Limits{}) {}

    // A transaction: every list edit between Begin and Commit is one step,
    // and a transaction that changed nothing is none. Each edit acts on the
    // maps at once, at an exact position of the tile list or the placement
    // list (an index past the end inserts at the end), so the edits after
    // it see its result.
    void Begin();
    bool InTransaction() const { return open_.has_value(); }
    void InsertTile(size_t index, PlacedTile tile);
    // Replacing a tile by an equal one is no edit.
    void ReplaceTile(size_t index, PlacedTile tile);
    void RemoveTile(size_t index);
    void InsertEntity(size_t index, PlacedEntity entity);
    void ReplaceEntity(size_t index, PlacedEntity entity);
    void RemoveEntity(size_t index);
    // Many edits of one kind at once, each list position as the list stands
    // before them; the cell index is built once for all of them.
    void ReplaceTiles(std::vector<std::pair<size_t, PlacedTile>> tiles);
    void RemoveTiles(std::vector<size_t> indices);
    void RemoveEntities(std::vector<size_t> indices);
    // Ends the transaction; true when it made a step.
    bool Commit();
    // The same, but the edits join the newest step when that is `step` and
    // nothing was undone since: a gesture that edits over many events stays
    // one step.
    bool CommitJoining(std::uint64_t step);
    // Takes back the edits since Begin and ends the transaction; no step.
    void Rollback();
    // Names the newest step (or the state before every kept step).
    std::uint64_t NewestStep() const { return currentId(); }

    // The editor's edits, by the maps' own rules. Each is one step, or none
    // (and false) when it would change nothing; inside an open transaction
    // they join it (and say whether they changed something).
    bool PlaceTile(const std::string& name, std::int64_t gridX, std::int64_t gridY, bool flippedH);
    bool PlaceEntity(const std::string& type, std::int64_t gridX, std::int64_t gridY, bool flippedH);
    // Takes the cell's first placement out, and its first tile too when
    // `tilesToo`; one step for both.
    bool ClearCell(std::int64_t gridX, std::int64_t gridY, bool tilesToo);
    // Replaces the level's lists, as one step (a restore of unsaved edits).
    bool ReplaceLevel(std::vector<PlacedTile> tiles, bool tilesCreated,
                      std::vector<PlacedEntity> entities, bool entitiesCreated);

    bool Undo();
    bool Redo();
    size_t UndoSteps() const { return undo_.size(); }
    size_t RedoSteps() const { return redo_.size(); }
    // What the kept steps take, as counted against Limits::bytes.
    size_t Bytes() const { return bytes_; }
    const Limits& limits() const { return limits_; }
    // New bounds; the oldest steps go at once if the history is over them.
    void SetLimits(Limits limits) {
        limits_ = limits;
        trim();
    }

    // The maps as they are now are what the files hold.
    void MarkSaved() { savedId_ = currentId(); }
    // The maps now hold another level, as its files do: no step leads back.
    void Forget() {
        open_.reset();
        undo_.clear();
        redo_.clear();
        bytes_ = 0;
        baseId_ = nextId_++;
        savedId_ = baseId_;
        ++revision_;
    }
    // The files hold something no undo or redo reaches (a save that wrote
    // only one of the two files).
    void MarkSavedUnknown() { savedId_ = UnreachableId; }
    // Whether the maps differ from the files by some step.
    bool Dirty() const { return currentId() != savedId_; }
    // Moves on with every change of the maps: edit, undo or redo.
    std::uint64_t Revision() const { return revision_; }

private:
    static constexpr std::uint64_t UnreachableId = ~std::uint64_t{0};

    Step begin() const;
    bool commit(Step step);
    // Runs `edits` in a transaction of their own unless one is open; true
    // when they changed something.
    template <typename Edits>
    bool single(Edits edits);
    void record(Command command);
    void apply(const Step& step, bool forward);
    void trim();
    std::uint64_t currentId() const { return undo_.empty() ? baseId_ : undo_.back().id; }

    TileMap& tiles_;
    EntityMap* entities_;
    Limits limits_;
    std::deque<Step> undo_;
    std::vector<Step> redo_;  // the next redo last
    size_t bytes_ = 0;
    std::uint64_t nextId_ = 1;
    std::uint64_t baseId_ = 0;  // the state before the oldest kept step
    std::uint64_t savedId_ = 0;
    std::uint64_t revision_ = 0;
    std::optional<Step> open_;
};

}  // namespace cloudhop
