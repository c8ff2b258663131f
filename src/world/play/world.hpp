#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "world/play/blocks/special.hpp"
#include "world/play/enemies/bee.hpp"
#include "world/play/enemies/fish.hpp"
#include "world/play/enemies/frog.hpp"
#include "world/play/enemies/slime.hpp"
#include "world/play/enemies/snail.hpp"
#include "world/level/entity.hpp"
#include "world/base/error.hpp"
#include "world/play/pickups.hpp"
#include "world/play/player.hpp"
#include "world/play/player_input.hpp"
#include "world/art/spritesheet.hpp"
#include "world/level/tile.hpp"
#include "world/play/world_events.hpp"

namespace cloudhop {

class FoeTimeline;

// Whether two boxes overlap, strictly on all four sides.
bool Overlap(const PhysicsBody& a, const PhysicsBody& b);

// Whether the player's feet are where a landing stomps the frog: overlapping
// it sideways, from 4 px above its top to 16 px below, and not rising.
bool InStompWindow(const PhysicsBody& player, const PhysicsBody& frog);

// The player's sprites, which are also its shapes in the world; the tiles'
// shapes come with the tile map (its physics sheet), the frogs' from their
// art cache.
struct WorldArt {
    std::shared_ptr<const PlayerArt> player;
};

// A coin popping out of a bumped block: it rises from the block's top and
// is gone after PopSteps.
struct CoinPop {
    float X = 0;
    float Y = 0;
    int StepsLeft = 0;

    bool operator==(const CoinPop&) const = default;
};

// The level in play: built from the level as designed, then stepped at a
// fixed 1/60 s with what the player holds. Every rule of play lives here;
// nothing in a step reads a clock, an address or an unordered container's
// order. Copying a World is a snapshot: the copy steps exactly as the
// original would. The tiles are shared between copies until a block is
// bumped in one of them.
class World {
public:
    static constexpr float CloudDriftSpeed = 20;
    static constexpr int VictorySteps = 600;
    static constexpr float StompAbove = 4;
    static constexpr float StompBelow = 16;
    static constexpr float StompBounce = -500;
    static constexpr float WaterScrollSpeed = 30;
    static constexpr float PlayerStartX = 100;
    static constexpr float PlayerStartY = 100;
    static constexpr int PopSteps = 30;
    static constexpr float PopRise = 72;
    // Touching a tile of this name wins the level.
    static constexpr std::string_view ExitTileName = "sign_exit";

    // Copies the designed tiles; the foes (frogs, snails, bees, slimes and
    // fish) come from the placements.
    static Result<World> New(const TileMap& design, const std::vector<PlacedEntity>& placements,
                             const WorldArt& art, enemies::EnemyArtCache& enemyArt);

    void Step(PlayerInput input);

    // Moves the player's start, and the player, to stand in a grid cell:
    // centred on it with its feet on the cell's bottom, lifted to the first
    // place where the body fits. Deaths then respawn there too.
    void StartPlayerAt(std::int64_t gridX, std::int64_t gridY);
    // How far StartPlayerAt lifts the player looking for room before it
    // gives up and leaves it in the cell.
    static constexpr int StartLiftLimit = 64 * 16;

    bool InVictory() const { return victory_; }
    bool VictoryComplete() const { return victory_ && victoryStepsLeft_ <= 0; }
    int VictoryStepsLeft() const { return victoryStepsLeft_; }
    // The step at which the exit was reached, or 0.
    std::int64_t WonAtStep() const { return wonAtStep_; }
    std::int64_t StepCount() const { return step_; }
    const WorldEvents& Events() const { return events_; }

    const TileMap& Tiles() const { return *tiles_; }
    const Player& player() const { return player_; }
    Player& player() { return player_; }
    const std::vector<enemies::Frog>& frogs() const { return frogs_; }
    std::vector<enemies::Frog>& frogs() { return frogs_; }
    const std::vector<enemies::Snail>& snails() const { return snails_; }
    const std::vector<enemies::Bee>& bees() const { return bees_; }
    const std::vector<enemies::Slime>& slimes() const { return slimes_; }
    const std::vector<enemies::Fish>& fish() const { return fish_; }
    // Coins this run (gems count five), and how often the player died.
    int Coins() const { return coins_; }
    int Deaths() const { return deaths_; }
    // Tile indices of the coins collected, ascending: not drawn any more.
    const std::vector<std::int64_t>& CollectedTiles() const { return pickups_.Collected(); }
    const std::vector<CoinPop>& Pops() const { return pops_; }
    // The flag the player respawns at, if one was reached.
    const std::optional<TouchTile>& Checkpoint() const { return checkpoint_; }
    // The tile indices of every flag reached this run, ascending: they fly
    // raised.
    const std::vector<std::int64_t>& ReachedFlags() const { return reachedFlags_; }
    // The step at which the last flag was reached, or 0.
    std::int64_t CheckpointStep() const { return checkpointStep_; }
    const std::vector<blocks::BlockBump>& Bumps() const { return bumps_; }
    // The tile indices of every block used up so far, ascending.
    const std::vector<std::int64_t>& BumpedBlocks() const { return bumped_; }
    float CameraX() const { return cameraX_; }
    float WaterScrollX() const { return waterScrollX_; }
    float CloudScrollX() const { return cloudScrollX_; }

    // Forgets every foe whose box lies wholly outside the rectangle: what a
    // player on a screen of that place cannot see (the simulated players
    // plan on such a copy).
    void ForgetFoesOutside(float left, float top, float right, float bottom);

    // From now on this world and its copies share one timeline of the
    // foes' moves (FoeTimeline): a search's many copies then step their
    // foes once between them. Steps exactly as before.
    void ShareFoeMoves();
    bool SharesFoeMoves() const { return foeMoves_ != nullptr; }
    // A copy with a tile map of its own, to step on another thread: the
    // copies of a world share one, and its caches are for one thread.
    World WithOwnTiles() const;

    // Every value that decides how the world goes on, as bytes: equal
    // fingerprints step alike. Sprite identities are left out.
    std::vector<std::uint8_t> Fingerprint() const;

private:
    World(std::shared_ptr<TileMap> tiles, Player player, std::vector<enemies::Frog> frogs);

    // The blocks newly bumped, by tile index.
    std::vector<std::int64_t> bumpBlocks(const PhysicsBody& body, const PhysicsBody::Contact& contact);
    void rewardBumps(const std::vector<std::int64_t>& bumped);
    void respawnAtCheckpoint();
    void retry();
    void touchTiles();
    template <typename Visit>
    void forEachFoe(Visit visit);
    bool playerTouchesExit() const;
    bool stompFrogs();
    void touchFrogs();
    void moveFoes();
    void moveCamera();
    void advanceTiles();

    std::shared_ptr<TileMap> tiles_;  // copied before a change while shared
    std::shared_ptr<const FoeTimeline> foeMoves_;
    Player player_;
    std::vector<enemies::Frog> frogs_;
    std::vector<enemies::Snail> snails_;
    std::vector<enemies::Bee> bees_;
    std::vector<enemies::Slime> slimes_;
    std::vector<enemies::Fish> fish_;
    Pickups pickups_;
    std::optional<TouchTile> checkpoint_;
    std::vector<std::int64_t> reachedFlags_;  // ascending
    std::int64_t checkpointStep_ = 0;
    std::vector<CoinPop> pops_;
    int coins_ = 0;
    int deaths_ = 0;
    std::vector<blocks::BlockBump> bumps_;  // by tile index
    std::vector<std::int64_t> bumped_;      // every block used up so far, ascending
    WorldEvents events_;
    std::int64_t step_ = 0;
    std::int64_t wonAtStep_ = 0;
    bool victory_ = false;
    int victoryStepsLeft_ = 0;
    float cameraX_ = 0;
    float waterScrollX_ = 0;
    float cloudScrollX_ = 0;
};

}  // namespace cloudhop
