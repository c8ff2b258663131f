#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "world/base/error.hpp"
#include "world/play/enemies/crawler.hpp"

namespace cloudhop::enemies {

// A placement is a snail when its type starts with "snail".
bool IsSnailType(std::string_view type);

// A snail: crawls slowly along its ledge, stretching out of its shell.
class Snail : public Crawler {
public:
    static constexpr float WalkSpeed = 40;
    static constexpr int FrameSteps = 16;

    Snail(std::shared_ptr<const EnemyArt> art, float x, float y) : Crawler(std::move(art), x, y, WalkSpeed, FrameSteps) {}

    // Where the current picture goes: the frames differ in size, and the
    // shell stays put while the body stretches.
    float DrawX(const SpritePtr& sprite) const;
    float DrawY(const SpritePtr& sprite) const;
};

// A snail of the named kind at (x, y), facing left until told otherwise.
Result<Snail> NewSnail(EnemyArtCache& art, const std::string& name, float x, float y);

}  // namespace cloudhop::enemies
