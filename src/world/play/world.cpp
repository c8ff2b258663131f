/*
 * Builds a level's running state from a tile map and placed entities, then advances it one step at
 * a time. Step feeds the input to the player and turns his head hits into bumped blocks and coins.
 * It then moves the foes, replaying a shared FoeTimeline where it still fits, and settles pickups,
 * the exit, stomps and contact deaths before dropping dead foes and moving the camera and tile
 * animations. Copies of a world share one tile map until a bump changes it. Fingerprint packs the
 * player, foes, counters and block state into bytes for comparing worlds.
 */
#include "world/play/world.hpp"

#include <algorithm>
#include <bit>
#include <array>
#include <cstring>

#include "world/base/commons.hpp"
#include "world/play/foe_timeline.hpp"

namespace cloudhop {

namespace {

// The foe of one placement, facing as placed, added to its list; an error
// names its kind and cell.
template <typename Foe>
Result<> Spawn(const char* kind, const PlacedEntity& e, Result<Foe> foe, std::vector<Foe>& into) {
    // On failure the spawn error is wrapped with the kind and grid cell. On success the foe faces
    // right exactly when the placement is flipped horizontally.
    if (!foe) return Fail(Errorf("spawn %s at (%d,%d): %w", kind, e.GridX, e.GridY, foe.error()));
    foe->SetFacingRight(e.FlippedH);
    into.push_back(std::move(*foe));
    return {};
}

}  // namespace

Result<World> World::New(const TileMap& design, const std::vector<PlacedEntity>& placements,
                         const WorldArt& art, enemies::EnemyArtCache& enemyArt) {
    Player player = NewPlayerWithArt(art.player, PlayerStartX, PlayerStartY);
    // Frogs get a pass of their own because the constructor takes them; the first placement that
    // fails aborts the whole build.
    std::vector<enemies::Frog> frogs;
    for (const PlacedEntity& e : placements) {
        if (!IsFrogType(e.Type)) continue;
        auto spawned = Spawn("frog", e, enemies::NewFrog(enemyArt, e.Type, GridToWorld(e.GridX), GridToWorld(e.GridY)), frogs);
        if (!spawned) return Fail(spawned.error());
    }
    // The design is copied into a new shared map, so bumps made while playing never reach the
    // caller's TileMap.
    World world(std::make_shared<TileMap>(design), std::move(player), std::move(frogs));
    world.waterScrollX_ = design.WaterScrollX;
    // Placements of any other kind, frogs included, match no branch here.
    for (const PlacedEntity& e : placements) {
        const float x = GridToWorld(e.GridX);
        const float y = GridToWorld(e.GridY);
        Result<> spawned;
        if (enemies::IsSnailType(e.Type)) {
            spawned = Spawn("snail", e, enemies::NewSnail(enemyArt, e.Type, x, y), world.snails_);
        } else if (enemies::IsBeeType(e.Type)) {
            spawned = Spawn("bee", e, enemies::NewBee(enemyArt, e.Type, x, y), world.bees_);
        } else if (enemies::IsSlimeType(e.Type)) {
            spawned = Spawn("slime", e, enemies::NewSlime(enemyArt, e.Type, x, y), world.slimes_);
        } else if (enemies::IsFishType(e.Type)) {
            spawned = Spawn("fish", e, enemies::NewFish(enemyArt, e.Type, x, y), world.fish_);
        }
        if (!spawned) return Fail(spawned.error());
    }
    // Pickups are found only once the world's own map exists, so they index that copy.
    world.pickups_ = Pickups::Find(*world.tiles_);
    return world;
}

World::World(std::shared_ptr<TileMap> tiles, Player player, std::vector<enemies::Frog> frogs)
    : tiles_(std::move(tiles)), player_(std::move(player)), frogs_(std::move(frogs)) {}

void World::Step(PlayerInput input) {
    // Events are cleared first, so they report only what happens during this step.
    events_.Clear();
    ++step_;
    cloudScrollX_ += CloudDriftSpeed * StepSeconds;
    // A retry is ignored once the level is won. The Retry bit is stripped afterwards, so the
    // player never sees it as a held key.
    if (input.retry() && !victory_) retry();
    input.Bits &= static_cast<std::uint8_t>(~PlayerInput::Retry);
    const auto contact = player_.Update(*tiles_, input, events_);
    // Only the player's head hits reach rewardBumps, so every bump counted here pays a coin.
    rewardBumps(bumpBlocks(player_.Body, contact));
    // The Respawned event marks the end of a death pause; the checkpoint, if any, then overrides
    // the start position that Respawn chose.
    if (events_.Has(WorldEvent::Respawned)) respawnAtCheckpoint();
    // After a win only the countdown and tile animations run: foes, pickups and the camera stay as
    // they were. The countdown stops at zero.
    if (victory_) {
        if (--victoryStepsLeft_ <= 0) victoryStepsLeft_ = 0;
        if (!VictoryComplete()) advanceTiles();
        return;
    }
    // Only the player uses up blocks: a frog's hop into one leaves its coin.
    moveFoes();
    // Touches and the exit are checked only while alive, and after foes move, so they see this
    // step's positions.
    if (!player_.IsDead()) touchTiles();
    if (!player_.IsDead() && playerTouchesExit()) {
        victory_ = true;
        victoryStepsLeft_ = VictorySteps;
        wonAtStep_ = step_;
        player_.SetVictory(true, events_);
        events_.Add(WorldEvent::Won);
        advanceTiles();
        return;
    }
    // Stomps are judged before contact, so a landing on a foe never also kills the player; safe
    // steps after a respawn skip contact deaths altogether.
    const bool stomped = stompFrogs();
    if (!player_.IsDead() && !stomped && player_.SafeSteps() == 0) touchFrogs();
    // Dead foes are removed only after stomps and contact, so a foe stomped this step still takes
    // part in both checks.
    std::erase_if(frogs_, [](const enemies::Frog& frog) { return frog.Dead; });
    std::erase_if(snails_, [](const enemies::Snail& snail) { return snail.Dead; });
    std::erase_if(bees_, [](const enemies::Bee& bee) { return bee.Dead; });
    std::erase_if(slimes_, [](const enemies::Slime& slime) { return slime.Dead; });
    std::erase_if(fish_, [](const enemies::Fish& fish) { return fish.Dead; });
    // Deaths are counted from the Died event; retry counts its own deaths in retry().
    if (events_.Has(WorldEvent::Died)) ++deaths_;
    moveCamera();
    advanceTiles();
}

namespace {

// Each foe one step on: from the timeline where it stands as the timeline
// has it before the step, worked out otherwise. The world's list keeps the
// timeline's order, less the foes gone, each known by where it started.
template <typename Foe>
void Follow(std::vector<Foe>& foes, const std::vector<Foe>& before, const std::vector<Foe>& after,
            const TileMap& tiles) {
    // The cursor next only moves forward, so matches keep the timeline's order. For example, with
    // foes A and C left and a timeline holding A, B and C, A matches at 0 and C skips B to match
    // at 2. A foe whose start is found but whose state differs from the timeline's is stepped on
    // its own, and the cursor stays put.
    size_t next = 0;
    for (Foe& foe : foes) {
        size_t k = next;
        while (k < before.size() &&
               !(SameBits(before[k].StartX(), foe.StartX()) && SameBits(before[k].StartY(), foe.StartY()))) {
            ++k;
        }
        if (k < before.size() && before[k].SameAs(foe)) {
            foe = after[k];
            next = k + 1;
            continue;
        }
        foe.Update(tiles);
    }
}

}  // namespace

void World::moveFoes() {
    const FoeTimeline::Foes* before = nullptr;
    const FoeTimeline::Foes* after = nullptr;
    // The timeline is followed only while it fits this world's bumped blocks and holds both the
    // step before and this one. Otherwise every foe is updated by hand.
    if (foeMoves_ && foeMoves_->Fits(bumped_)) {
        before = foeMoves_->At(step_ - 1);
        if (before != nullptr) after = foeMoves_->At(step_);
    }
    if (after == nullptr) {
        forEachFoe([&](auto& foe) { foe.Update(*tiles_); });
        return;
    }
    Follow(frogs_, before->frogs, after->frogs, *tiles_);
    Follow(snails_, before->snails, after->snails, *tiles_);
    Follow(bees_, before->bees, after->bees, *tiles_);
    Follow(slimes_, before->slimes, after->slimes, *tiles_);
    Follow(fish_, before->fish, after->fish, *tiles_);
}

void World::ShareFoeMoves() {
    // The snapshot is immutable and shared, so copies of this world made afterwards replay the
    // same foe moves without working them out again.
    foeMoves_ =
        std::make_shared<const FoeTimeline>(*tiles_, step_, FoeTimeline::Foes{frogs_, snails_, bees_, slimes_, fish_});
}

World World::WithOwnTiles() const {
    // A plain copy still shares the tile map; this one gets a map of its own at once.
    World copy = *this;
    copy.tiles_ = std::make_shared<TileMap>(*tiles_);
    return copy;
}

void World::StartPlayerAt(std::int64_t gridX, std::int64_t gridY) {
    // Reset comes first so the body's size and shape are those of a fresh start.
    player_.Reset();  // the shape of a fresh start, facing right
    const PhysicsBody& body = player_.Body;
    const float x = GridToWorld(gridX) + (TileSize - body.W) / 2;
    const float bottom = GridEndToWorld(gridY);
    const SpritePtr shape = player_.StaticSprite();
    // The body is centred in the cell with its feet on the cell's bottom edge, then lifted a unit
    // at a time until the shape no longer collides. For example, if lifts 0 and 1 collide and lift
    // 2 is clear, y = bottom - H - 2. If no lift up to StartLiftLimit is clear, the unlifted
    // position stays.
    float y = bottom - body.H;
    for (int lift = 0; lift <= StartLiftLimit; ++lift) {
        const float at = bottom - body.H - static_cast<float>(lift);
        if (!tiles_->Collides(x, at, body.W, body.H, shape)) {
            y = at;
            break;
        }
    }
    player_.SetStart(x, y);
    moveCamera();
}

std::vector<std::int64_t> World::bumpBlocks(const PhysicsBody& body, const PhysicsBody::Contact& contact) {
    std::vector<std::int64_t> bumped;
    if (!contact.HeadHit) return bumped;
    const auto hit = tiles_->SpecialBlocksHit(contact.X, contact.Y, body.W, body.H);
    if (hit.empty()) return bumped;
    // Copy on write: a map still shared with another world is copied before it is changed.
    if (tiles_.use_count() > 1) tiles_ = std::make_shared<TileMap>(*tiles_);
    for (const std::int64_t index : hit) {
        // A block that BumpSpecialBlock refuses is skipped, with no event, coin or animation.
        if (!tiles_->BumpSpecialBlock(index)) continue;
        bumped.push_back(index);
        events_.Add(WorldEvent::Bumped);
        // bumped_ stays sorted. bumps_ stays sorted with one entry per block, so bumping the same
        // block again only restarts its timer.
        bumped_.insert(std::upper_bound(bumped_.begin(), bumped_.end(), index), index);
        const auto at = std::lower_bound(bumps_.begin(), bumps_.end(), index,
                                         [](const blocks::BlockBump& b, std::int64_t i) { return b.Index < i; });
        if (at != bumps_.end() && at->Index == index) {
            at->StepsLeft = blocks::BumpSteps;
        } else {
            bumps_.insert(at, blocks::BlockBump{index, blocks::BumpSteps});
        }
    }
    return bumped;
}

// A block the player bumps gives its coin; one a frog bumps is simply used.
void World::rewardBumps(const std::vector<std::int64_t>& bumped) {
    for (const std::int64_t index : bumped) {
        // The coin pops out at the bumped block's cell.
        const PlacedTile& block = tiles_->Tiles[static_cast<size_t>(index)];
        pops_.push_back(CoinPop{GridToWorld(block.GridX), GridToWorld(block.GridY), PopSteps});
        ++coins_;
        events_.Add(WorldEvent::Collected);
    }
}

// A retry counts as a death (unless it cuts one short, which counted
// already): the counter says how often the run went back.
void World::retry() {
    if (!player_.IsDead()) ++deaths_;
    player_.Respawn(events_);
    respawnAtCheckpoint();
    events_.Add(WorldEvent::Retried);
}

// The player comes back standing on the last flag reached, centred on it.
void World::respawnAtCheckpoint() {
    // Without a flag the player stays where Respawn or Reset left him: the start.
    if (!checkpoint_) return;
    PhysicsBody& p = player_.Body;
    // Centred on the flag's cell, feet on its bottom edge.
    p.X = GridToWorld(checkpoint_->GridX) + (static_cast<float>(TileSize) - p.W) / 2;
    p.Y = GridEndToWorld(checkpoint_->GridY) - p.H;
}

void World::touchTiles() {
    const PhysicsBody& p = player_.Body;
    const Touched touched = pickups_.Touch(p.X, p.Y, p.W, p.H);
    if (touched.coins > 0) {
        coins_ += touched.coins;
        events_.Add(WorldEvent::Collected);
    }
    // A checkpoint counts only when it is a different flag from the current one. reachedFlags_
    // stays sorted and never holds an index twice.
    if (touched.checkpoint && (!checkpoint_ || checkpoint_->Index != touched.checkpoint->Index)) {
        checkpoint_ = touched.checkpoint;
        checkpointStep_ = step_;
        events_.Add(WorldEvent::CheckpointReached);
        const std::int64_t index = checkpoint_->Index;
        const auto at = std::lower_bound(reachedFlags_.begin(), reachedFlags_.end(), index);
        if (at == reachedFlags_.end() || *at != index) reachedFlags_.insert(at, index);
    }
    // Coins and a flag touched in the same step as a hazard still count, since the kill comes
    // last.
    if (touched.hazard) player_.Kill(events_);
}

void World::advanceTiles() {
    // Water scrolls only on maps that have a water class. Bump and pop timers count down and are
    // dropped once they reach zero.
    if (tiles_->HasWaterClass()) waterScrollX_ += WaterScrollSpeed * StepSeconds;
    for (auto& bump : bumps_) --bump.StepsLeft;
    std::erase_if(bumps_, [](const blocks::BlockBump& b) { return b.StepsLeft <= 0; });
    for (auto& pop : pops_) --pop.StepsLeft;
    std::erase_if(pops_, [](const CoinPop& pop) { return pop.StepsLeft <= 0; });
}

bool World::playerTouchesExit() const {
    const PhysicsBody& p = player_.Body;
    return tiles_->OverlapsTileName(ExitTileName, p.X, p.Y, p.W, p.H);
}

bool Overlap(const PhysicsBody& a, const PhysicsBody& b) {
    // Strict comparisons: bodies that only share an edge do not overlap. For example, a at X 0
    // with W 10 and b at X 10 fail on 10 < 10.
    return a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H;
}

bool InStompWindow(const PhysicsBody& p, const PhysicsBody& f) {
    // A rising player never stomps. The feet must be between StompAbove above the foe's top and
    // StompBelow below it, and the bodies must overlap horizontally.
    if (p.VY < 0) return false;
    const float bottom = p.Y + p.H;
    const bool overlapX = p.X + p.W > f.X && f.X + f.W > p.X;
    return overlapX && bottom >= f.Y - World::StompAbove && bottom <= f.Y + World::StompBelow;
}

// Frogs, snails, bees, slimes and fish, in that order, each list in spawn
// order.
template <typename Visit>
void World::forEachFoe(Visit visit) {
    for (auto& frog : frogs_) visit(frog);
    for (auto& snail : snails_) visit(snail);
    for (auto& bee : bees_) visit(bee);
    for (auto& slime : slimes_) visit(slime);
    for (auto& fish : fish_) visit(fish);
}

namespace {

// A foe the player can meet: not gone, and not hidden under water.
template <typename Foe>
bool Present(const Foe& foe) {
    if (foe.Dead) return false;
    // Foes with an Out() member count only while it returns true; others count whenever they are
    // alive.
    if constexpr (requires { foe.Out(); }) return foe.Out();
    return true;
}

}  // namespace

bool World::stompFrogs() {
    PhysicsBody& p = player_.Body;
    // Rising players stomp nothing, so a jump up through a foe is settled by touchFrogs.
    if (p.VY < 0) return false;
    bool stomped = false;
    // Every foe under the feet is judged by the landing, not by the bounce
    // the first of them gives.
    const PhysicsBody landing = p;
    forEachFoe([&](auto& foe) {
        if (!Present(foe)) return;
        if (InStompWindow(landing, foe.Body)) {
            foe.Stomp(events_);
            // Every stomp sets the same bounce, so stomping several foes at once bounces no higher
            // than stomping one.
            p.VY = StompBounce;
            stomped = true;
        }
    });
    // Foes on top of each other go down together: one the player overlaps
    // without having his feet on it would otherwise kill him on the bounce.
    if (stomped) {
        forEachFoe([&](auto& foe) {
            if (Present(foe) && !foe.Stomped() && Overlap(landing, foe.Body)) foe.Stomp(events_);
        });
    }
    return stomped;
}

void World::touchFrogs() {
    const PhysicsBody& p = player_.Body;
    bool killed = false;
    // At most one kill per step: once killed, the remaining foes are skipped.
    forEachFoe([&](const auto& foe) {
        // A stomped foe falls away upside down and harms no one: a landing
        // deep into it still overlaps it a step into the bounce.
        if (killed || !Present(foe) || foe.Stomped()) return;
        if (Overlap(p, foe.Body)) {
            player_.Kill(events_);
            killed = true;
        }
    });
}

void World::ForgetFoesOutside(float left, float top, float right, float bottom) {
    const auto outside = [&](const auto& foe) {
        const PhysicsBody& b = foe.Body;
        // A body counts as outside when it lies wholly beyond the rectangle; one that only touches
        // an edge (right edge equal to left) is outside too.
        return b.X + b.W <= left || b.X >= right || b.Y + b.H <= top || b.Y >= bottom;
    };
    std::erase_if(frogs_, outside);
    std::erase_if(snails_, outside);
    std::erase_if(bees_, outside);
    std::erase_if(slimes_, outside);
    std::erase_if(fish_, outside);
}

void World::moveCamera() {
    const PhysicsBody& p = player_.Body;
    // The target centres the player on the screen, never left of zero.
    const float target = std::max(0.0f, p.X + p.W / 2 - LogicalWidth / 2);
    // The right end of the world is the right edge of the rightmost column.
    const float limit = tiles_->Tiles.empty() ? -LogicalWidth : tiles_->WorldBounds().second - LogicalWidth;
    // When the world is narrower than the screen, or the map is empty, the limit is negative and
    // the camera stays at zero.
    cameraX_ = std::max(0.0f, std::min(target, limit));
}

namespace {

class Bytes {
public:
    template <typename T>
    void Put(const T& value) {
        // Each value is added as its raw bytes, in the machine's own byte order.
        const auto raw = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
        out_.insert(out_.end(), raw.begin(), raw.end());
    }
    void Put(const PhysicsBody& b) {
        for (float v : {b.X, b.Y, b.VX, b.VY, b.W, b.H}) Put(v);
        // The two body flags share one byte: OnGround in bit 0, GravityEnabled in bit 1.
        Put(static_cast<std::uint8_t>(b.OnGround | (b.GravityEnabled << 1)));
    }
    std::vector<std::uint8_t> Take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

}  // namespace

std::vector<std::uint8_t> World::Fingerprint() const {
    Bytes b;
    // The order of fields is fixed, and each list's size comes before its items, so lists of
    // different lengths can never produce the same bytes.
    b.Put(step_);
    b.Put(wonAtStep_);
    b.Put(victory_);
    b.Put(victoryStepsLeft_);
    b.Put(cameraX_);
    b.Put(waterScrollX_);
    b.Put(cloudScrollX_);
    const Player& p = player_;
    b.Put(p.Body);
    b.Put(p.IsDead());
    b.Put(p.IsVictorious());
    b.Put(p.IsClimbing());
    b.Put(p.FacingRight());
    b.Put(p.DeadFallVelocity());
    b.Put(p.DeadSteps());
    b.Put(p.ClimbSoundActive());
    b.Put(p.Input().Bits);
    // Private player counters are read through the friend declaration; they change later steps
    // without being visible.
    for (int v : {p.walkSteps, p.walkFrame, p.climbSteps, p.climbFrame}) b.Put(v);
    b.Put(p.jumpWasDown);
    b.Put(p.pose_);
    b.Put(p.airSteps_);
    b.Put(p.jumpQueued_);
    b.Put(p.jumpRising_);
    b.Put(p.safeSteps_);
    b.Put(frogs_.size());
    for (const auto& f : frogs_) {
        b.Put(f.Body);
        b.Put(f.Dead);
        b.Put(f.FacingRight());
        b.Put(static_cast<int>(f.State()));
        b.Put(f.HopStepsLeft());
    }
    // The other foes: what they share, then what each kind counts by.
    const auto putFoes = [&b](const auto& foes, auto putOwn) {
        b.Put(foes.size());
        for (const auto& foe : foes) {
            b.Put(foe.Body);
            b.Put(foe.Dead);
            b.Put(foe.FacingRight());
            b.Put(foe.Stomped());
            putOwn(foe);
        }
    };
    putFoes(snails_, [&b](const enemies::Snail& s) { b.Put(s.FrameStep()); });
    putFoes(bees_, [&b](const enemies::Bee& bee) { b.Put(bee.Steps()); });
    putFoes(slimes_, [&b](const enemies::Slime& s) { b.Put(s.FrameStep()); });
    putFoes(fish_, [&b](const enemies::Fish& f) {
        b.Put(f.Leaping());
        b.Put(f.WaitStepsLeft());
    });
    b.Put(coins_);
    b.Put(deaths_);
    b.Put(checkpoint_.has_value());
    if (checkpoint_) b.Put(checkpoint_->Index);
    b.Put(checkpointStep_);
    b.Put(reachedFlags_.size());
    for (const std::int64_t index : reachedFlags_) b.Put(index);
    // Collected pickups, reached flags and bumped blocks are written as index lists, so two worlds
    // with the same counts but different blocks still differ.
    b.Put(pickups_.Collected().size());
    for (const std::int64_t index : pickups_.Collected()) b.Put(index);
    b.Put(pops_.size());
    for (const auto& pop : pops_) {
        b.Put(pop.X);
        b.Put(pop.Y);
        b.Put(pop.StepsLeft);
    }
    b.Put(bumped_.size());
    for (const std::int64_t index : bumped_) b.Put(index);
    b.Put(bumps_.size());
    for (const auto& bump : bumps_) {
        b.Put(bump.Index);
        b.Put(bump.StepsLeft);
    }
    return b.Take();
}

}  // namespace cloudhop
