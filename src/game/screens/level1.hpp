#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "world/play/enemies/frog.hpp"
#include "world/edit/level_document.hpp"
#include "world/level/entity.hpp"
#include "world/base/error.hpp"
#include "world/play/player_input.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "world/art/sheet_cache.hpp"
#include "world/art/spritesheet.hpp"
#include "world/play/world.hpp"
#include "world/search/best_run.hpp"

namespace cloudhop {

// The sheets the level draws with; loaded once and shared.
struct LevelSheets {
    SpritesheetPtr backgrounds;
    SpritesheetPtr tiles;
    SpritesheetPtr characters;
    SpritesheetPtr enemies;
};

// The pictures of the counters in play and of a coin out of a block.
struct HudArt {
    SpritePtr coin, deaths, times, popCoin;
    std::array<SpritePtr, 10> digits;
};

Result<HudArt> LoadHudArt(const Spritesheet& tiles);

// The level screen: the world in play, built from the designed level and
// stepped with the player's input, drawn, and heard (its events become
// sounds). It also draws the designed level standing still for the editor.
class Level1 {
public:
    // A fresh world from the designed level as it is now, and a fresh
    // ghost when there is a run for it.
    Result<> Reset();
    // The run whose ghost races the player from the next Reset on; none
    // for no ghost. The caller vouches that the run is of this level.
    void SetGhostRun(std::optional<BestRun> run) { ghostRun_ = std::move(run); }
    // No ghost from now on, this run included.
    void DropGhost() {
        ghostRun_.reset();
        ghost_.reset();
    }
    const std::optional<Ghost>& ghost() const { return ghost_; }
    // The run's time in the corner of the screen.
    void ShowTimer(bool shown) { showTimer_ = shown; }
    // The time of the run so far, in steps; it stops at the exit.
    std::int64_t RunSteps() const;
    // The same world, for someone else to run (the editor's check).
    Result<World> NewWorld();
    // One world step and the sounds of what happened in it.
    void Step(PlayerInput input);
    bool VictoryComplete() const { return world_->VictoryComplete(); }

    Result<> Render(SDLRenderer& renderer);
    // The designed level seen from cameraX: tiles as placed, the player at
    // its start and the frogs of the placements where they stand; at a
    // zoom below 1 drawn that much smaller over the same sky.
    Result<> RenderDesign(SDLRenderer& renderer, float cameraX, float zoom = 1);

    World& world() { return *world_; }
    const World& world() const { return *world_; }
    const Player& player() const { return world_->player(); }
    const std::vector<enemies::Frog>& frogs() const { return world_->frogs(); }
    bool InVictory() const { return world_->InVictory(); }
    // The level's name, for what is shown over it.
    void SetTitle(std::string title) { title_ = std::move(title); }
    const std::string& title() const { return title_; }

private:
    friend Result<std::unique_ptr<Level1>> NewLevel1FromSheets(LevelDocument& document, const LevelSheets& sheets);
    Level1(LevelDocument& document, LevelSheets sheets)
        : document_(document), sheets_(std::move(sheets)), enemyArt_(sheets_.enemies), ghostArt_(GhostAlpha) {}

    // The ghost of the best run: seen, but plainly not the player.
    static constexpr std::uint8_t GhostAlpha = 110;

    Result<> renderBackground(SDLRenderer& renderer, float cameraX, float cloudScroll);
    Result<> renderDesignLevel(SDLRenderer& renderer, float cameraX, float viewWidth);
    Result<> drawActor(SDLRenderer& renderer, const SpritePtr& sprite, float x, float y, bool overlay);
    void playSounds(const WorldEvents& events);
    Result<> renderHud(SDLRenderer& renderer, int coins, int deaths);
    Result<> renderTimer(SDLRenderer& renderer);
    Result<> renderGhost(SDLRenderer& renderer, float camera);

    // An enemy of the designed level, drawn where it was placed.
    struct DesignFoe {
        SpritePtr sprite;
        float x = 0;
        float y = 0;
    };

    LevelDocument& document_;
    LevelSheets sheets_;
    WorldArt art_;
    SpritePtr clouds_;
    SpritePtr solidCloud_;
    HudArt hud_;
    enemies::EnemyArtCache enemyArt_;
    MirrorCache mirrors_;
    FadedCache ghostArt_;
    std::optional<World> world_;
    std::optional<BestRun> ghostRun_;
    std::optional<Ghost> ghost_;
    bool showTimer_ = true;
    // The designed level's enemies, remade when the placements change.
    std::optional<std::vector<PlacedEntity>> designPlacements_;
    std::vector<DesignFoe> designFoes_;
    std::string title_ = "Level 1";
};

// Loads the level's sheets from the assets and builds the level.
Result<std::unique_ptr<Level1>> NewLevel1(LevelDocument& document);
// The same, taking the sheets from a cache shared with the other screens.
Result<std::unique_ptr<Level1>> NewLevel1(LevelDocument& document, SheetCache& sheets);
// Builds the level from sheets already loaded. Without an enemy sheet the
// frogs load it themselves on first need.
Result<std::unique_ptr<Level1>> NewLevel1FromSheets(LevelDocument& document, const LevelSheets& sheets);

}  // namespace cloudhop
