/*
 * Builds the level from sprite sheets, advances its world one step at a time, plays sounds for the
 * world's events, and draws either the live play or the design view for the editor. Sheets come
 * through a SheetCache so each is read once. NewLevel1FromSheets checks the background sprites,
 * sets the tile map's physics sheet, loads the player art and builds the first world through
 * Reset. Each Reset replaces the World with one built from the tile map and the current
 * placements. The design view keeps its own frogs and rebuilds them only when the placements
 * change.
 */
#include "levels/level1.hpp"

#include <cstdio>

#include "engine/commons.hpp"
#include "engine/sound.hpp"
#include "engine/tile.hpp"
#include "engine/tile_render.hpp"
#include "engine/window.hpp"

namespace cloudhop {
namespace {

constexpr const char* LevelMusic = "assets/music/level1.wav";
constexpr const char* ClimbingSound = "assets/sfx/player-climbing.wav";
constexpr const char* JumpSound = "assets/sfx/player-jump.wav";
constexpr const char* DeadSound = "assets/sfx/player-dead.wav";
constexpr const char* StompSound = "assets/sfx/enemy-dead.wav";
constexpr const char* WinSound = "assets/sfx/player-win.wav";

// Where the victory notice stands: centred, in the upper half of the canvas.
constexpr SDL_FRect VictoryNotice{440, 180, 400, 140};

// A shared empty list for a level without an entity map, so the world and the design view get a
// reference either way.
const std::vector<PlacedEntity>& NoPlacements() {
    static const std::vector<PlacedEntity> none;
    return none;
}

// The level's two failure lines go out at once, as the editor's do.
void Report(const std::string& line) {
    // fputs adds no newline; each line passed in ends with its own.
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

Result<std::unique_ptr<Level1>> NewLevel1(TileMap& tilemap, EntityMap* entityMap) {
    // This cache lives only for this call, so nothing it loads is shared with other callers.
    SheetCache sheets;
    return NewLevel1(tilemap, entityMap, sheets);
}

Result<std::unique_ptr<Level1>> NewLevel1(TileMap& tilemap, EntityMap* entityMap, SheetCache& cache) {
    LevelSheets sheets;
    auto backgrounds = cache.Load("assets/spritesheet-backgrounds-default.xml");
    // Each load failure is wrapped with what was being loaded; a failed character sheet gets two
    // layers of context.
    if (!backgrounds) return Fail(Errorf("load spritesheet: %w", backgrounds.error()));
    sheets.backgrounds = *backgrounds;
    // The sprite lookups come before the tile sheet is read, as errors go.
    if (auto clouds = sheets.backgrounds->Sprite("background_clouds"); !clouds) {
        return Fail(clouds.error());
    }
    if (auto solid = sheets.backgrounds->Sprite("background_solid_cloud"); !solid) {
        return Fail(solid.error());
    }
    auto tiles = cache.Load("assets/spritesheet-tiles-default.xml");
    if (!tiles) return Fail(Errorf("load tile spritesheet: %w", tiles.error()));
    sheets.tiles = *tiles;
    auto characters = cache.Load("assets/spritesheet-characters-default.xml");
    if (!characters) {
        return Fail(Errorf("load player: %w", Errorf("player: load spritesheet: %w", characters.error())));
    }
    sheets.characters = *characters;
    // The frogs load the enemy sheet themselves on first need, unless it is
    // at hand already.
    sheets.enemies = cache.Loaded("assets/spritesheet-enemies-default.xml");
    return NewLevel1FromSheets(tilemap, entityMap, sheets);
}

Result<std::unique_ptr<Level1>> NewLevel1FromSheets(TileMap& tilemap, EntityMap* entityMap,
                                                    const LevelSheets& sheets) {
    // The sprites are looked up again because this function can also be called directly, with
    // sheets that were never checked.
    auto clouds = sheets.backgrounds->Sprite("background_clouds");
    if (!clouds) return Fail(clouds.error());
    auto solid = sheets.backgrounds->Sprite("background_solid_cloud");
    if (!solid) return Fail(solid.error());
    tilemap.SetPhysicsSheet(sheets.tiles);
    auto player = LoadPlayerArt(*sheets.characters);
    if (!player) return Fail(Errorf("load player: %w", player.error()));
    // The constructor is reached only here. The player art is filled in before Reset because
    // NewWorld passes art_ to World::New.
    std::unique_ptr<Level1> level(new Level1(tilemap, entityMap, sheets));
    level->art_.player = *player;
    level->clouds_ = *clouds;
    level->solidCloud_ = *solid;
    // If the first world fails, the caller gets the error and the half-built level is discarded.
    if (auto reset = level->Reset(); !reset) return Fail(reset.error());
    return level;
}

Result<World> Level1::NewWorld() {
    // Each world is made from the placements as they stand now, so edits to the entity map take
    // effect at the next reset.
    const auto& placements = entityMap_ != nullptr ? entityMap_->Entities : NoPlacements();
    return World::New(tilemap_, placements, art_, frogArt_);
}

Result<> Level1::Reset() {
    auto world = NewWorld();
    if (!world) return Fail(world.error());
    // The discarded world can no longer report ClimbingStopped, so its climbing loop is stopped
    // here before the swap.
    if (world_ && world_->player().ClimbSoundActive()) StopLoop(ClimbingSound);
    world_ = std::move(*world);
    return {};
}

void Level1::Step(PlayerInput input) {
    world_->Step(input);
    playSounds(world_->Events());
}

void Level1::playSounds(const WorldEvents& events) {
    if (events.Empty()) return;
    // Stopping comes before starting, so a step with both events ends with the loop playing.
    if (events.Has(WorldEvent::ClimbingStopped)) StopLoop(ClimbingSound);
    if (events.Has(WorldEvent::ClimbingStarted)) (void)PlayLoop(ClimbingSound);
    if (events.Has(WorldEvent::Jumped)) PlaySoundAsync(JumpSound);
    // After a death the music stays off until a Respawned event starts it again.
    if (events.Has(WorldEvent::Died)) {
        StopMusic();
        PlaySoundAsync(DeadSound);
    }
    if (events.Has(WorldEvent::Respawned)) {
        if (auto played = PlayMusic(LevelMusic); !played) Report(Sprintf("play music: %v\n", played.error()));
    }
    if (events.Has(WorldEvent::Stomped)) PlaySoundAsync(StompSound);
    if (events.Has(WorldEvent::Won)) {
        StopMusic();
        // A failed victory sound is only reported; the level goes on.
        if (auto played = PlaySound(WinSound); !played) {
            Report(Sprintf("play victory sound: %v\n", played.error()));
        }
    }
}

Result<> Level1::renderBackground(SDLRenderer& renderer, float cameraX, float cloudScroll) {
    // The clouds drift by their own scroll and move at a quarter of the camera's speed: with the
    // camera at 400 and no drift, they are offset by -100. The solid cloud is tiled from y = the
    // clouds' height.
    if (auto r = renderer.RepeatX(clouds_, 0, cloudScroll - 0.25f * cameraX); !r) return r;
    return renderer.RepeatXY(solidCloud_, 0, static_cast<float>(clouds_->Height), 0, 0);
}

Result<> Level1::drawActor(SDLRenderer& renderer, const SpritePtr& sprite, float x, float y, bool overlay) {
    if (auto drawn = renderer.DrawSprite(sprite, x, y); !drawn) return drawn;
    // The physics overlay needs both the caller's request and the global debug switch.
    if (overlay && DebugPhysics()) return renderer.DrawSpritePhysicsDebug(sprite, x, y);
    return {};
}

Result<> Level1::Render(SDLRenderer& renderer) {
    const World& w = *world_;
    const float camera = w.CameraX();
    if (auto r = renderBackground(renderer, camera, w.CloudScrollX()); !r) return r;
    const TileView view{camera, w.WaterScrollX(), w.Bumps()};
    if (auto r = RenderTiles(renderer, w.Tiles(), *sheets_.tiles, mirrors_, view); !r) return r;
    const Player& p = w.player();
    // Actors go to the screen by subtracting the camera from their world X; Y is not scrolled. A
    // dead player is drawn without the physics overlay.
    if (auto r = drawActor(renderer, p.currentSprite(), p.Body.X - camera, p.Body.Y, !p.IsDead()); !r) return r;
    for (const auto& frog : w.frogs()) {
        // Dead frogs are not drawn at all.
        if (frog.Dead) continue;
        if (auto r = drawActor(renderer, frog.CurrentSprite(), frog.Body.X - camera, frog.Body.Y, true); !r) {
            return r;
        }
    }
    // The jingle is short and the pause long: say what happened.
    if (w.InVictory()) {
        // Steps left are rounded up to whole seconds, so the notice never reads 0 while the
        // victory still runs. At 60 steps a second, 61 steps read as 2 s and 1 step as 1 s.
        const int seconds = (w.VictoryStepsLeft() + StepsPerSecond - 1) / StepsPerSecond;
        RenderWin98Notice(renderer, "Level 1", "Level complete", Sprintf("Back to the menu in %d s", seconds),
                          VictoryNotice.x, VictoryNotice.y, VictoryNotice.w, VictoryNotice.h);
    }
    return {};
}

Result<> Level1::RenderDesign(SDLRenderer& renderer, float cameraX) {
    if (auto r = renderBackground(renderer, cameraX, 0); !r) return r;
    // The design view takes the tile map's own water scroll and no bumps, not the world's.
    const TileView view{cameraX, tilemap_.WaterScrollX, {}};
    if (auto r = RenderTiles(renderer, tilemap_, *sheets_.tiles, mirrors_, view); !r) return r;
    const Player& p = world_->player();
    // The player is drawn with its static sprite at its start position, not where the running
    // world has it.
    if (auto r = renderer.DrawSprite(p.StaticSprite(), p.StartX() - cameraX, p.StartY()); !r) return r;
    const auto& placements = entityMap_ != nullptr ? entityMap_->Entities : NoPlacements();
    // Frogs are rebuilt only on the first draw or when the placements differ from the copy kept at
    // the last rebuild.
    if (!designPlacements_ || placements != *designPlacements_) {
        designFrogs_.clear();
        // The kept copy is dropped first, so a failure partway through leaves no match and the
        // next draw tries again.
        designPlacements_.reset();
        for (const PlacedEntity& e : placements) {
            if (!IsFrogType(e.Type)) continue;
            // Placements that are not frogs are skipped, and grid cells are turned into world
            // positions.
            auto frog = enemies::NewFrog(frogArt_, e.Type, GridToWorld(e.GridX), GridToWorld(e.GridY));
            if (!frog) return Fail(frog.error());
            // Facing right follows the placement's horizontal flip.
            frog->SetFacingRight(e.FlippedH);
            designFrogs_.push_back(std::move(*frog));
        }
        designPlacements_ = placements;
    }
    for (const auto& frog : designFrogs_) {
        if (auto r = drawActor(renderer, frog.StaticSprite(), frog.StartX() - cameraX, frog.StartY(), true); !r) {
            return r;
        }
    }
    return {};
}

}  // namespace cloudhop
