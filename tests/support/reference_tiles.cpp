/*
 * ReferenceTiles answers each TileQueries call by walking the whole tile list, with no index. Edge
 * turns grid cells into pixel edges. overlaps is the coarse test of a box against a cell, and hits
 * samples the physics shape pixel by pixel for Collides. Only Bump changes tiles_, which turns an
 * active special block back into its base name.
 */
#include "support/reference_tiles.hpp"

#include <algorithm>
#include <cmath>

namespace cloudhop::testing_support {
namespace {

// A 128-bit integer, so grid values near the int64 limits can be offset and multiplied by 64
// without overflow.
__extension__ typedef __int128 Wide;

// 64 * g taken exactly, then rounded to a float once.
float Edge(std::int64_t g, int plus = 0) { return static_cast<float>((static_cast<Wide>(g) + plus) * 64); }

bool Solid(const Sprite& s, double column, double row) {
    // The comparisons are negated so that a NaN coordinate counts as not solid. Alpha above 10 is
    // solid, and an index past the image's bytes is empty.
    if (!(column >= 0 && column < static_cast<double>(s.Width))) return false;
    if (!(row >= 0 && row < static_cast<double>(s.Height))) return false;
    const auto at = (static_cast<Wide>(row) * s.Width + static_cast<Wide>(column)) * 4 + 3;
    return at < static_cast<Wide>(s.Image.size()) && s.Image[static_cast<size_t>(at)] > 10;
}

std::set<std::string, std::less<>> SetOf(const std::vector<std::string>& names) {
    // Duplicate names collapse. std::less<> lets the sets be searched with a string_view directly.
    return {names.begin(), names.end()};
}

}  // namespace

ReferenceTiles::ReferenceTiles(std::vector<PlacedTile> tiles, const Settings& classes, SpritesheetPtr physics)
    : tiles_(std::move(tiles)),
      water_(SetOf(classes.WaterTiles)),
      ladder_(SetOf(classes.LadderTiles)),
      passable_(SetOf(classes.NoCollisionTiles)),
      special_(SetOf(classes.SpecialBlockTiles)),
      physics_(std::move(physics)) {}

bool ReferenceTiles::overlaps(const PlacedTile& t, float x, float y, float w, float h) const {
    // The comparisons are strict, so touching is not overlapping. A tile at GridX 1 spans 64 to
    // 128, and a box at x 128 misses it.
    return Edge(t.GridX) < x + w && x < Edge(t.GridX, 1) && Edge(t.GridY) < y + h && y < Edge(t.GridY, 1);
}

bool ReferenceTiles::hits(const PlacedTile& t, const Sprite& shape, float x, float y, float w, float h,
                          const Sprite* body) const {
    const float left = Edge(t.GridX);
    const float top = Edge(t.GridY);
    const float x0 = std::max(x, left);
    const float x1 = std::min(Edge(t.GridX, 1), x + w);
    const float y0 = std::max(y, top);
    const float y1 = std::min(Edge(t.GridY, 1), y + h);
    // Whole-pixel steps from the corner, both ends included; a step that no
    // longer moves the float ends the walk.
    for (float py = y0; py <= y1; py = py + 1 == py ? INFINITY : py + 1) {
        for (float px = x0; px <= x1; px = px + 1 == px ? INFINITY : px + 1) {
            // Columns and rows count from the cell's corner. A sample on the far edge lands at
            // column Width or row Height, which Solid rejects.
            double column = std::trunc(static_cast<double>(px - left));
            const double row = std::trunc(static_cast<double>(py - top));
            // Mirrored tiles read the shape from the other side, so column 0 of a 64-wide shape
            // reads column 63.
            if (t.FlippedH) column = static_cast<double>(shape.Width) - column - 1;
            if (!Solid(shape, column, row)) continue;
            // With no body, any solid shape pixel is a hit. With a body, the same point must also
            // be solid in the body's mask, measured from the box's corner.
            if (body == nullptr) return true;
            if (Solid(*body, std::trunc(static_cast<double>(px - x)), std::trunc(static_cast<double>(py - y)))) {
                return true;
            }
        }
    }
    return false;
}

bool ReferenceTiles::Collides(float x, float y, float w, float h, const SpritePtr& body) const {
    for (const PlacedTile& t : tiles_) {
        if (!overlaps(t, x, y, w, h)) continue;
        // Water, ladder and passable tiles never block. For any other tile with no physics sheet,
        // or no shape for its name, any overlap counts as a collision.
        if (water_.contains(t.Name) || ladder_.contains(t.Name) || passable_.contains(t.Name)) continue;
        if (!physics_) return true;
        const auto it = physics_->Sprites.find(t.Name);
        if (it == physics_->Sprites.end() || !it->second) return true;
        if (hits(t, *it->second, x, y, w, h, body.get())) return true;
    }
    return false;
}

bool ReferenceTiles::OverlapsLadder(float x, float y, float w, float h) const {
    return std::any_of(tiles_.begin(), tiles_.end(),
                       [&](const PlacedTile& t) { return ladder_.contains(t.Name) && overlaps(t, x, y, w, h); });
}

bool ReferenceTiles::OverlapsTileName(std::string_view name, float x, float y, float w, float h) const {
    return std::any_of(tiles_.begin(), tiles_.end(),
                       [&](const PlacedTile& t) { return t.Name == name && overlaps(t, x, y, w, h); });
}

std::pair<bool, float> ReferenceTiles::OverlapsWaterX(float x, float y, float w, float h) const {
    for (const PlacedTile& t : tiles_) {
        if (!water_.contains(t.Name) || !overlaps(t, x, y, w, h)) continue;
        const float left = Edge(t.GridX);
        // Only the first overlapping water tile in list order counts, and the box is pushed out on
        // the side its centre is on. For example, with tile left 128, x 120 and w 20, the centre
        // 130 is left of 160, so the answer is 108.
        return x + w / 2 < left + 32 ? std::pair{true, left - w} : std::pair{true, left + 64};
    }
    return {false, 0.0f};
}

bool ReferenceTiles::HasWaterInColumn(std::int64_t col, std::int64_t fromRow, std::int64_t toRow) const {
    return std::any_of(tiles_.begin(), tiles_.end(), [&](const PlacedTile& t) {
        return water_.contains(t.Name) && t.GridX == col && fromRow <= t.GridY && t.GridY <= toRow;
    });
}

std::pair<float, float> ReferenceTiles::WorldBounds() const {
    if (tiles_.empty()) return {0.0f, 0.0f};
    std::int64_t lo = tiles_.front().GridX;
    std::int64_t hi = lo;
    for (const PlacedTile& t : tiles_) {
        lo = std::min(lo, t.GridX);
        hi = std::max(hi, t.GridX);
    }
    return {Edge(lo), Edge(hi, 1)};
}

float ReferenceTiles::BottomBound() const {
    // An empty list falls back to 720. Otherwise the result is the bottom edge of the lowest row.
    if (tiles_.empty()) return 720.0f;
    std::int64_t hi = tiles_.front().GridY;
    for (const PlacedTile& t : tiles_) hi = std::max(hi, t.GridY);
    return Edge(hi, 1);
}

std::vector<std::int64_t> ReferenceTiles::SpecialBlocksHit(float x, float y, float w, float h) const {
    std::vector<std::int64_t> hit;
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const std::string& name = tiles_[i].Name;
        constexpr std::string_view suffix = "_active";
        if (!name.ends_with(suffix)) continue;
        // Only names made of a special base plus _active count, so box_active is bumpable and box
        // is not. Indices follow list order.
        if (!special_.contains(std::string_view(name).substr(0, name.size() - suffix.size()))) continue;
        if (overlaps(tiles_[i], x, y, w, h)) hit.push_back(static_cast<std::int64_t>(i));
    }
    return hit;
}

bool ReferenceTiles::Bump(std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= tiles_.size()) return false;
    std::string& name = tiles_[static_cast<size_t>(index)].Name;
    constexpr std::string_view suffix = "_active";
    if (!name.ends_with(suffix)) return false;
    const std::string base = name.substr(0, name.size() - suffix.size());
    // After the rename the name no longer ends in _active. The tile drops out of SpecialBlocksHit,
    // and a second Bump of it returns false.
    if (!special_.contains(base)) return false;
    name = base;
    return true;
}

}  // namespace cloudhop::testing_support
