#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/enemies/frog.hpp"
#include "engine/entity.hpp"
#include "engine/error.hpp"
#include "engine/input.hpp"
#include "engine/player.hpp"
#include "engine/sdl_renderer.hpp"
#include "engine/sheet_cache.hpp"
#include "engine/spritesheet.hpp"

namespace cloudhop {

class TileMap;

// The sheets the level draws with; loaded once and shared.
struct LevelSheets {
    SpritesheetPtr backgrounds;
    SpritesheetPtr tiles;
    SpritesheetPtr characters;
    SpritesheetPtr enemies;
};

// The playable level: the player and the live frogs over the shared tile
// map, the exit sign and the victory phase, the camera, and the hold while
// the editor is open.
class Level1 {
public:
    static constexpr float CloudDriftSpeed = 20;
    static constexpr float VictoryDuration = 10;
    static constexpr float StompAbove = 4;
    static constexpr float StompBelow = 16;
    static constexpr float StompBounce = -500;

    void Update(float delta);
    void resetGameplay();
    void Reset() { resetGameplay(); }
    bool VictoryComplete() const { return victory && victoryTimer <= 0; }
    Result<> Render(SDLRenderer& renderer);

    Player& player() { return *player_; }
    const std::vector<std::unique_ptr<enemies::Frog>>& frogs() const { return frogs_; }
    bool InVictory() const { return victory; }
    float VictoryTimer() const { return victoryTimer; }
    float ScrollX() const { return scrollX; }

private:
    friend Result<std::unique_ptr<Level1>> NewLevel1FromSheets(TileMap& tilemap,
                                                               EntityMap* entityMap,
                                                               const LevelSheets& sheets,
                                                               const KeyState& keys);
    Level1(TileMap& tilemap, EntityMap* entityMap, SpritesheetPtr enemies)
        : tilemap_(tilemap), entityMap_(entityMap), frogArt_(std::move(enemies)) {}

    Result<std::unique_ptr<enemies::Frog>> makeFrog(const PlacedEntity& placement);
    Result<std::vector<std::unique_ptr<enemies::Frog>>> spawnFrogs(EntityMap* entityMap);
    bool playerTouchesExit() const;
    bool stompFrogs();
    void touchFrogs();
    void moveCamera();
    Result<> renderEditorView(SDLRenderer& renderer);

    SpritePtr clouds;
    SpritePtr solidCloud;
    float scrollX = 0;
    bool prevEditorActive = false;
    bool victory = false;
    float victoryTimer = 0;
    TileMap& tilemap_;
    SpritesheetPtr tileSheet_;
    EntityMap* entityMap_;
    std::unique_ptr<Player> player_;
    std::vector<std::unique_ptr<enemies::Frog>> frogs_;
    enemies::FrogArtCache frogArt_;
    // The editor view's frogs, reused while the placements stay the same.
    std::optional<std::vector<PlacedEntity>> editorViewPlacements_;
    std::vector<std::unique_ptr<enemies::Frog>> editorViewFrogs_;
};

// Loads the level's sheets from the assets and builds the level.
Result<std::unique_ptr<Level1>> NewLevel1(TileMap& tilemap, EntityMap* entityMap,
                                          const KeyState& keys = SystemKeys());
// The same, taking the sheets from a cache shared with the other screens.
Result<std::unique_ptr<Level1>> NewLevel1(TileMap& tilemap, EntityMap* entityMap, SheetCache& sheets,
                                          const KeyState& keys = SystemKeys());
// Builds the level from sheets already loaded. Without an enemy sheet the
// frogs load it themselves on first need.
Result<std::unique_ptr<Level1>> NewLevel1FromSheets(TileMap& tilemap, EntityMap* entityMap,
                                                    const LevelSheets& sheets,
                                                    const KeyState& keys = SystemKeys());

}  // namespace cloudhop
