/*
 * Holds the level's placed tiles together with data derived from them. That data is a cell index
 * from grid position to tile positions, per-tile flags (water, ladder, solid, collision shape),
 * the column extent, and a column-sorted order for drawing. Tile classes come from Settings and
 * shapes from a physics spritesheet, and changing either refreshes every tile's info. Appending
 * into an empty cell updates the derived data in place. Edits that shift positions or move a tile
 * rebuild all of it, and TilesNearCamera uses the column order to pick tiles around the camera.
 */
#include "world/level/tile.hpp"

#include <algorithm>
#include <cmath>

#include <numeric>

#include "world/play/blocks/special.hpp"
#include "world/base/commons.hpp"

namespace cloudhop {
namespace {

// 128-bit arithmetic lets any int64 grid coordinate be multiplied by TileSize without overflow
// before rounding to float.
__extension__ typedef __int128 Int128;

constexpr float TileSizePx = static_cast<float>(TileSize);
// Repeated names collapse into one set entry.
std::unordered_set<std::string> NameSet(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

// Beyond this, float cell edges and camera positions are no longer exact
// whole pixels, and drawing falls back to walking every tile.
constexpr double ExactPixels = 16777216.0;  // 2^24

}  // namespace

// Far from the origin the result is the nearest float, not an exact pixel.
float GridToWorld(std::int64_t grid) { return static_cast<float>(static_cast<Int128>(grid) * TileSize); }

// The edge past the cell, (grid + 1) * TileSize, computed in 128 bits so the largest int64 grid
// cannot overflow.
float GridEndToWorld(std::int64_t grid) {
    return static_cast<float>((static_cast<Int128>(grid) + 1) * TileSize);
}

// Comparisons are strict, so a box that only touches a cell's edge does not overlap it.
bool BoxOverlapsCell(float x, float y, float w, float h, const PlacedTile& tile) {
    const float left = GridToWorld(tile.GridX);
    const float top = GridToWorld(tile.GridY);
    return left < x + w && x < left + TileSizePx && top < y + h && y < top + TileSizePx;
}

TileMap::TileMap(std::string path) : path_(std::move(path)) {}

TileMap NewTileMap(std::string path) { return TileMap(std::move(path)); }

// All four name sets and the touch classes are replaced before any tile is refreshed, so every
// tile's info follows the new settings.
void TileMap::SetSettings(const Settings& settings) {
    waterTiles_ = NameSet(settings.WaterTiles);
    ladderTiles_ = NameSet(settings.LadderTiles);
    noCollisionTiles_ = NameSet(settings.NoCollisionTiles);
    specialBlockTiles_ = NameSet(settings.SpecialBlockTiles);
    touch_ = TouchClasses::From(settings);
    for (size_t i = 0; i < Tiles.size(); ++i) refreshInfo(i);
}

// Masks made from the old sheet are dropped; refreshInfo fetches new ones through maskOf.
void TileMap::SetPhysicsSheet(SpritesheetPtr sheet) {
    physicsSheet_ = std::move(sheet);
    masks_.clear();
    for (size_t i = 0; i < Tiles.size(); ++i) refreshInfo(i);
}

// Rebuilds the cell index, each tile's info and the extent. The column order is only marked stale
// and is re-sorted lazily by TilesNearCamera.
void TileMap::rebuildIndex() {
    columnOrderStale_ = true;
    const std::vector<PlacedTile>& tiles = *Tiles.items_;
    CellIndex index;
    index.Build(tiles.size(), [&](size_t i) { return CellIndex::Entry{tiles[i].GridX, tiles[i].GridY}; });
    cells_.Set(std::move(index));
    info_.Set(std::vector<TileInfo>(Tiles.size()));
    for (size_t i = 0; i < Tiles.size(); ++i) {
        const PlacedTile& t = Tiles[i];
        refreshInfo(i);
        if (i == 0 || t.GridX < minGridX_) minGridX_ = t.GridX;
        if (i == 0 || t.GridX > maxGridX_) maxGridX_ = t.GridX;
        if (i == 0 || t.GridY > maxGridY_) maxGridY_ = t.GridY;
    }
}

// A tile is solid unless it is water, ladder or no-collision. Its shape stays null without a
// physics sheet or without a sprite of that name.
void TileMap::refreshInfo(size_t index) {
    const std::string& name = Tiles[index].Name;
    TileInfo& info = info_.Edit()[index];
    info.water = waterTiles_.contains(name);
    info.ladder = ladderTiles_.contains(name);
    info.solid = !info.water && !info.ladder && !noCollisionTiles_.contains(name);
    info.shape = nullptr;
    if (!physicsSheet_) return;
    if (auto it = physicsSheet_->Sprites.find(name); it != physicsSheet_->Sprites.end() && it->second) {
        info.shape = maskOf(it->second).get();
    }
}

// If the cell is occupied, its first tile is renamed and flipped in place and keeps its draw
// position; otherwise the tile is appended.
void TileMap::Place(const std::string& name, std::int64_t gridX, std::int64_t gridY, bool flippedH) {
    tilesCreated_ = true;
    const auto inCell = cells_->Find(gridX, gridY);
    if (!inCell.empty()) {
        PlacedTile& t = Tiles.items_.Edit()[inCell.front()];
        t.Name = name;
        t.FlippedH = flippedH;
        refreshInfo(inCell.front());
        return;
    }
    InsertAt(Tiles.size(), {name, gridX, gridY, flippedH});
}

// Only the first tile in the cell goes; any others there stay.
void TileMap::Remove(std::int64_t gridX, std::int64_t gridY) {
    const auto inCell = cells_->Find(gridX, gridY);
    if (inCell.empty()) return;
    const size_t index = inCell.front();
    auto& items = Tiles.items_.Edit();
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    // Every later tile moves up one place; the editor removes one tile per
    // click, so renumbering all of them is cheap enough.
    rebuildIndex();
}

std::optional<size_t> TileMap::FirstInCell(std::int64_t gridX, std::int64_t gridY) const {
    const auto inCell = cells_->Find(gridX, gridY);
    if (inCell.empty()) return std::nullopt;
    return inCell.front();
}

void TileMap::InsertAt(size_t index, PlacedTile tile) {
    tilesCreated_ = true;
    // An index at or past the end appends.
    if (index >= Tiles.size()) {
        // At the end no other tile moves: the quick way of Place.
        const std::int64_t x = tile.GridX, y = tile.GridY;
        const size_t at = Tiles.size();
        const bool cellEmpty = cells_->Find(x, y).empty();
        Tiles.items_.Edit().push_back(std::move(tile));
        // A shared cell makes the quick index update unusable, so everything is rebuilt.
        if (!cellEmpty) {
            rebuildIndex();
            return;
        }
        cells_.Edit().AddToEmptyCell(x, y, at);
        columnOrderStale_ = true;
        info_.Edit().emplace_back();
        refreshInfo(at);
        if (at == 0 || x < minGridX_) minGridX_ = x;
        if (at == 0 || x > maxGridX_) maxGridX_ = x;
        if (at == 0 || y > maxGridY_) maxGridY_ = y;
        return;
    }
    auto& items = Tiles.items_.Edit();
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), std::move(tile));
    rebuildIndex();
}

PlacedTile TileMap::RemoveAt(size_t index) {
    auto& items = Tiles.items_.Edit();
    // at() throws std::out_of_range for a bad index before anything changes.
    PlacedTile tile = std::move(items.at(index));
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    rebuildIndex();
    return tile;
}

// A rename or flip only refreshes this tile's info; a new grid position needs the index rebuilt.
void TileMap::ReplaceAt(size_t index, PlacedTile tile) {
    PlacedTile& old = Tiles.items_.Edit().at(index);
    const bool moved = old.GridX != tile.GridX || old.GridY != tile.GridY;
    old = std::move(tile);
    if (moved) {
        rebuildIndex();
    } else {
        refreshInfo(index);
    }
}

void TileMap::ReplaceTiles(std::vector<PlacedTile> tiles, bool created) {
    Tiles.items_.Set(std::move(tiles));
    tilesCreated_ = created;
    rebuildIndex();
}

bool TileMap::IsWaterTile(std::string_view name) const { return waterTiles_.contains(std::string(name)); }
bool TileMap::IsLadderTile(std::string_view name) const { return ladderTiles_.contains(std::string(name)); }
bool TileMap::IsNoCollisionTile(std::string_view name) const {
    return noCollisionTiles_.contains(std::string(name));
}
bool TileMap::IsSpecialBlockBase(std::string_view name) const {
    return specialBlockTiles_.contains(std::string(name));
}

// Turns an active special block back into its base name, but only when the base is listed as a
// special block tile; a negative or too large index gives false.
bool TileMap::BumpSpecialBlock(std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= Tiles.size()) return false;
    const auto i = static_cast<size_t>(index);
    auto [base, active] = blocks::ActiveSpecialBlockBase(Tiles[i].Name);
    if (!active || !specialBlockTiles_.contains(base)) return false;
    Tiles.items_.Edit()[i].Name = std::move(base);
    refreshInfo(i);
    return true;
}

void TileMap::TilesNearCamera(float cameraX, double widest, std::vector<size_t>& out) const {
    out.clear();
    const double camera = cameraX;
    // A non-finite camera or positions beyond ExactPixels give every tile, in list order.
    if (!std::isfinite(camera) || std::abs(camera) > ExactPixels || widest > ExactPixels) {
        out.resize(Tiles.size());
        std::iota(out.begin(), out.end(), size_t{0});
        return;
    }
    if (columnOrderStale_) {
        columnOrder_.resize(Tiles.size());
        std::iota(columnOrder_.begin(), columnOrder_.end(), size_t{0});
        // stable_sort keeps list order within each column.
        std::stable_sort(columnOrder_.begin(), columnOrder_.end(),
                         [&](size_t a, size_t b) { return Tiles[a].GridX < Tiles[b].GridX; });
        columnOrderStale_ = false;
    }
    // Two columns of slack on each side cover the rounding of the float
    // positions; the exact test is made per tile when it is drawn.
    const auto first = static_cast<std::int64_t>(std::floor((camera - widest) / TileSize)) - 2;
    const auto last = static_cast<std::int64_t>(std::ceil((camera + LogicalWidth) / TileSize)) + 2;
    // The two binary searches give the contiguous run of tiles in columns first to last, both ends
    // included.
    const auto from = std::lower_bound(columnOrder_.begin(), columnOrder_.end(), first,
                                       [&](size_t i, std::int64_t column) { return Tiles[i].GridX < column; });
    const auto to = std::upper_bound(from, columnOrder_.end(), last,
                                     [&](std::int64_t column, size_t i) { return column < Tiles[i].GridX; });
    out.assign(from, to);
    // Later tiles are drawn over earlier ones, as in a walk of the list.
    std::sort(out.begin(), out.end());
}

}  // namespace cloudhop
