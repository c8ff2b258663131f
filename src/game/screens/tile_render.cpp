/*
 * Draws a level's tiles for one view. It first asks the map for the tiles near the camera, more
 * than once when the view is zoomed out. Hidden tiles are skipped, raised pictures swapped in,
 * bumped blocks dipped, flipped tiles mirrored and water scrolled. The physics overlay goes on top
 * when debugging is on. The view's Hidden, Raised and Bumps lists must be ascending by tile index,
 * since each is searched by bisection.
 */
#include "game/screens/tile_render.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "world/base/commons.hpp"
#include "game/platform/sdl_renderer.hpp"

namespace cloudhop {
namespace {

constexpr float BumpDepth = 4.0f;

// A bumped block dips by up to 4 pixels and comes back within the bump.
float BumpOffset(int stepsLeft) {
    const float left = static_cast<float>(stepsLeft) * StepSeconds;
    const float whole = static_cast<float>(blocks::BumpSteps) * StepSeconds;
    // The angle goes from 0 to pi as stepsLeft falls from BumpSteps to 0, so the sine rises to
    // BumpDepth halfway and returns to 0; StepSeconds cancels out. For example, stepsLeft =
    // BumpSteps / 2 gives pi / 2 and the full 4-pixel dip.
    const float angle = std::numbers::pi_v<float> * (whole - left) / whole;
    return static_cast<float>(BumpDepth * std::sin(static_cast<double>(angle)));
}

double WidestSprite(const Spritesheet& sheet) {
    // A sprite wider than a cell shows from further left than its cell.
    double widest = TileSize;
    for (const auto& [name, sprite] : sheet.Sprites) {
        if (sprite) widest = std::max(widest, static_cast<double>(sprite->Width));
    }
    return widest;
}

}  // namespace

Result<> RenderTiles(SDLRenderer& renderer, const TileMap& map, const Spritesheet& sheet,
                     MirrorCache& mirrors, const TileView& view) {
    // thread_local keeps the vector's storage from one call to the next; TilesNearCamera is handed
    // the vector to fill.
    thread_local std::vector<size_t> nearCamera;
    const double widest = WidestSprite(sheet);
    map.TilesNearCamera(view.CameraX, widest, nearCamera);
    // A view wider than the canvas (zoomed out) is a row of canvas widths.
    if (view.Width > static_cast<float>(LogicalWidth)) {
        std::vector<size_t> more;
        // A view 2.5 canvas widths wide makes two extra queries, at CameraX + LogicalWidth and at
        // CameraX + 2 * LogicalWidth.
        for (float start = view.CameraX + LogicalWidth; start < view.CameraX + view.Width; start += LogicalWidth) {
            map.TilesNearCamera(start, widest, more);
            nearCamera.insert(nearCamera.end(), more.begin(), more.end());
        }
        // Sorting and dropping duplicates gives the same form as a single query: each tile once,
        // in index order, so the draw order is unchanged.
        std::sort(nearCamera.begin(), nearCamera.end());
        nearCamera.erase(std::unique(nearCamera.begin(), nearCamera.end()), nearCamera.end());
    }
    const SpritesheetPtr& physics = map.PhysicsSheet();
    for (const size_t i : nearCamera) {
        const PlacedTile& tile = map.Tiles[i];
        // A binary search, so Hidden must be ascending; Raised below and Bumps in the lower_bound
        // need the same order.
        if (std::binary_search(view.Hidden.begin(), view.Hidden.end(), static_cast<std::int64_t>(i))) continue;
        auto found = sheet.Sprites.find(tile.Name);
        if (std::binary_search(view.Raised.begin(), view.Raised.end(), static_cast<std::int64_t>(i))) {
            if (auto raised = sheet.Sprites.find(tile.Name + "_raised"); raised != sheet.Sprites.end()) found = raised;
        }
        if (found == sheet.Sprites.end() || !found->second) continue;
        SpritePtr sprite = found->second;

        const float x = GridToWorld(tile.GridX) - view.CameraX;
        // Culls tiles lying wholly left or right of the view, using the width of the sprite
        // actually chosen.
        if (x + static_cast<float>(sprite->Width) < 0 || x > view.Width) continue;
        float y = GridToWorld(tile.GridY);
        const auto bump = std::lower_bound(
            view.Bumps.begin(), view.Bumps.end(), static_cast<std::int64_t>(i),
            [](const blocks::BlockBump& b, std::int64_t index) { return b.Index < index; });
        // A bump whose steps have run out no longer moves the block, even while it is still
        // listed.
        if (bump != view.Bumps.end() && bump->Index == static_cast<std::int64_t>(i) && bump->StepsLeft > 0) {
            y += BumpOffset(bump->StepsLeft);
        }
        // Mirroring comes after the raised choice, so a raised picture faces the same way as the
        // plain one.
        if (tile.FlippedH) sprite = mirrors.Mirrored(sprite);

        const bool water = map.IsWaterTile(tile.Name);
        auto drawn = water ? renderer.DrawSpriteScrollX(sprite, x, y, view.WaterScrollX)
                           : renderer.DrawSprite(sprite, x, y);
        if (!drawn) return drawn;
        // The overlay uses the physics sheet's sprite of the same name when there is one,
        // otherwise the drawn sprite, mirrored the same way.
        if (!DebugPhysics()) continue;

        SpritePtr overlay = sprite;
        if (physics) {
            if (auto p = physics->Sprites.find(tile.Name); p != physics->Sprites.end() && p->second) {
                overlay = tile.FlippedH ? mirrors.Mirrored(p->second) : p->second;
            }
        }
        auto debug = water ? renderer.DrawSpritePhysicsDebugScrollX(overlay, x, y, view.WaterScrollX)
                           : renderer.DrawSpritePhysicsDebug(overlay, x, y);
        if (!debug) return debug;
    }
    return {};
}

}  // namespace cloudhop
