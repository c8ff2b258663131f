#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world/level/settings.hpp"
#include "world/art/spritesheet.hpp"
#include "world/level/tile.hpp"
#include "world/level/tile_queries.hpp"

namespace cloudhop::testing_support {

// The tile queries written again from the rules alone, as plain walks over
// the list with pixel-by-pixel sampling: its own overlap, its own sampling,
// its own class sets. Nothing of the tile map's code is used, so the map's
// index, masks and shortcuts are checked against an independent answer.
class ReferenceTiles final : public TileQueries {
public:
    ReferenceTiles(std::vector<PlacedTile> tiles, const Settings& classes, SpritesheetPtr physics);

    bool Collides(float x, float y, float w, float h, const SpritePtr& body) const override;
    bool OverlapsLadder(float x, float y, float w, float h) const override;
    bool OverlapsTileName(std::string_view name, float x, float y, float w, float h) const override;
    std::pair<bool, float> OverlapsWaterX(float x, float y, float w, float h) const override;
    bool HasWaterInColumn(std::int64_t col, std::int64_t fromRow, std::int64_t toRow) const override;
    std::pair<float, float> WorldBounds() const override;
    float BottomBound() const override;
    std::vector<std::int64_t> SpecialBlocksHit(float x, float y, float w, float h) const override;

    // Renames a bumpable block to its base name, as a bump does.
    bool Bump(std::int64_t index);
    const std::vector<PlacedTile>& Tiles() const { return tiles_; }

private:
    bool overlaps(const PlacedTile& t, float x, float y, float w, float h) const;
    bool hits(const PlacedTile& t, const Sprite& shape, float x, float y, float w, float h, const Sprite* body) const;

    std::vector<PlacedTile> tiles_;
    std::set<std::string, std::less<>> water_, ladder_, passable_, special_;
    SpritesheetPtr physics_;
};

}  // namespace cloudhop::testing_support
