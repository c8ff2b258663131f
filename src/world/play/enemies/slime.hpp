#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "world/base/error.hpp"
#include "world/play/enemies/crawler.hpp"

namespace cloudhop::enemies {

// A placement is a slime when its type starts with "slime".
bool IsSlimeType(std::string_view type);

// A slime: oozes along its ledge slower still than a snail, squashing and
// stretching as it goes.
class Slime : public Crawler {
public:
    static constexpr float WalkSpeed = 25;
    static constexpr int FrameSteps = 20;

    Slime(std::shared_ptr<const EnemyArt> art, float x, float y) : Crawler(std::move(art), x, y, WalkSpeed, FrameSteps) {}

    // The squashed picture is wider and lower: it is drawn centred on the
    // body, on the same ground.
    float DrawX(const SpritePtr& sprite) const;
    float DrawY(const SpritePtr& sprite) const;
};

// A slime of the named kind at (x, y), facing left until told otherwise.
Result<Slime> NewSlime(EnemyArtCache& art, const std::string& name, float x, float y);

}  // namespace cloudhop::enemies
