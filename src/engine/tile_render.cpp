#include <cmath>
#include <numbers>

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

}  // namespace

Result<> TileMap::Render(SDLRenderer& renderer, const Spritesheet& sheet) {
    for (size_t i = 0; i < Tiles.size(); ++i) {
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
