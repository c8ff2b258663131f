#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "world/base/copy_on_write.hpp"
#include "world/level/cell_index.hpp"
#include "world/base/error.hpp"
#include "world/base/level_json.hpp"
#include "world/play/pickups.hpp"
#include "world/level/settings.hpp"
#include "world/art/sprite.hpp"
#include "world/art/spritesheet.hpp"
#include "world/level/tile_queries.hpp"

namespace cloudhop {

struct SolidMask;

struct PlacedTile {
    std::string Name;
    std::int64_t GridX = 0;
    std::int64_t GridY = 0;
    bool FlippedH = false;

    bool operator==(const PlacedTile&) const = default;
};

// World x (or y) of a grid line as a float. The product is taken in 128
// bits, so hostile grid numbers near the int64 limits give a far-away but
// well-defined position instead of overflowing.
float GridToWorld(std::int64_t grid);
// The same for grid + 1, the far edge of a cell.
float GridEndToWorld(std::int64_t grid);

// The tiles in list order, readable by everyone; only the map changes them,
// so that its cell index always matches.
class TileList {
public:
    using const_iterator = std::vector<PlacedTile>::const_iterator;
    const_iterator begin() const { return items_->begin(); }
    const_iterator end() const { return items_->end(); }
    size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    const PlacedTile& operator[](size_t i) const { return (*items_)[i]; }
    const std::vector<PlacedTile>& Items() const { return *items_; }

private:
    friend class TileMap;
    CopyOnWrite<std::vector<PlacedTile>> items_;
};

// Tiles on the 64-pixel grid with their classes, their file, and the
// collision queries over them (tile_collision.cpp). The editor changes the
// designed map; play runs on a copy of its own (see World). Drawing lives
// in the SDL layer (tile_render.cpp).
class TileMap final : public TileQueries {
public:
    explicit TileMap(std::string path);

    TileList Tiles;
    // As saved with the level: the view the editor showed and the water
    // phase. Play keeps its own camera and phase.
    float CameraX = 0;
    float WaterScrollX = 0;

    void SetSettings(const Settings& settings);
    void SetPhysicsSheet(SpritesheetPtr sheet);
    const SpritesheetPtr& PhysicsSheet() const { return physicsSheet_; }

    // A missing file is an empty level. A failed load leaves the map as it was.
    Result<> Load();
    // Replaces the file in one step; a failed save leaves file and map as they were.
    Result<> Save() const;
    // The document Save writes.
    Result<std::string> Encode() const;
    // Reads a document into the map, all or nothing.
    Result<> Decode(std::string_view json);

    void Place(const std::string& name, std::int64_t gridX, std::int64_t gridY, bool flippedH);
    void Remove(std::int64_t gridX, std::int64_t gridY);

    // Edits by list position, so that an edit can be taken back exactly,
    // with every tile where it was in the file.
    // The list index of the first tile in a cell.
    std::optional<size_t> FirstInCell(std::int64_t gridX, std::int64_t gridY) const;
    // Puts a tile at a list position (past the end: at the end); the tiles
    // from there on move down one place.
    void InsertAt(size_t index, PlacedTile tile);
    // Takes the tile at a list position out and returns it.
    PlacedTile RemoveAt(size_t index);
    // Replaces the tile at a list position.
    void ReplaceAt(size_t index, PlacedTile tile);
    // Replaces the whole list.
    void ReplaceTiles(std::vector<PlacedTile> tiles, bool created);
    // Whether a list exists: the file says null for "tiles" until then.
    bool TilesCreated() const { return tilesCreated_; }
    void SetTilesCreated(bool created) { tilesCreated_ = created; }

    bool IsWaterTile(std::string_view name) const;
    bool IsLadderTile(std::string_view name) const;
    bool IsNoCollisionTile(std::string_view name) const;
    bool IsSpecialBlockBase(std::string_view name) const;
    // The tiles that act when touched (coins, hazards, flags), by name.
    const TouchClasses& Touch() const { return touch_; }

    bool OverlapsLadder(float x, float y, float w, float h) const override;
    bool OverlapsTileName(std::string_view name, float x, float y, float w, float h) const override;
    std::pair<bool, float> OverlapsWaterX(float x, float y, float w, float h) const override;
    bool HasWaterInColumn(std::int64_t col, std::int64_t fromRow, std::int64_t toRow) const override;
    std::pair<float, float> WorldBounds() const override;
    float BottomBound() const override;
    bool Collides(float x, float y, float w, float h, const SpritePtr& body) const override;
    std::vector<std::int64_t> SpecialBlocksHit(float x, float y, float w, float h) const override;

    // Renames a bumpable special block at a list index to its used base
    // name; false (and no change) for any other tile.
    bool BumpSpecialBlock(std::int64_t index);
    // Whether the tile at a list index answers every query but its name's
    // as the one at the same index of `other` does: the same cell, the same
    // class and the same solid pixels. A used block often does.
    bool CollidesAlike(std::int64_t index, const TileMap& other) const;
    // Whether some water class is configured, so the water phase runs.
    bool HasWaterClass() const { return !waterTiles_.empty(); }

    const std::string& Path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }

private:
    // What the collision test needs of a tile, kept beside the list so that
    // no name lookups happen per test.
    struct TileInfo {
        bool solid = true;  // not water, ladder or no-collision
        bool water = false;
        bool ladder = false;
        // None: the whole cell is solid. Owned by masks_, which every copy
        // of the map sharing this info holds as well.
        const SolidMask* shape = nullptr;
    };
    struct CellRange {
        std::int64_t x0, x1, y0, y1;
    };

    // A document read and not yet taken in; no list when the file leaves it
    // as it was.
    struct ReadDocument {
        std::optional<std::vector<PlacedTile>> tiles;
        bool created = false;
        float cameraX = 0;
        float waterScrollX = 0;
    };
    // Reads with parse, the file's text given to it whichever way it comes,
    // making room for `objects` tiles at once.
    using DocumentParse = std::function<Result<leveljson::Value>(const leveljson::StreamedArray&)>;
    Result<ReadDocument> readDocument(const DocumentParse& parse, size_t objects) const;
    void takeDocument(ReadDocument read);

    void rebuildIndex();
    void refreshInfo(size_t index);
    std::shared_ptr<const SolidMask> maskOf(const SpritePtr& sprite) const;
    // The cells a box can overlap, or none when walking the list is as
    // cheap or the box lies where float cell edges are no longer exact.
    std::optional<CellRange> cellRange(float x, float y, float w, float h) const;
    // Calls visit(index) for the tiles whose cells the box strictly
    // overlaps, not necessarily in list order, until visit returns true.
    template <typename Visit>
    bool anyOverlapping(float x, float y, float w, float h, Visit visit) const;

    std::string path_;
    bool tilesCreated_ = false;  // "tiles" is written as null until a list exists
    std::unordered_set<std::string> waterTiles_;
    std::unordered_set<std::string> ladderTiles_;
    std::unordered_set<std::string> noCollisionTiles_;
    std::unordered_set<std::string> specialBlockTiles_;
    TouchClasses touch_ = TouchClasses::From(Settings{});
    SpritesheetPtr physicsSheet_;

public:
    // The indices of the tiles that can show in a view starting at cameraX
    // when no sprite is wider than `widest`, in list order.
    void TilesNearCamera(float cameraX, double widest, std::vector<size_t>& out) const;

private:
    // Tile indices per cell, ascending, so the first is the first in list order.
    CopyOnWrite<CellIndex> cells_;
    // Tile indices by column (list order within a column), so that drawing
    // finds what the camera shows without walking every tile; remade on the
    // first draw after the list changed.
    mutable std::vector<size_t> columnOrder_;
    mutable bool columnOrderStale_ = true;
    CopyOnWrite<std::vector<TileInfo>> info_;
    std::int64_t minGridX_ = 0, maxGridX_ = 0, maxGridY_ = 0;
    // Solid masks by sprite object; entries hold their sprite, so an address
    // is never reused while cached.
    struct MaskEntry {
        SpritePtr sprite;
        std::shared_ptr<const SolidMask> mask;
    };
    mutable std::unordered_map<const Sprite*, MaskEntry> masks_;
};

TileMap NewTileMap(std::string path);

// Strict overlap of a box with a tile's cell, in floats: touching edges do
// not count.
bool BoxOverlapsCell(float x, float y, float w, float h, const PlacedTile& tile);

// Pixel test of a box against one tile whose cell it overlaps: samples the
// part of the box inside the cell at whole-pixel steps from its top-left
// corner, both ends included; a sample hits when the tile's pixel there
// (mirrored for a flipped tile) and the body's pixel are both solid.
bool PixelsCollide(float x, float y, float w, float h, const PlacedTile& tile, const Sprite& shape,
                   const Sprite* body);

// The solid pixels (alpha above 10) of a sprite as bit rows, also mirrored.
struct SolidMask {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    size_t Words = 0;  // 64-bit words per row
    bool Complete = true;  // false when the sprite's pixels do not fill its size
    std::vector<std::uint64_t> Rows;
    std::vector<std::uint64_t> Mirrored;

    const std::uint64_t* Row(std::int64_t row, bool mirrored) const {
        return (mirrored ? Mirrored : Rows).data() + static_cast<size_t>(row) * Words;
    }
};

SolidMask MakeSolidMask(const Sprite& sprite);

// The same test as PixelsCollide, on masks: the same samples, compared a
// row of samples at a time. None when the samples do not fit its buffers.
std::optional<bool> MasksCollide(float x, float y, float w, float h, const PlacedTile& tile,
                                 const SolidMask& shape, const SolidMask* body);

}  // namespace cloudhop
