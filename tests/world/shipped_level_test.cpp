#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "world/base/assets.hpp"
#include "world/base/commons.hpp"
#include "world/level/entity.hpp"
#include "world/level/settings.hpp"
#include "world/search/replay.hpp"
#include "world/level/tile.hpp"
#include "world/play/world.hpp"

namespace cloudhop {
namespace {

// Plays like a simple-minded player: keep walking right, jump at walls,
// gaps, water and frogs ahead, and climb any ladder met on the way. The
// keys it holds each frame depend only on what is on screen, so every run
// of the same level is the same sequence of key states.
class RightwardRoute {
public:
    RightwardRoute(const World& level, ScriptedInput& keys) : level_(level), keys_(keys) {}

    void ChooseKeys() {
        const PhysicsBody& p = level_.player().Body;
        keys_.ReleaseAll();
        // Bounced off a frog clean over the exit: walk back to it.
        if (p.OnGround && pastTheExit(p)) {
            keys_.Press(PlayerInput::Left);
            upHeldLastFrame_ = false;
            return;
        }
        keys_.Press(PlayerInput::Right);
        if (level_.Tiles().OverlapsLadder(p.X, p.Y, p.W, p.H) && level_.player().IsClimbing()) {
            keys_.Press(PlayerInput::Up);
            return;
        }
        if (frogHoppingAhead(p)) {
            keys_.Release(PlayerInput::Right);
            upHeldLastFrame_ = false;
            return;
        }
        const bool atLadder = level_.Tiles().OverlapsLadder(p.X, p.Y, p.W, p.H) && blockedAhead(p, 8);
        const bool wantJump = atLadder || blockedAhead(p, 6) || dangerAhead(p) || frogAhead(p);
        // A jump needs the key released in between, and the key held while
        // it rises: let go, it would stop short. Pressed in the air, it
        // would jump on landing, cut short once let go; so only on the ground.
        const bool rising = !p.OnGround && p.VY < 0 && !level_.player().IsClimbing();
        if (rising && upHeldLastFrame_) {
            keys_.Press(PlayerInput::Up);
        } else if (wantJump && p.OnGround && !upHeldLastFrame_) {
            keys_.Press(PlayerInput::Up);
        }
        upHeldLastFrame_ = keys_.IsDown(PlayerInput::Up);
    }

private:
    bool pastTheExit(const PhysicsBody& p) const {
        for (const PlacedTile& t : level_.Tiles().Tiles) {
            if (t.Name == "sign_exit" && p.X > static_cast<float>(t.GridX * TileSize + TileSize)) return true;
        }
        return false;
    }
    bool blockedAhead(const PhysicsBody& p, float distance) const {
        return level_.Tiles().Collides(p.X + distance, p.Y - 13, p.W, p.H, nullptr);
    }
    // No ground within two rows below the spot ahead, or water there.
    bool dangerAhead(const PhysicsBody& p) const {
        for (float ahead : {24.0f, 48.0f}) {
            const float x = p.X + p.W + ahead;
            if (level_.Tiles().OverlapsWaterX(x, p.Y, 1, p.H + 64).first) return true;
            if (!level_.Tiles().Collides(x, p.Y + p.H, 1, 128, nullptr)) return true;
        }
        return false;
    }
    bool frogAhead(const PhysicsBody& p) const {
        for (const auto& frog : level_.frogs()) {
            const PhysicsBody& f = frog.Body;
            const float gap = f.X - (p.X + p.W);
            if (gap > -8 && gap < 80 && std::abs((f.Y + f.H) - (p.Y + p.H)) < 48) return true;
        }
        return false;
    }

    // A frog in mid-hop just ahead: wait for it to come down.
    bool frogHoppingAhead(const PhysicsBody& p) const {
        if (!p.OnGround) return false;
        for (const auto& frog : level_.frogs()) {
            const PhysicsBody& f = frog.Body;
            const float gap = f.X - (p.X + p.W);
            if (frog.State() == enemies::frogJumping && gap > -4 && gap < 160) return true;
        }
        return false;
    }

    const World& level_;
    ScriptedInput& keys_;
    bool upHeldLastFrame_ = false;
};

const LoadedLevel& Shipped() {
    static const LoadedLevel level = [] {
        auto loaded = LoadLevel("level.json", "entities.json", "settings.json");
        EXPECT_TRUE(loaded) << loaded.error().Message();
        return std::move(*loaded);
    }();
    return level;
}

// The simple-minded route still wins the shipped level under the real rules.
// With CLOUDHOP_ROUTE_OUT set, its inputs are written there as a replay.
// The kept data/routes/level.replay is the shorter run without deaths that
// designed_levels_test finds (CLOUDHOP_FIND_ROUTES=level).
TEST(ShippedLevel, IsWinnableByWalkingRightAndJumping) {
    ASSERT_GE(Shipped().entities->Entities.size(), 5u);
    auto made = Shipped().NewWorld();
    ASSERT_TRUE(made) << made.error().Message();
    World& world = *made;
    ScriptedInput keys;
    RightwardRoute route(world, keys);
    Replay inputs;

    int deaths = 0;
    bool wasDead = false;
    int step = 0;
    for (; step < 60 * 180 && !world.InVictory(); ++step) {
        route.ChooseKeys();
        inputs.Inputs.push_back(keys.Held());
        world.Step(keys.Held());
        const bool dead = world.player().IsDead();
        if (dead && !wasDead) {
            ++deaths;
            const PhysicsBody& p = world.player().Body;
            std::printf("died at step %d near (%.0f, %.0f)\n", step, p.X, p.Y);
        }
        wasDead = dead;
    }
    const PhysicsBody& p = world.player().Body;
    ASSERT_TRUE(world.InVictory()) << "stuck at (" << p.X << ", " << p.Y << ") after " << step
                                   << " steps, " << deaths << " deaths";
    // Frogs can still catch this simple route; each death sends it back to
    // the start or the flag, and the level must be winnable all the same.
    std::printf("won after %d steps with %d deaths\n", step, deaths);
    for (int i = 0; i < World::VictorySteps; ++i) {
        inputs.Inputs.push_back({});
        world.Step({});
    }
    EXPECT_TRUE(world.VictoryComplete());
    if (const char* out = std::getenv("CLOUDHOP_ROUTE_OUT")) {
        ASSERT_TRUE(SaveReplay(out, inputs));
    }
}

// The route kept in the repository wins when replayed.
TEST(ShippedLevel, KeptRouteReplaysToAWin) {
    auto route = LoadReplay(std::string(CLOUDHOP_SOURCE_DIR) + "/data/routes/level.replay");
    ASSERT_TRUE(route) << route.error().Message();
    auto world = Shipped().NewWorld();
    ASSERT_TRUE(world);
    const ReplayOutcome outcome = RunReplay(std::move(*world), *route);
    EXPECT_GT(outcome.wonAtStep, 0);
    EXPECT_EQ(outcome.steps, static_cast<std::int64_t>(route->Inputs.size()));
}

}  // namespace
}  // namespace cloudhop
