#include <gtest/gtest.h>

#include <cstdio>

#include "engine/assets.hpp"
#include "engine/commons.hpp"
#include "engine/entity.hpp"
#include "engine/settings.hpp"
#include "engine/tile.hpp"
#include "levels/level1.hpp"

namespace cloudhop {
namespace {

constexpr float Frame = 1.0f / 60;

// Plays like a simple-minded player: keep walking right, jump at walls,
// gaps, water and frogs ahead, and climb any ladder met on the way. The
// keys it holds each frame depend only on what is on screen, so every run
// of the same level is the same sequence of key states.
class RightwardRoute {
public:
    RightwardRoute(const TileMap& map, Level1& level, ScriptedKeys& keys)
        : map_(map), level_(level), keys_(keys) {}

    void ChooseKeys() {
        const PhysicsBody& p = level_.player().Body;
        keys_.ReleaseAll();
        keys_.Press(SDL_SCANCODE_RIGHT);
        if (map_.OverlapsLadder(p.X, p.Y, p.W, p.H) && level_.player().IsClimbing()) {
            keys_.Press(SDL_SCANCODE_UP);
            return;
        }
        if (frogHoppingAhead(p)) {
            keys_.Release(SDL_SCANCODE_RIGHT);
            upHeldLastFrame_ = false;
            return;
        }
        const bool atLadder = map_.OverlapsLadder(p.X, p.Y, p.W, p.H) && blockedAhead(p, 8);
        const bool wantJump = atLadder || blockedAhead(p, 6) || dangerAhead(p) || frogAhead(p);
        // A jump needs the key released in between.
        if (wantJump && !upHeldLastFrame_) keys_.Press(SDL_SCANCODE_UP);
        if (!wantJump && !p.OnGround && upHeldLastFrame_ && p.VY < 0) keys_.Press(SDL_SCANCODE_UP);
        upHeldLastFrame_ = keys_.IsDown(SDL_SCANCODE_UP);
    }

private:
    bool blockedAhead(const PhysicsBody& p, float distance) const {
        return map_.Collides(p.X + distance, p.Y - 13, p.W, p.H, nullptr);
    }
    // No ground within two rows below the spot ahead, or water there.
    bool dangerAhead(const PhysicsBody& p) const {
        for (float ahead : {24.0f, 48.0f}) {
            const float x = p.X + p.W + ahead;
            if (map_.OverlapsWaterX(x, p.Y, 1, p.H + 64).first) return true;
            if (!map_.Collides(x, p.Y + p.H, 1, 128, nullptr)) return true;
        }
        return false;
    }
    bool frogAhead(const PhysicsBody& p) const {
        for (const auto& frog : level_.frogs()) {
            const PhysicsBody& f = frog->Body;
            const float gap = f.X - (p.X + p.W);
            if (gap > -8 && gap < 90 && std::abs((f.Y + f.H) - (p.Y + p.H)) < 48) return true;
        }
        return false;
    }

    // A frog in mid-hop just ahead: wait for it to come down.
    bool frogHoppingAhead(const PhysicsBody& p) const {
        if (!p.OnGround) return false;
        for (const auto& frog : level_.frogs()) {
            const PhysicsBody& f = frog->Body;
            const float gap = f.X - (p.X + p.W);
            if (frog->State() == enemies::frogJumping && gap > -4 && gap < 160) return true;
        }
        return false;
    }

    const TileMap& map_;
    Level1& level_;
    ScriptedKeys& keys_;
    bool upHeldLastFrame_ = false;
};

TEST(ShippedLevel, IsWinnableByWalkingRightAndJumping) {
    SetEditorActive(false);
    auto settings = LoadSettings(resolveResourcePath("settings.json"));
    ASSERT_TRUE(settings) << settings.error().Message();
    (*settings)->SoundsEnabled = false;
    SetSettings(*settings);
    TileMap map(resolveResourcePath("level.json"));
    ASSERT_TRUE(map.Load());
    map.SetSettings(**settings);
    EntityMap entities(resolveResourcePath("entities.json"));
    ASSERT_TRUE(entities.Load());
    ASSERT_GE(entities.Entities.size(), 5u);

    ScriptedKeys keys;
    auto level = NewLevel1(map, &entities, keys);
    ASSERT_TRUE(level) << level.error().Message();
    RightwardRoute route(map, **level, keys);

    int deaths = 0;
    bool wasDead = false;
    int frame = 0;
    for (; frame < 60 * 180 && !(*level)->InVictory(); ++frame) {
        route.ChooseKeys();
        (*level)->Update(Frame);
        const bool dead = (*level)->player().IsDead();
        if (dead && !wasDead) {
            ++deaths;
            const PhysicsBody& p = (*level)->player().Body;
            std::printf("died at frame %d near (%.0f, %.0f)\n", frame, p.X, p.Y);
        }
        wasDead = dead;
    }
    const PhysicsBody& p = (*level)->player().Body;
    ASSERT_TRUE((*level)->InVictory()) << "stuck at (" << p.X << ", " << p.Y << ") after " << frame
                                       << " frames, " << deaths << " deaths";
    // Frogs can still catch this simple route; each death sends it back to
    // the start, and the level must be winnable all the same.
    std::printf("won after %d frames with %d deaths\n", frame, deaths);
    for (int i = 0; i < 601; ++i) (*level)->Update(Frame);
    EXPECT_TRUE((*level)->VictoryComplete());
}

}  // namespace
}  // namespace cloudhop
