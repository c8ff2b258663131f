#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "world/edit/level_document.hpp"
#include "world/edit/tool.hpp"

namespace cloudhop {

// The tiles and placements of a rectangle of cells, each in its cell
// relative to the rectangle's top-left corner, in list order, mirroring
// kept.
struct Clip {
    std::int64_t width = 0, height = 0;
    std::vector<PlacedTile> tiles;
    std::vector<PlacedEntity> entities;

    bool Empty() const { return tiles.empty() && entities.empty(); }
};

// The rectangle with corners at two cells, whichever way round.
CellBox BoxOf(Cell a, Cell b);
// Far more cells than any level has: a rectangle this big is refused.
constexpr std::int64_t MostCells = 1 << 20;
std::int64_t CellsIn(const CellBox& box);

// Edits of a rectangle of cells, made through the document's history (in
// the transaction open, or each as a step of its own).
Clip CopyRegion(const LevelDocument& document, const CellBox& box);
// Takes out every tile and placement in the rectangle.
void ClearRegion(LevelDocument& document, const CellBox& box);
// Puts the clip's tiles and placements with its top-left corner at `at`,
// each replacing the first tile (or placement) of its cell; cells the clip
// leaves empty keep what they hold.
void PasteClip(LevelDocument& document, const Clip& clip, Cell at);
// Moves the rectangle's tiles and placements by (dx, dy), each keeping its
// place in the lists; what they land on goes, the cells they leave are empty.
void MoveRegion(LevelDocument& document, const CellBox& box, std::int64_t dx, std::int64_t dy);
// Puts the item in every cell of the rectangle.
void FillRegion(LevelDocument& document, const CellBox& box, const SelectedItem& item);

// The cells 4-connected to `start` that hold the same first tile as it
// (the same name and mirroring, or none), inside `bounds`.
std::vector<Cell> FloodRegion(const LevelDocument& document, Cell start, const CellBox& bounds);
// Where a flood fill from `start` may go: the level's extent with a
// screen's margin around it (and the start's screen for an empty level).
CellBox FloodBounds(const LevelDocument& document, Cell start);
constexpr std::int64_t ScreenColumns = 20;
constexpr std::int64_t ScreenRows = 12;

// The player's start stands in this column, whatever the level: columns go
// in and out only right of it, so that it stays on the ground it had.
std::int64_t StartColumn();
// Inserts an empty column at `column`: every tile and placement at or right
// of it moves one cell right. The reason when it cannot be done.
std::optional<std::string> InsertColumn(LevelDocument& document, std::int64_t column);
// Removes the column's tiles and placements and moves everything right of
// it one cell left. The reason when it cannot be done.
std::optional<std::string> RemoveColumn(LevelDocument& document, std::int64_t column);

}  // namespace cloudhop
