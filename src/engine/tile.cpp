/*
 * Holds a level's placed tiles on a square grid and answers overlap and collision queries for
 * boxes in world pixels. Alongside the tile list it keeps a cell index, a per-tile TileInfo
 * (water, ladder, solid, optional pixel mask) derived from the Settings name lists and the physics
 * sheet, and the grid extents; rebuildIndex recomputes all of them after bulk changes, while Place
 * updates them in step. Queries go through anyOverlapping, which walks only the cells under a box
 * when that range is small and exactly computable and otherwise scans every tile. The map also
 * loads and saves its JSON with tiles, CameraX and WaterScrollX, and advances water scrolling and
 * special-block bump timers.
 */
#include "engine/tile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/assets.hpp"
#include "engine/files.hpp"
#include "engine/commons.hpp"
#include "engine/blocks/special.hpp"
#include "engine/level_json.hpp"
#include "engine/physics.hpp"

namespace cloudhop {
namespace {

// 128-bit arithmetic keeps grid * TileSize and grid + 1 from overflowing for any int64 grid value
// before the conversion to float.
__extension__ typedef __int128 Int128;

constexpr float TileSizePx = static_cast<float>(TileSize);
constexpr float LogicalHeightPx = static_cast<float>(LogicalHeight);
// How long a bumped special block keeps its entry in specialBumpTimers_.
constexpr float BumpSeconds = 0.2f;
constexpr float WaterScrollSpeed = 30.0f;

std::vector<leveljson::GridItem> ToGridItems(const std::vector<PlacedTile>& tiles) {
    std::vector<leveljson::GridItem> items;
    items.reserve(tiles.size());
    for (const PlacedTile& t : tiles) items.push_back({t.Name, t.GridX, t.GridY, t.FlippedH});
    return items;
}

// Duplicate names in a settings list collapse into one entry.
std::unordered_set<std::string> NameSet(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

// Below this magnitude every cell edge 64 * g near a box is an exact float,
// so the cells a box can overlap follow from its edges.
constexpr float ExactCellLimit = 4194304.0f;  // 2^22

// NaN and infinities fail the test, so such boxes take the full scan instead of the cell walk.
bool Exact(float v) { return std::fabs(v) < ExactCellLimit; }  // false for NaN

// A walk over the cells costs more than one over the list beyond this.
size_t CellWalkLimit(size_t tiles) { return std::max<size_t>(16, 2 * tiles); }

// Caches of solid masks for sprites that come and go (a body's changing
// frames) are dropped wholesale past this size.
constexpr size_t MaskCacheLimit = 4096;

}  // namespace

// With TileSize 64, as cellRange assumes, grid -3 gives -192.
float GridToWorld(std::int64_t grid) { return static_cast<float>(static_cast<Int128>(grid) * TileSize); }

// The far edge of a cell, used for the right and bottom bounds of the map.
float GridEndToWorld(std::int64_t grid) {
    return static_cast<float>((static_cast<Int128>(grid) + 1) * TileSize);
}

bool BoxOverlapsCell(float x, float y, float w, float h, const PlacedTile& tile) {
    const float left = GridToWorld(tile.GridX);
    const float top = GridToWorld(tile.GridY);
    // Strict comparisons mean touching is not overlapping: a box at x 0 with width 64 does not
    // overlap the cell starting at 64.
    return left < x + w && x < left + TileSizePx && top < y + h && y < top + TileSizePx;
}

TileMap::TileMap(std::string path) : path_(std::move(path)) {}

TileMap NewTileMap(std::string path) { return TileMap(std::move(path)); }

// Reclassifies every tile in place; the cell index does not depend on names, so it is left as it
// is.
void TileMap::SetSettings(const Settings& settings) {
    waterTiles_ = NameSet(settings.WaterTiles);
    ladderTiles_ = NameSet(settings.LadderTiles);
    noCollisionTiles_ = NameSet(settings.NoCollisionTiles);
    specialBlockTiles_ = NameSet(settings.SpecialBlockTiles);
    for (size_t i = 0; i < Tiles.size(); ++i) refreshInfo(i);
}

void TileMap::SetPhysicsSheet(SpritesheetPtr sheet) {
    physicsSheet_ = std::move(sheet);
    // Masks are cached by sprite address, so the old sheet's masks are dropped before every tile's
    // shape is rebuilt.
    masks_.clear();
    for (size_t i = 0; i < Tiles.size(); ++i) refreshInfo(i);
}

void TileMap::rebuildIndex() {
    columnOrderStale_ = true;
    std::vector<CellIndex::Entry> cells;
    cells.reserve(Tiles.size());
    for (const PlacedTile& t : Tiles) cells.push_back({t.GridX, t.GridY});
    cells_.Build(cells);
    // Info is reset to match the new list size before each entry is refreshed; the first tile
    // seeds the extents, which an empty list leaves stale but WorldBounds and BottomBound check
    // for emptiness first.
    info_.assign(Tiles.size(), TileInfo{});
    for (size_t i = 0; i < Tiles.size(); ++i) {
        const PlacedTile& t = Tiles[i];
        refreshInfo(i);
        if (i == 0 || t.GridX < minGridX_) minGridX_ = t.GridX;
        if (i == 0 || t.GridX > maxGridX_) maxGridX_ = t.GridX;
        if (i == 0 || t.GridY > maxGridY_) maxGridY_ = t.GridY;
    }
}

void TileMap::refreshInfo(size_t index) {
    const std::string& name = Tiles[index].Name;
    TileInfo& info = info_[index];
    info.water = waterTiles_.contains(name);
    info.ladder = ladderTiles_.contains(name);
    // Solid is the default for any tile not marked water or ladder and not listed as no-collision;
    // a name in both the water and no-collision lists counts as water and non-solid.
    info.solid = !info.water && !info.ladder && !noCollisionTiles_.contains(name);
    info.shape.reset();
    // Without a physics sheet, or without a non-null sprite of the same name, shape stays empty
    // and Collides treats a solid tile as its whole cell.
    if (!physicsSheet_) return;
    if (auto it = physicsSheet_->Sprites.find(name); it != physicsSheet_->Sprites.end() && it->second) {
        info.shape = maskOf(it->second);
    }
}

std::shared_ptr<const SolidMask> TileMap::maskOf(const SpritePtr& sprite) const {
    // The entry also holds the SpritePtr, keeping the sprite alive so its address cannot be reused
    // by another sprite while cached. Shapes already stored in info_ outlive a wholesale clear
    // because they are shared pointers.
    if (auto it = masks_.find(sprite.get()); it != masks_.end()) return it->second.mask;
    if (masks_.size() >= MaskCacheLimit) masks_.clear();
    auto mask = std::make_shared<const SolidMask>(MakeSolidMask(*sprite));
    masks_.emplace(sprite.get(), MaskEntry{sprite, mask});
    return mask;
}

// Returns no range when an edge is outside the exact limit or the walk would cost more than
// scanning the list. Example: x 60, w 10 gives right 70 and columns 0 to 1; x 0, w 64 gives
// columns 0 to 1 too, and BoxOverlapsCell then rejects column 1.
std::optional<TileMap::CellRange> TileMap::cellRange(float x, float y, float w, float h) const {
    const float right = x + w;
    const float bottom = y + h;
    if (!Exact(x) || !Exact(y) || !Exact(right) || !Exact(bottom)) return std::nullopt;
    // With exact cell edges, a cell g passes the strict test only if
    // x < 64g + 64 and 64g < right, so floor(x/64) <= g <= floor(right/64).
    // Dividing by 64 in double is exact, even for the tiniest floats.
    const auto cell = [](float v) { return static_cast<std::int64_t>(std::floor(static_cast<double>(v) / 64.0)); };
    CellRange r{cell(x), cell(right), cell(y), cell(bottom)};
    // A negative width or height yields an inverted range, which the walk visits as no cells.
    if (r.x1 < r.x0 || r.y1 < r.y0) return r;
    // Each side spans at most about 2^17 cells within the exact limit, so the product cannot
    // overflow 64 bits.
    const auto cells = static_cast<std::uint64_t>(r.x1 - r.x0 + 1) * static_cast<std::uint64_t>(r.y1 - r.y0 + 1);
    if (cells > CellWalkLimit(Tiles.size())) return std::nullopt;
    return r;
}

template <typename Visit>
bool TileMap::anyOverlapping(float x, float y, float w, float h, Visit visit) const {
    const auto range = cellRange(x, y, w, h);
    if (!range) {
        for (size_t i = 0; i < Tiles.size(); ++i) {
            if (BoxOverlapsCell(x, y, w, h, Tiles[i]) && visit(i)) return true;
        }
        return false;
    }
    for (std::int64_t gy = range->y0; gy <= range->y1; ++gy) {
        for (std::int64_t gx = range->x0; gx <= range->x1; ++gx) {
            for (size_t i : cells_.Find(gx, gy)) {
                if (BoxOverlapsCell(x, y, w, h, Tiles[i]) && visit(i)) return true;
            }
        }
    }
    return false;
}

Result<> TileMap::Load() {
    const std::string path = resolveResourcePath(path_);
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        // A missing file leaves the map as it is and succeeds; other errors are prefixed with the
        // path.
        if (bytes.error().Is(ErrorKind::NotFound)) return {};
        return Fail(bytes.error());
    }
    if (auto decoded = Decode(*bytes); !decoded) return Fail(Errorf("%s:%w", path, decoded.error()));
    return {};
}

Result<> TileMap::Decode(std::string_view json) {
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    if (root->IsNull()) return {};
    if (root->kind != leveljson::Value::Kind::Object) {
        return Fail(leveljson::NotAnObject(*root, "the tile map"));
    }

    // Fields are decoded into copies and committed only after all of them succeed, so a bad file
    // leaves the map unchanged.
    std::vector<PlacedTile> tiles = Tiles.items_;
    bool created = tilesCreated_;
    float cameraX = CameraX;
    float waterScrollX = WaterScrollX;
    auto r = leveljson::ForEachField(
        *root, {"tiles", "CameraX", "WaterScrollX"},
        [&](size_t field, const leveljson::Value& v) -> Result<> {
            // Field numbers follow the order of the names listed above. An explicit null for tiles
            // empties the map and marks the tiles as not created; an absent field keeps the
            // current tiles.
            if (field == 0) {
                if (v.IsNull()) {
                    tiles.clear();
                    created = false;
                    return {};
                }
                auto items = leveljson::ReadGridItems(v, "tiles", "name");
                if (!items) return Fail(items.error());
                tiles.clear();
                for (auto& item : *items) {
                    tiles.push_back({std::move(item.Name), item.GridX, item.GridY, item.FlippedH});
                }
                created = true;
                return {};
            }
            // A null CameraX or WaterScrollX keeps the current value.
            if (v.IsNull()) return {};
            auto f = leveljson::ReadFloat32(v, field == 1 ? "CameraX" : "WaterScrollX");
            if (!f) return Fail(f.error());
            (field == 1 ? cameraX : waterScrollX) = *f;
            return {};
        });
    if (!r) return r;
    Tiles.items_ = std::move(tiles);
    // Rebuilt before the other fields are set because the index, info and extents all follow the
    // new list.
    rebuildIndex();
    tilesCreated_ = created;
    CameraX = cameraX;
    WaterScrollX = waterScrollX;
    return {};
}

Result<std::string> TileMap::Encode() const {
    // Both floats are formatted before any text is built, so a failure returns nothing partial.
    auto camera = leveljson::FormatFloat32(CameraX, "CameraX");
    if (!camera) return Fail(camera.error());
    auto water = leveljson::FormatFloat32(WaterScrollX, "WaterScrollX");
    if (!water) return Fail(water.error());
    std::string out = "{\n  \"tiles\": ";
    const auto items = ToGridItems(Tiles.items_);
    // Whether the tiles were ever created decides whether WriteGridItems receives the list at all.
    leveljson::WriteGridItems(out, tilesCreated_ ? &items : nullptr, "name", 2);
    out += ",\n  \"CameraX\": " + *camera;
    out += ",\n  \"WaterScrollX\": " + *water;
    out += "\n}";
    return out;
}

Result<> TileMap::Save() const {
    auto bytes = Encode();
    if (!bytes) return Fail(bytes.error());
    return WriteFileSafely(resolveResourcePath(path_), *bytes);
}

// Marks the tiles as created even when only an existing tile is renamed.
void TileMap::Place(const std::string& name, std::int64_t gridX, std::int64_t gridY, bool flippedH) {
    tilesCreated_ = true;
    const auto inCell = cells_.Find(gridX, gridY);
    // A cell holds one tile: if occupied, its first tile is renamed and its flip set in place,
    // leaving the index and extents untouched.
    if (!inCell.empty()) {
        PlacedTile& t = Tiles.items_[inCell.front()];
        t.Name = name;
        t.FlippedH = flippedH;
        refreshInfo(inCell.front());
        return;
    }
    const size_t index = Tiles.size();
    Tiles.items_.push_back({name, gridX, gridY, flippedH});
    cells_.AddToEmptyCell(gridX, gridY, index);
    columnOrderStale_ = true;
    info_.emplace_back();
    refreshInfo(index);
    // Extents only grow here; the first tile placed seeds all three.
    if (index == 0 || gridX < minGridX_) minGridX_ = gridX;
    if (index == 0 || gridX > maxGridX_) maxGridX_ = gridX;
    if (index == 0 || gridY > maxGridY_) maxGridY_ = gridY;
}

void TileMap::Remove(std::int64_t gridX, std::int64_t gridY) {
    const auto inCell = cells_.Find(gridX, gridY);
    if (inCell.empty()) return;
    const size_t index = inCell.front();
    // Erasing shifts every later index, and the cell index and info are keyed by index, so both
    // are rebuilt.
    Tiles.items_.erase(Tiles.items_.begin() + static_cast<std::ptrdiff_t>(index));
    // Every later tile moves up one place; the editor removes one tile per
    // click, so renumbering all of them is cheap enough.
    rebuildIndex();
}

// The name is copied because the sets use std::string keys without transparent hashing, so
// contains cannot take a string_view.
bool TileMap::IsWaterTile(std::string_view name) const { return waterTiles_.contains(std::string(name)); }
bool TileMap::IsLadderTile(std::string_view name) const { return ladderTiles_.contains(std::string(name)); }
bool TileMap::IsNoCollisionTile(std::string_view name) const {
    return noCollisionTiles_.contains(std::string(name));
}
bool TileMap::IsSpecialBlockBase(std::string_view name) const {
    return specialBlockTiles_.contains(std::string(name));
}

bool TileMap::OverlapsLadder(float x, float y, float w, float h) const {
    return anyOverlapping(x, y, w, h, [&](size_t i) { return info_[i].ladder; });
}

bool TileMap::OverlapsTileName(std::string_view name, float x, float y, float w, float h) const {
    return anyOverlapping(x, y, w, h, [&](size_t i) { return Tiles[i].Name == name; });
}

// Only the earliest water tile in list order counts. The box goes to the side of that tile its
// centre is on: with the tile at x 128 to 192, a box at x 120 with width 20 has centre 130, below
// 160, and gives 108; at x 170 it gives 192.
std::pair<bool, float> TileMap::OverlapsWaterX(float x, float y, float w, float h) const {
    // The cells are not visited in list order, so keep the earliest.
    size_t first = Tiles.size();
    anyOverlapping(x, y, w, h, [&](size_t i) {
        if (info_[i].water && i < first) first = i;
        return false;
    });
    if (first == Tiles.size()) return {false, 0.0f};
    const float left = GridToWorld(Tiles[first].GridX);
    if (x + w / 2 < left + TileSizePx / 2) return {true, left - w};
    return {true, left + TileSizePx};
}

// The row count is computed in 128 bits so toRow - fromRow + 1 cannot overflow; long ranges scan
// the whole list instead of each cell.
bool TileMap::HasWaterInColumn(std::int64_t col, std::int64_t fromRow, std::int64_t toRow) const {
    if (fromRow > toRow) return false;
    const Int128 rows = static_cast<Int128>(toRow) - fromRow + 1;
    if (rows > static_cast<Int128>(CellWalkLimit(Tiles.size()))) {
        for (size_t i = 0; i < Tiles.size(); ++i) {
            const PlacedTile& t = Tiles[i];
            if (info_[i].water && t.GridX == col && t.GridY >= fromRow && t.GridY <= toRow) return true;
        }
        return false;
    }
    // Ending on row == toRow rather than testing row <= toRow keeps ++row from running past the
    // int64 maximum when toRow is that maximum.
    for (std::int64_t row = fromRow;; ++row) {
        for (size_t i : cells_.Find(col, row)) {
            if (info_[i].water) return true;
        }
        if (row == toRow) return false;
    }
}

// An empty map reports zero width at the origin; otherwise the span runs from the left edge of the
// leftmost column to the right edge of the rightmost.
std::pair<float, float> TileMap::WorldBounds() const {
    if (Tiles.empty()) return {0.0f, 0.0f};
    return {GridToWorld(minGridX_), GridEndToWorld(maxGridX_)};
}

float TileMap::BottomBound() const {
    // An empty map falls back to the logical screen height.
    if (Tiles.empty()) return LogicalHeightPx;
    return GridEndToWorld(maxGridY_);
}

bool TileMap::Collides(float x, float y, float w, float h, const SpritePtr& body) const {
    // The body's mask is looked up once per call instead of once per tile.
    const std::shared_ptr<const SolidMask> bodyMask = body ? maskOf(body) : nullptr;
    return anyOverlapping(x, y, w, h, [&](size_t i) {
        const TileInfo& info = info_[i];
        if (!info.solid) return false;
        // A solid tile with no mask blocks its whole cell.
        if (!info.shape) return true;
        // The mask comparison is tried only when both masks are complete, and is used only if it
        // returns an answer; otherwise the pixels are compared directly.
        if (info.shape->Complete && (!bodyMask || bodyMask->Complete)) {
            if (auto hit = MasksCollide(x, y, w, h, Tiles[i], *info.shape, bodyMask.get())) return *hit;
        }
        // The sprite is fetched by name again because info.shape is only set when the physics
        // sheet held that name.
        const SpritePtr& shape = physicsSheet_->Sprites.at(Tiles[i].Name);
        return PixelsCollide(x, y, w, h, Tiles[i], *shape, body.get());
    });
}

void TileMap::Update(float dt) {
    // Water scrolls only when water tile names are configured. Bump timers count down, and each
    // entry at zero or below is erased: a 0.2 s timer with steps of 0.05 s is gone after the
    // fourth update.
    if (!waterTiles_.empty()) WaterScrollX += WaterScrollSpeed * dt;
    for (auto it = specialBumpTimers_.begin(); it != specialBumpTimers_.end();) {
        it->second -= dt;
        if (it->second <= 0) {
            it = specialBumpTimers_.erase(it);
        } else {
            ++it;
        }
    }
}

SpritePtr TileMap::getFlipped(const SpritePtr& sprite) {
    // Cached by sprite name, so two sprites sharing a name share the first flipped result.
    if (auto it = flippedCache_.find(sprite->Name); it != flippedCache_.end()) return it->second;
    SpritePtr flipped = sprite->FlipH();
    flippedCache_.emplace(sprite->Name, flipped);
    return flipped;
}

void TileMap::tryBumpSpecialBlock(const PhysicsBody& body) {
    if (specialBlockTiles_.empty()) return;
    std::vector<size_t> hit;
    // Indices are collected first and bumped afterwards, since bumping renames tiles and refreshes
    // their info.
    anyOverlapping(body.X, body.Y, body.W, body.H, [&](size_t i) {
        const auto [base, active] = blocks::ActiveSpecialBlockBase(Tiles[i].Name);
        if (active && specialBlockTiles_.contains(base)) hit.push_back(i);
        return false;
    });
    for (size_t i : hit) bumpSpecialBlock(static_cast<std::int64_t>(i));
}

void TileMap::bumpSpecialBlock(std::int64_t index) {
    // Out-of-range indices are ignored.
    if (index < 0 || static_cast<std::uint64_t>(index) >= Tiles.size()) return;
    const auto i = static_cast<size_t>(index);
    PlacedTile& tile = Tiles.items_[i];
    auto [base, active] = blocks::ActiveSpecialBlockBase(tile.Name);
    if (!active || !specialBlockTiles_.contains(base)) return;
    // The timer is keyed by tile index; the tile is renamed to its base name, so the block no
    // longer counts as active and a second bump does nothing until it is renamed again.
    specialBumpTimers_[index] = BumpSeconds;
    tile.Name = std::move(base);
    refreshInfo(i);
}

}  // namespace cloudhop
