/*
 * Sorts placed tiles by name into coins, hazards and checkpoints, and tests a box against them.
 * Find scans the map once and turns each touchable tile into world-pixel bounds. Coins take the
 * whole cell, hazards take the solid pixels of their physics sprite, and flags take the cell
 * stretched upward. The bounds list sits behind a shared_ptr to const, while collected_ belongs to
 * each copy. collected_ is kept ascending, so Touch can look up and insert coins with lower_bound.
 */
#include "world/play/pickups.hpp"

#include <algorithm>
#include <tuple>

#include "world/base/commons.hpp"
#include "world/level/tile.hpp"

namespace cloudhop {
namespace {

// Sorting and removing duplicates lets Contains use binary search.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool Contains(const std::vector<std::string>& sorted, std::string_view name) {
    // std::less<> compares std::string with string_view directly, with no temporary string.
    return std::binary_search(sorted.begin(), sorted.end(), name, std::less<>{});
}

// A pixel counts as solid only when its alpha is above this.
constexpr std::uint8_t SolidAlpha = 10;  // as the collision masks count it

// The part of a cell a tile's picture covers, in pixels from the cell's
// corner; the whole cell when the picture is missing or empty.
struct Extent {
    float left = 0, top = 0, right = TileSize, bottom = TileSize;
};

Extent SolidExtent(const SpritePtr& sprite, bool mirrored) {
    if (!sprite || sprite->Width <= 0 || sprite->Height <= 0) return {};
    std::int64_t x0 = sprite->Width, y0 = sprite->Height, x1 = 0, y1 = 0;
    for (std::int64_t y = 0; y < sprite->Height; ++y) {
        for (std::int64_t x = 0; x < sprite->Width; ++x) {
            if (sprite->AlphaAt(x, y) <= SolidAlpha) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1);
            y1 = std::max(y1, y + 1);
        }
    }
    // No pixel passed the threshold, so x1 is still 0 while x0 is still Width; the whole cell
    // counts.
    if (x1 <= x0) return {};
    if (mirrored) {
        const std::int64_t w = sprite->Width;
        // Mirroring flips the column range: in a 64-wide sprite, solid columns 10 to 20 become 44
        // to 54.
        std::tie(x0, x1) = std::pair{w - x1, w - x0};
    }
    return Extent{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                  static_cast<float>(y1)};
}

bool Overlaps(const TouchTile& t, float x, float y, float w, float h) {
    // The comparisons are strict, so boxes that only share an edge do not overlap.
    return t.Left < x + w && x < t.Right && t.Top < y + h && y < t.Bottom;
}

}  // namespace

const std::vector<std::string>& DefaultCoinTiles() {
    static const std::vector<std::string> names = {"coin_bronze", "coin_gold", "coin_silver", "gem_blue",
                                                   "gem_green",   "gem_red",   "gem_yellow"};
    return names;
}

const std::vector<std::string>& DefaultHazardTiles() {
    static const std::vector<std::string> names = {"spikes"};
    return names;
}

const std::vector<std::string>& DefaultCheckpointTiles() {
    static const std::vector<std::string> names = {"flag_green", "flag_red"};
    return names;
}

TouchClasses TouchClasses::From(const Settings& settings) {
    // value_or uses the built-in list only when the setting is absent; an empty list given in the
    // settings stays empty.
    return TouchClasses{Sorted(settings.CoinTiles.value_or(DefaultCoinTiles())),
                        Sorted(settings.HazardTiles.value_or(DefaultHazardTiles())),
                        Sorted(settings.CheckpointTiles.value_or(DefaultCheckpointTiles()))};
}

TouchKind TouchClasses::KindOf(std::string_view name) const {
    // A name in several lists does the most serious thing.
    if (Contains(Hazards, name)) return TouchKind::Hazard;
    if (Contains(Checkpoints, name)) return TouchKind::Checkpoint;
    if (Contains(Coins, name)) return TouchKind::Coin;
    return TouchKind::None;
}

int CoinValue(std::string_view name) { return name.starts_with("gem") ? 5 : 1; }

Pickups Pickups::Find(const TileMap& map) {
    auto tiles = std::make_shared<std::vector<TouchTile>>();
    const TouchClasses& classes = map.Touch();
    const SpritesheetPtr& shapes = map.PhysicsSheet();
    for (size_t i = 0; i < map.Tiles.size(); ++i) {
        const PlacedTile& placed = map.Tiles[i];
        const TouchKind kind = classes.KindOf(placed.Name);
        if (kind == TouchKind::None) continue;
        TouchTile t;
        t.Index = static_cast<std::int64_t>(i);
        t.GridX = placed.GridX;
        t.GridY = placed.GridY;
        t.Kind = kind;
        t.Value = kind == TouchKind::Coin ? CoinValue(placed.Name) : 0;
        Extent extent;
        // Only hazards are trimmed to their picture. With no physics sheet, or no sprite of that
        // name, the extent stays the whole cell.
        if (kind == TouchKind::Hazard && shapes) {
            if (auto found = shapes->Sprites.find(placed.Name); found != shapes->Sprites.end()) {
                extent = SolidExtent(found->second, placed.FlippedH);
            }
        }
        const float left = GridToWorld(placed.GridX);
        const float top = GridToWorld(placed.GridY);
        t.Left = left + extent.left;
        // Example: a flag whose cell top is at 640 counts from 448 down to the cell's bottom.
        t.Top = top + extent.top - (kind == TouchKind::Checkpoint ? FlagReachAbove : 0);
        t.Right = left + extent.right;
        t.Bottom = top + extent.bottom;
        tiles->push_back(t);
    }
    Pickups pickups;
    pickups.tiles_ = std::move(tiles);
    return pickups;
}

const std::vector<TouchTile>& Pickups::Tiles() const {
    static const std::vector<TouchTile> none;
    // A default-constructed Pickups has no list, so it reads as empty through this static vector.
    return tiles_ ? *tiles_ : none;
}

Touched Pickups::Touch(float x, float y, float w, float h) {
    Touched touched;
    for (const TouchTile& t : Tiles()) {
        switch (t.Kind) {
            case TouchKind::Coin: {
                if (!Overlaps(t, x, y, w, h)) break;
                // A coin index already present is skipped, so each coin pays out once per copy.
                const auto at = std::lower_bound(collected_.begin(), collected_.end(), t.Index);
                if (at != collected_.end() && *at == t.Index) break;
                collected_.insert(at, t.Index);
                touched.coins += t.Value;
                break;
            }
            case TouchKind::Hazard:
                // Example: a box whose bottom edge equals the hazard's Top shares only that edge,
                // but grown by one pixel it reaches past Top and overlaps.
                if (Overlaps(t, x - 1, y - 1, w + 2, h + 2)) touched.hazard = true;
                break;
            case TouchKind::Checkpoint:
                if (Overlaps(t, x, y, w, h)) touched.checkpoint = t;
                break;
            case TouchKind::None:
                break;
        }
    }
    return touched;
}

}  // namespace cloudhop
