/*
 * Each query is a full linear scan of map.Tiles built only from the map's public class checks,
 * BoxOverlapsCell and the grid-to-world conversions. Nothing is cached, so each call costs the
 * whole list. Queries that return the first match, or scan for a minimum or maximum, depend on
 * list order.
 */
#include "engine/tile_reference.hpp"

#include <algorithm>

#include "engine/blocks/special.hpp"
#include "engine/commons.hpp"

namespace cloudhop::reference {

bool Collides(const TileMap& map, float x, float y, float w, float h, const Sprite* body) {
    for (const PlacedTile& t : map.Tiles) {
        if (!BoxOverlapsCell(x, y, w, h, t)) continue;
        // Non-solid classes are dropped before any sheet lookup, matching TileMap::Collides.
        if (map.IsWaterTile(t.Name) || map.IsLadderTile(t.Name) || map.IsNoCollisionTile(t.Name)) continue;
        const SpritesheetPtr& sheet = map.PhysicsSheet();
        if (!sheet) return true;
        const auto it = sheet->Sprites.find(t.Name);
        // A missing or null shape counts as a full block, as in TileMap::Collides.
        if (it == sheet->Sprites.end() || !it->second) return true;
        if (PixelsCollide(x, y, w, h, t, *it->second, body)) return true;
    }
    return false;
}

bool OverlapsLadder(const TileMap& map, float x, float y, float w, float h) {
    return std::any_of(map.Tiles.begin(), map.Tiles.end(), [&](const PlacedTile& t) {
        return map.IsLadderTile(t.Name) && BoxOverlapsCell(x, y, w, h, t);
    });
}

bool OverlapsTileName(const TileMap& map, std::string_view name, float x, float y, float w, float h) {
    return std::any_of(map.Tiles.begin(), map.Tiles.end(), [&](const PlacedTile& t) {
        return t.Name == name && BoxOverlapsCell(x, y, w, h, t);
    });
}

std::pair<bool, float> OverlapsWaterX(const TileMap& map, float x, float y, float w, float h) {
    constexpr float size = static_cast<float>(TileSize);
    for (const PlacedTile& t : map.Tiles) {
        // Only the first overlapped water tile in list order decides; later ones are not looked
        // at.
        if (!map.IsWaterTile(t.Name) || !BoxOverlapsCell(x, y, w, h, t)) continue;
        const float left = GridToWorld(t.GridX);
        // The box goes to the side of the tile its centre is on. With the tile's left at 128 and a
        // box at x 100, w 20, the centre 110 is left of 128 + TileSize/2, so the answer is 108. A
        // centre exactly on the tile's centre goes right.
        if (x + w / 2 < left + size / 2) return {true, left - w};
        return {true, left + size};
    }
    return {false, 0.0f};
}

bool HasWaterInColumn(const TileMap& map, std::int64_t col, std::int64_t fromRow, std::int64_t toRow) {
    return std::any_of(map.Tiles.begin(), map.Tiles.end(), [&](const PlacedTile& t) {
        // Both rows are inclusive; fromRow > toRow always gives false.
        return t.GridX == col && t.GridY >= fromRow && t.GridY <= toRow && map.IsWaterTile(t.Name);
    });
}

std::pair<float, float> WorldBounds(const TileMap& map) {
    // An empty list spans nothing, at 0.
    if (map.Tiles.empty()) return {0.0f, 0.0f};
    const auto [lo, hi] = std::minmax_element(map.Tiles.begin(), map.Tiles.end(),
                                              [](const auto& a, const auto& b) { return a.GridX < b.GridX; });
    // From the left edge of the smallest column to the far edge of the largest one.
    return {GridToWorld(lo->GridX), GridEndToWorld(hi->GridX)};
}

float BottomBound(const TileMap& map) {
    // With no tiles, the bottom is the logical screen height.
    if (map.Tiles.empty()) return static_cast<float>(LogicalHeight);
    const auto it = std::max_element(map.Tiles.begin(), map.Tiles.end(),
                                     [](const auto& a, const auto& b) { return a.GridY < b.GridY; });
    // The far edge of the tile with the largest GridY.
    return GridEndToWorld(it->GridY);
}

std::vector<std::int64_t> SpecialBlocksHit(const TileMap& map, float x, float y, float w, float h) {
    std::vector<std::int64_t> hit;
    for (size_t i = 0; i < map.Tiles.size(); ++i) {
        // Only names reported active whose base is a special block class count.
        const auto [base, active] = blocks::ActiveSpecialBlockBase(map.Tiles[i].Name);
        if (active && map.IsSpecialBlockBase(base) && BoxOverlapsCell(x, y, w, h, map.Tiles[i])) {
            // The list position, as int64 to match the keys of the bump timers.
            hit.push_back(static_cast<std::int64_t>(i));
        }
    }
    return hit;
}

}  // namespace cloudhop::reference
