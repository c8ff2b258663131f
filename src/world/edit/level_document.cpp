/*
 * Owns the tile map, the placement map and an EditHistory bound to them. Save writes each map and
 * tells the history how many writes succeeded. Extent and ItemAt read both maps to answer
 * questions about cells.
 */
#include "world/edit/level_document.hpp"

#include <algorithm>
#include <utility>

namespace cloudhop {

// entitiesPath is copied, not moved, because hasEntities_ reads it next; history_ is declared
// last, so it is built after the maps it is given.
LevelDocument::LevelDocument(std::string levelPath, std::string entitiesPath, EditHistory::Limits limits)
    : tiles_(std::move(levelPath)),
      entities_(entitiesPath),
      hasEntities_(!entitiesPath.empty()),
      history_(tiles_, hasEntities_ ? &entities_ : nullptr, limits) {}

void LevelDocument::Adopt(TileMap tiles, EntityMap entities) {
    tiles_ = std::move(tiles);
    entities_ = std::move(entities);
    history_.Forget();
}

std::vector<LevelDocument::Saved> LevelDocument::Save() {
    std::vector<Saved> saved;
    saved.push_back({Saved::Kind::Tiles, tiles_.Save()});
    if (hasEntities_) saved.push_back({Saved::Kind::Entities, entities_.Save()});
    // With tiles written and placements failing, written is 1 of 2, so MarkSavedUnknown runs; with
    // every write failing, the history is left as it was.
    const size_t written = static_cast<size_t>(
        std::count_if(saved.begin(), saved.end(), [](const Saved& s) { return s.result.has_value(); }));
    if (written == saved.size()) {
        history_.MarkSaved();
    } else if (written > 0) {
        // Half a save leaves the files matching no state of the history.
        history_.MarkSavedUnknown();
    }
    return saved;
}

std::optional<CellBox> LevelDocument::Extent() const {
    std::optional<CellBox> box;
    // The first cell seeds the box and each later cell widens it; tiles at (2,5) and (7,1) give
    // left 2, top 1, right 7, bottom 5.
    const auto add = [&](std::int64_t x, std::int64_t y) {
        if (!box) {
            box = CellBox{x, y, x, y};
            return;
        }
        box->left = std::min(box->left, x);
        box->right = std::max(box->right, x);
        box->top = std::min(box->top, y);
        box->bottom = std::max(box->bottom, y);
    };
    for (const PlacedTile& t : tiles_.Tiles) add(t.GridX, t.GridY);
    for (const PlacedEntity& e : entities_.Entities) add(e.GridX, e.GridY);
    return box;
}

// Placements are looked up before tiles, so a cell holding both reports the placement, with tile
// set to false.
std::optional<LevelDocument::Item> LevelDocument::ItemAt(std::int64_t gridX, std::int64_t gridY) const {
    if (auto at = entities_.FirstInCell(gridX, gridY)) {
        const PlacedEntity& e = entities_.Entities[*at];
        return Item{e.Type, false, e.FlippedH};
    }
    if (auto at = tiles_.FirstInCell(gridX, gridY)) {
        const PlacedTile& t = tiles_.Tiles[*at];
        return Item{t.Name, true, t.FlippedH};
    }
    return std::nullopt;
}

}  // namespace cloudhop
