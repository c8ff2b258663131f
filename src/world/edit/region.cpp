/*
 * Edits on boxes and regions of cells in a LevelDocument: sizing, copying, clearing, pasting,
 * moving and filling a box, flood-filling from a cell, and inserting or removing a column. Changes
 * made here are requested from the document's EditHistory, mostly by list position. Those
 * positions are gathered before any change, and moves are handed over before removals so the
 * positions stay valid. Column edits refuse any column at or left of the player's start column.
 */
#include "world/edit/region.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>
#include <utility>

#include "world/base/commons.hpp"
#include "world/play/world.hpp"

namespace cloudhop {
namespace {

struct CellHash {
    size_t operator()(const Cell& c) const {
        // x's hash is scaled by 1000003 before y's is xored in, so x and y do not enter the hash
        // symmetrically.
        return std::hash<std::int64_t>()(c.x) * 1000003u ^ std::hash<std::int64_t>()(c.y);
    }
};

template <typename Item>
bool In(const CellBox& box, const Item& item) {
    return box.Contains(item.GridX, item.GridY);
}

// What a flood fill compares: a cell's first tile, or nothing.
std::optional<std::pair<std::string, bool>> TileKey(const TileMap& map, Cell cell) {
    // Only a cell's first tile counts, so cells whose first tiles match compare equal even if
    // other tiles differ.
    auto at = map.FirstInCell(cell.x, cell.y);
    if (!at) return std::nullopt;
    const PlacedTile& t = map.Tiles[*at];
    return std::pair{t.Name, t.FlippedH};
}

}  // namespace

CellBox BoxOf(Cell a, Cell b) {
    // Order-independent: (5,2) and (1,7) give left 1, top 2, right 5, bottom 7.
    return CellBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

std::int64_t CellsIn(const CellBox& box) {
    const std::int64_t w = box.Width(), h = box.Height();
    // An inverted box counts as empty.
    if (w <= 0 || h <= 0) return 0;
    // A side over MostCells returns MostCells + 1 without multiplying, so callers testing ">
    // MostCells" refuse it and w * h is never formed for it; a 3 by 4 box gives 12.
    if (w > MostCells || h > MostCells) return MostCells + 1;
    return w * h;
}

Clip CopyRegion(const LevelDocument& document, const CellBox& box) {
    Clip clip;
    // The clip keeps the box's full size, even where its edges hold nothing.
    clip.width = box.Width();
    clip.height = box.Height();
    for (const PlacedTile& t : document.Tiles().Tiles) {
        // Positions become offsets from the box's top-left: with left 10 and top 4, a tile at
        // (12,5) is stored at (2,1).
        if (In(box, t)) clip.tiles.push_back({t.Name, t.GridX - box.left, t.GridY - box.top, t.FlippedH});
    }
    for (const PlacedEntity& e : document.Placements()) {
        if (In(box, e)) clip.entities.push_back({e.Type, e.GridX - box.left, e.GridY - box.top, e.FlippedH});
    }
    return clip;
}

void ClearRegion(LevelDocument& document, const CellBox& box) {
    std::vector<size_t> tiles, entities;
    const auto& tileList = document.Tiles().Tiles;
    for (size_t i = 0; i < tileList.size(); ++i) {
        // Indices are gathered against the unchanged lists and handed over in one call per list.
        if (In(box, tileList[i])) tiles.push_back(i);
    }
    const auto& placements = document.Placements();
    for (size_t i = 0; i < placements.size(); ++i) {
        if (In(box, placements[i])) entities.push_back(i);
    }
    EditHistory& history = document.History();
    history.RemoveTiles(std::move(tiles));
    history.RemoveEntities(std::move(entities));
}

void PasteClip(LevelDocument& document, const Clip& clip, Cell at) {
    EditHistory& history = document.History();
    for (const PlacedTile& t : clip.tiles) {
        // Clip offsets are added to at, so at is where the clip's top-left cell lands.
        history.PlaceTile(t.Name, at.x + t.GridX, at.y + t.GridY, t.FlippedH);
    }
    for (const PlacedEntity& e : clip.entities) {
        history.PlaceEntity(e.Type, at.x + e.GridX, at.y + e.GridY, e.FlippedH);
    }
}

void MoveRegion(LevelDocument& document, const CellBox& box, std::int64_t dx, std::int64_t dy) {
    // A zero offset records nothing in the history.
    if (dx == 0 && dy == 0) return;
    EditHistory& history = document.History();
    const auto& tiles = document.Tiles().Tiles;
    std::vector<std::pair<size_t, PlacedTile>> moved;
    std::unordered_set<Cell, CellHash> landing;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const PlacedTile& t = tiles[i];
        if (!In(box, t)) continue;
        moved.push_back({i, {t.Name, t.GridX + dx, t.GridY + dy, t.FlippedH}});
        // Only tiles' landing cells are recorded here, so a moved tile covers tiles, never
        // placements.
        landing.insert(Cell{t.GridX + dx, t.GridY + dy});
    }
    std::vector<size_t> covered;
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Items inside the box are never covered, since they move themselves. With box (0,0)-(1,0)
        // and dx 1, the tile at (1,0) goes to (2,0), and an outside tile at (2,0) is covered.
        if (!In(box, tiles[i]) && landing.contains(Cell{tiles[i].GridX, tiles[i].GridY})) covered.push_back(i);
    }
    const auto& placements = document.Placements();
    std::vector<std::pair<size_t, PlacedEntity>> movedEntities;
    std::unordered_set<Cell, CellHash> entityLanding;
    for (size_t i = 0; i < placements.size(); ++i) {
        const PlacedEntity& e = placements[i];
        if (!In(box, e)) continue;
        movedEntities.push_back({i, {e.Type, e.GridX + dx, e.GridY + dy, e.FlippedH}});
        entityLanding.insert(Cell{e.GridX + dx, e.GridY + dy});
    }
    std::vector<size_t> coveredEntities;
    for (size_t i = 0; i < placements.size(); ++i) {
        const PlacedEntity& e = placements[i];
        if (!In(box, e) && entityLanding.contains(Cell{e.GridX, e.GridY})) coveredEntities.push_back(i);
    }
    // Moving keeps every list position; only then do the covered ones go,
    // which shifts nothing that was moved to a wrong place.
    history.ReplaceTiles(std::move(moved));
    // Placements are moved one at a time by their unchanged index.
    for (auto& [index, entity] : movedEntities) history.ReplaceEntity(index, std::move(entity));
    history.RemoveTiles(std::move(covered));
    history.RemoveEntities(std::move(coveredEntities));
}

void FillRegion(LevelDocument& document, const CellBox& box, const SelectedItem& item) {
    // The same size check as the fill tool's, so a direct call stays bounded too.
    if (!item.name || CellsIn(box) > MostCells) return;
    for (std::int64_t y = box.top; y <= box.bottom; ++y) {
        // Cells are filled row by row, top to bottom and left to right within a row.
        for (std::int64_t x = box.left; x <= box.right; ++x) PlaceItem(document, item, Cell{x, y});
    }
}

CellBox FloodBounds(const LevelDocument& document, Cell start) {
    const auto extent = document.Extent();
    // An empty level has no extent, so the start cell alone is widened.
    CellBox box = extent ? *extent : CellBox{start.x, start.y, start.x, start.y};
    // The box grows by a screen on each side: an extent of (0,0)-(9,4) becomes
    // (-ScreenColumns,-ScreenRows)-(9+ScreenColumns,4+ScreenRows).
    box.left -= ScreenColumns;
    box.right += ScreenColumns;
    box.top -= ScreenRows;
    box.bottom += ScreenRows;
    return box;
}

std::vector<Cell> FloodRegion(const LevelDocument& document, Cell start, const CellBox& bounds) {
    std::vector<Cell> region;
    // A start outside the bounds gives no cells, which happens when the click is more than a
    // screen beyond the level.
    if (!bounds.Contains(start.x, start.y)) return region;
    const TileMap& map = document.Tiles();
    const auto key = TileKey(map, start);
    // Cells are marked seen when queued, so each is queued and returned once; the bounds keep a
    // flood of empty cells finite.
    std::unordered_set<Cell, CellHash> seen{start};
    std::deque<Cell> queue{start};
    while (!queue.empty()) {
        const Cell cell = queue.front();
        queue.pop_front();
        region.push_back(cell);
        for (const Cell next : {Cell{cell.x + 1, cell.y}, Cell{cell.x - 1, cell.y}, Cell{cell.x, cell.y + 1},
                                Cell{cell.x, cell.y - 1}}) {
            if (!bounds.Contains(next.x, next.y) || seen.contains(next)) continue;
            // An empty start compares equal to every empty cell, so clicking empty space floods
            // the connected empty cells.
            if (TileKey(map, next) != key) continue;
            seen.insert(next);
            queue.push_back(next);
        }
    }
    return region;
}

std::int64_t StartColumn() { return TruncToInt64(World::PlayerStartX) / TileSize; }

namespace {

std::optional<std::string> StartRefusal(std::int64_t column) {
    // Columns right of the start column are allowed; the start column itself and any column left
    // of it are refused.
    if (column > StartColumn()) return std::nullopt;
    return Sprintf("The player's start stays in column %d: columns go in and out right of it", StartColumn());
}

}  // namespace

std::optional<std::string> InsertColumn(LevelDocument& document, std::int64_t column) {
    if (auto refused = StartRefusal(column)) return refused;
    EditHistory& history = document.History();
    const auto& tiles = document.Tiles().Tiles;
    std::vector<std::pair<size_t, PlacedTile>> moved;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const PlacedTile& t = tiles[i];
        // Every tile at the column or right of it shifts right by one, leaving the column empty.
        // For column 5, x 5 becomes 6 and x 4 stays.
        if (t.GridX >= column) moved.push_back({i, {t.Name, t.GridX + 1, t.GridY, t.FlippedH}});
    }
    history.ReplaceTiles(std::move(moved));
    const auto& placements = document.Placements();
    for (size_t i = 0; i < placements.size(); ++i) {
        PlacedEntity e = placements[i];
        if (e.GridX < column) continue;
        ++e.GridX;
        history.ReplaceEntity(i, std::move(e));
    }
    return std::nullopt;
}

std::optional<std::string> RemoveColumn(LevelDocument& document, std::int64_t column) {
    if (auto refused = StartRefusal(column)) return refused;
    const auto extent = document.Extent();
    // An empty level also has no extent and gets this refusal.
    if (!extent || extent->Width() <= 1) return std::string("The level has one column left: it stays");
    // Only columns past the right end are refused; a column left of the extent just shifts
    // everything right of it.
    if (column > extent->right) return Sprintf("Column %d is past the level's end: nothing to remove", column);
    EditHistory& history = document.History();
    const auto& tiles = document.Tiles().Tiles;
    std::vector<std::pair<size_t, PlacedTile>> moved;
    std::vector<size_t> removed;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const PlacedTile& t = tiles[i];
        // For column 3, tiles at x 3 are removed and a tile at x 4 becomes 3.
        if (t.GridX == column) removed.push_back(i);
        if (t.GridX > column) moved.push_back({i, {t.Name, t.GridX - 1, t.GridY, t.FlippedH}});
    }
    // Moves first: they keep every list position the removals name.
    history.ReplaceTiles(std::move(moved));
    history.RemoveTiles(std::move(removed));
    const auto& placements = document.Placements();
    std::vector<size_t> removedEntities;
    for (size_t i = 0; i < placements.size(); ++i) {
        PlacedEntity e = placements[i];
        if (e.GridX == column) removedEntities.push_back(i);
        if (e.GridX <= column) continue;
        --e.GridX;
        history.ReplaceEntity(i, std::move(e));
    }
    // Removals come after the moves, as with tiles, so the indices gathered above still name the
    // right placements.
    history.RemoveEntities(std::move(removedEntities));
    return std::nullopt;
}

}  // namespace cloudhop
