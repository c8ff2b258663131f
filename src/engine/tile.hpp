#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "engine/settings.hpp"
#include "engine/sprite.hpp"
#include "engine/spritesheet.hpp"

namespace cloudhop {

class SDLRenderer;
struct PhysicsBody;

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
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const PlacedTile& operator[](size_t i) const { return items_[i]; }
    const std::vector<PlacedTile>& Items() const { return items_; }

private:
    friend class TileMap;
    std::vector<PlacedTile> items_;
};

// The static world: tiles on the 64-pixel grid, their classes, the camera,
// the water phase and the bump animation of special blocks.
class TileMap {
public:
    explicit TileMap(std::string path);

    TileList Tiles;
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

    bool IsWaterTile(std::string_view name) const;
    bool IsLadderTile(std::string_view name) const;
    bool IsNoCollisionTile(std::string_view name) const;
    bool IsSpecialBlockBase(std::string_view name) const;

    bool OverlapsLadder(float x, float y, float w, float h) const;
    bool OverlapsTileName(std::string_view name, float x, float y, float w, float h) const;
    // The first water tile the box overlaps, and the x that puts the box
    // just left or right of it.
    std::pair<bool, float> OverlapsWaterX(float x, float y, float w, float h) const;
    bool HasWaterInColumn(std::int64_t col, std::int64_t fromRow, std::int64_t toRow) const;
    std::pair<float, float> WorldBounds() const;
    float BottomBound() const;

    // Whether a box whose collision shape is `body` (none: the whole box)
    // hits a solid pixel of any tile.
    bool Collides(float x, float y, float w, float h, const Sprite* body) const;

    void Update(float dt);
    Result<> Render(SDLRenderer& renderer, const Spritesheet& sheet);

    SpritePtr getFlipped(const SpritePtr& sprite);
    void tryBumpSpecialBlock(const PhysicsBody& body);
    void bumpSpecialBlock(std::int64_t index);
    // Seconds left of the bump of the tile at an index, if one is running.
    const std::unordered_map<std::int64_t, float>& SpecialBumpTimers() const { return specialBumpTimers_; }

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool tilesCreated_ = false;  // "tiles" is written as null until a list exists
    std::unordered_map<std::string, SpritePtr> flippedCache_;
    std::unordered_set<std::string> waterTiles_;
    std::unordered_set<std::string> ladderTiles_;
    std::unordered_set<std::string> noCollisionTiles_;
    std::unordered_set<std::string> specialBlockTiles_;
    std::unordered_map<std::int64_t, float> specialBumpTimers_;
    SpritesheetPtr physicsSheet_;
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

}  // namespace cloudhop
