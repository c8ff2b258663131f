#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "engine/commons.hpp"
#include "engine/sdl_renderer.hpp"
#include "engine/tile.hpp"

namespace cloudhop {
namespace {

constexpr float BumpSeconds = 0.2f;
constexpr float BumpDepth = 4.0f;

// A bumped block dips by up to 4 pixels and comes back within the bump.
float BumpOffset(float left) {
    const float angle = std::numbers::pi_v<float> * (BumpSeconds - left) / BumpSeconds;
    return static_cast<float>(BumpDepth * std::sin(static_cast<double>(angle)));
}

// Beyond this, float cell edges and camera positions are no longer exact
// whole pixels, and drawing falls back to walking every tile.
constexpr double ExactPixels = 16777216.0;  // 2^24

}  // namespace

void TileMap::tilesNearCamera(const Spritesheet& sheet, std::vector<size_t>& out) {
    out.clear();
    // A sprite wider than a cell shows from further left than its cell.
    double widest = TileSize;
    for (const auto& [name, sprite] : sheet.Sprites) {
        if (sprite) widest = std::max(widest, static_cast<double>(sprite->Width));
    }
    const double camera = CameraX;
    if (!std::isfinite(camera) || std::abs(camera) > ExactPixels || widest > ExactPixels) {
        out.resize(Tiles.size());
        std::iota(out.begin(), out.end(), size_t{0});
        return;
    }
    if (columnOrderStale_) {
        columnOrder_.resize(Tiles.size());
        std::iota(columnOrder_.begin(), columnOrder_.end(), size_t{0});
        std::stable_sort(columnOrder_.begin(), columnOrder_.end(),
                         [&](size_t a, size_t b) { return Tiles[a].GridX < Tiles[b].GridX; });
        columnOrderStale_ = false;
    }
    // Two columns of slack on each side cover the rounding of the float
    // positions; the exact test is made per tile when it is drawn.
    const auto first = static_cast<std::int64_t>(std::floor((camera - widest) / TileSize)) - 2;
    const auto last = static_cast<std::int64_t>(std::ceil((camera + LogicalWidth) / TileSize)) + 2;
    const auto from = std::lower_bound(columnOrder_.begin(), columnOrder_.end(), first,
                                       [&](size_t i, std::int64_t column) { return Tiles[i].GridX < column; });
    const auto to = std::upper_bound(from, columnOrder_.end(), last,
                                     [&](std::int64_t column, size_t i) { return column < Tiles[i].GridX; });
    out.assign(from, to);
    // Later tiles are drawn over earlier ones, as in a walk of the list.
    std::sort(out.begin(), out.end());
}

Result<> TileMap::Render(SDLRenderer& renderer, const Spritesheet& sheet) {
    tilesNearCamera(sheet, nearCamera_);
    for (const size_t i : nearCamera_) {
        const PlacedTile& tile = Tiles[i];
        const auto found = sheet.Sprites.find(tile.Name);
        if (found == sheet.Sprites.end() || !found->second) continue;
        SpritePtr sprite = found->second;

        const float x = GridToWorld(tile.GridX) - CameraX;
        if (x + static_cast<float>(sprite->Width) < 0 || x > static_cast<float>(LogicalWidth)) continue;
        float y = GridToWorld(tile.GridY);
        if (auto t = specialBumpTimers_.find(static_cast<std::int64_t>(i));
            t != specialBumpTimers_.end() && t->second > 0) {
            y += BumpOffset(t->second);
        }
        if (tile.FlippedH) sprite = getFlipped(sprite);

        const bool water = IsWaterTile(tile.Name);
        auto drawn = water ? renderer.DrawSpriteScrollX(sprite, x, y, WaterScrollX)
                           : renderer.DrawSprite(sprite, x, y);
        if (!drawn) return drawn;
        if (!DebugPhysics()) continue;

        SpritePtr overlay = sprite;
        if (physicsSheet_) {
            if (auto p = physicsSheet_->Sprites.find(tile.Name); p != physicsSheet_->Sprites.end() && p->second) {
                overlay = tile.FlippedH ? getFlipped(p->second) : p->second;
            }
        }
        auto debug = water ? renderer.DrawSpritePhysicsDebugScrollX(overlay, x, y, WaterScrollX)
                           : renderer.DrawSpritePhysicsDebug(overlay, x, y);
        if (!debug) return debug;
    }
    return {};
}

}  // namespace cloudhop
