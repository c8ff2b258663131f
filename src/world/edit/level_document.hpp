#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "world/base/error.hpp"
#include "world/edit/edit_history.hpp"
#include "world/level/entity.hpp"
#include "world/level/tile.hpp"

namespace cloudhop {

// The columns and rows a level's tiles and placements take up, both ends
// included.
struct CellBox {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;

    std::int64_t Width() const { return right - left + 1; }
    std::int64_t Height() const { return bottom - top + 1; }
    bool Contains(std::int64_t x, std::int64_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool operator==(const CellBox&) const = default;
};

// The level as designed, the one the editor edits and every start of play
// copies: its tiles (level.json), its placements (entities.json) and the
// history of its edits. A level of tiles alone (no placement file) keeps
// no placements: edits of them change nothing and only level.json is saved.
// The history points into the document, which therefore never moves.
class LevelDocument {
public:
    LevelDocument(std::string levelPath, std::string entitiesPath, EditHistory::Limits limits = {});
    LevelDocument(const LevelDocument&) = delete;
    LevelDocument& operator=(const LevelDocument&) = delete;

    TileMap& Tiles() { return tiles_; }
    const TileMap& Tiles() const { return tiles_; }
    // The placement map; without a placement file it stays empty.
    EntityMap& Entities() { return entities_; }
    const EntityMap& Entities() const { return entities_; }
    const std::vector<PlacedEntity>& Placements() const { return entities_.Entities; }
    bool HasEntityFile() const { return hasEntities_; }
    // The placement map when there is a placement file, for code that takes
    // an optional one.
    EntityMap* EntityFile() { return hasEntities_ ? &entities_ : nullptr; }
    EditHistory& History() { return history_; }
    const EditHistory& History() const { return history_; }

    // Another level was loaded into the maps' places: no step leads back.
    void Adopt(TileMap tiles, EntityMap entities);

    // One file written by Save, or why not.
    struct Saved {
        enum class Kind { Tiles, Entities };
        Kind kind;
        Result<> result;
    };
    // Writes level.json and then (whatever became of it) entities.json; the
    // history learns what the files now hold.
    std::vector<Saved> Save();

    // The cells that hold a tile or a placement; none for an empty level.
    std::optional<CellBox> Extent() const;
    // The item in a cell as an edit sees it: the first placement there, or
    // else the first tile.
    struct Item {
        std::string name;
        bool tile = true;
        bool flipped = false;
    };
    std::optional<Item> ItemAt(std::int64_t gridX, std::int64_t gridY) const;

private:
    TileMap tiles_;
    EntityMap entities_;
    bool hasEntities_;
    EditHistory history_;
};

}  // namespace cloudhop
