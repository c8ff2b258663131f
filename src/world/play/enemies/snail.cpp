#include "world/play/enemies/snail.hpp"

#include "world/base/commons.hpp"

namespace cloudhop::enemies {

bool IsSnailType(std::string_view type) { return type.starts_with("snail"); }

Result<Snail> NewSnail(EnemyArtCache& cache, const std::string& name, float x, float y) {
    auto art = cache.Art(name, SpriteGroupPrefix(name) + "_walk");
    if (!art) return Fail(art.error());
    return Snail(*art, x, y);
}

float Snail::DrawX(const SpritePtr& sprite) const {
    // Facing left the shell is on the right, so the right edges line up.
    if (FacingRight() || Stomped()) return Body.X;
    return Body.X + Body.W - static_cast<float>(sprite->Width);
}

float Snail::DrawY(const SpritePtr& sprite) const {
    if (Stomped()) return Body.Y;
    return Body.Y + Body.H - static_cast<float>(sprite->Height);
}

}  // namespace cloudhop::enemies
