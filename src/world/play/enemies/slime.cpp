/*
 * Makes slimes from their cached walk art and places each picture on the body, centred across it
 * and standing on its floor, or at the body's corner once stomped.
 */
#include "world/play/enemies/slime.hpp"

#include "world/base/commons.hpp"

namespace cloudhop::enemies {

bool IsSlimeType(std::string_view type) { return type.starts_with("slime"); }

Result<Slime> NewSlime(EnemyArtCache& cache, const std::string& name, float x, float y) {
    auto art = cache.Art(name, SpriteGroupPrefix(name) + "_walk");
    if (!art) return Fail(art.error());
    return Slime(*art, x, y);
}

float Slime::DrawX(const SpritePtr& sprite) const {
    if (Stomped()) return Body.X;
    // Example: a body 48 wide with a frame 40 wide draws the frame 4 pixels right of Body.X.
    return Body.X + (Body.W - static_cast<float>(sprite->Width)) / 2;
}

float Slime::DrawY(const SpritePtr& sprite) const {
    if (Stomped()) return Body.Y;
    return Body.Y + Body.H - static_cast<float>(sprite->Height);
}

}  // namespace cloudhop::enemies
