/*
 * Builds the Level1 screen from spritesheets, runs it one step at a time, turns world events into
 * sound, and draws both the live world and the still design view used by the editor. NewLevel1
 * loads the sheets through a SheetCache. NewLevel1FromSheets looks up the sprites, then calls
 * Reset, which makes the World and, when a run is set, a Ghost. Step advances both and hands the
 * world's events to playSounds. Render draws back to front: sky, tiles, coin pops, ghost, player,
 * each kind of foe, HUD, checkpoint notice and timer; the first failed draw ends the frame and its
 * error is returned.
 */
#include "game/screens/level1.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "world/base/commons.hpp"
#include "game/platform/sound.hpp"
#include "world/level/tile.hpp"
#include "world/play/run_time.hpp"
#include "game/screens/tile_render.hpp"
#include "game/ui/window.hpp"

namespace cloudhop {
namespace {

constexpr const char* LevelMusic = "assets/music/level1.wav";
constexpr const char* ClimbingSound = "assets/sfx/player-climbing.wav";
constexpr const char* JumpSound = "assets/sfx/player-jump.wav";
constexpr const char* DeadSound = "assets/sfx/player-dead.wav";
constexpr const char* StompSound = "assets/sfx/enemy-dead.wav";
constexpr const char* WinSound = "assets/sfx/player-win.wav";
constexpr const char* CoinSound = "assets/sfx/coin.wav";
constexpr const char* CheckpointSound = "assets/sfx/checkpoint.wav";

// The counters in the top-left corner: the HUD glyphs are drawn in 64-pixel
// cells with room around them, so they are set closer than a cell apart.
constexpr float HudTop = 4;
constexpr float HudLeft = 8;
constexpr float HudPitch = 34;
constexpr float HudGroupGap = 40;
// The timer's colon and point take less room than a digit.
constexpr float TimerSeparator = 16;


// What the screen says for a while after a flag is reached, and where.
constexpr const char* CheckpointNotice = "Checkpoint";
// The notice lasts two seconds' worth of steps after the flag's step.
constexpr std::int64_t CheckpointNoticeSteps = 2 * StepsPerSecond;
constexpr float CheckpointNoticeY = 84;

// The blinking of a player foes cannot harm: shown and hidden by turns.
constexpr int SafeBlinkSteps = 4;

// The level's two failure lines go out at once, as the editor's do.
void Report(const std::string& line) {
    // fputs adds no newline, so callers end their lines with "\n". The flush makes the line appear
    // before any later output.
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

// Each lookup wraps its failure with "hud:" and returns at once, so the error names the first
// missing sprite.
Result<HudArt> LoadHudArt(const Spritesheet& tiles) {
    HudArt hud;
    const auto lookup = [&](const std::string& name, SpritePtr& into) -> Result<> {
        auto sprite = tiles.Sprite(name);
        if (!sprite) return Fail(Errorf("hud: %w", sprite.error()));
        into = *sprite;
        return {};
    };
    if (auto r = lookup("hud_coin", hud.coin); !r) return Fail(r.error());
    if (auto r = lookup("hud_player_green", hud.deaths); !r) return Fail(r.error());
    if (auto r = lookup("hud_character_multiply", hud.times); !r) return Fail(r.error());
    if (auto r = lookup("coin_gold", hud.popCoin); !r) return Fail(r.error());
    // Fills the ten digit slots from "hud_character_0" through "hud_character_9", so each slot
    // holds the glyph of its own index.
    for (size_t i = 0; i < hud.digits.size(); ++i) {
        if (auto r = lookup("hud_character_" + std::to_string(i), hud.digits[i]); !r) return Fail(r.error());
    }
    return hud;
}

// A cache made for this call alone, so no other screen shares these sheets.
Result<std::unique_ptr<Level1>> NewLevel1(LevelDocument& document) {
    SheetCache sheets;
    return NewLevel1(document, sheets);
}

Result<std::unique_ptr<Level1>> NewLevel1(LevelDocument& document, SheetCache& cache) {
    LevelSheets sheets;
    auto backgrounds = cache.Load("assets/spritesheet-backgrounds-default.xml");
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
        // The error carries both prefixes, "load player:" and then "player: load spritesheet:".
        return Fail(Errorf("load player: %w", Errorf("player: load spritesheet: %w", characters.error())));
    }
    sheets.characters = *characters;
    // The frogs load the enemy sheet themselves on first need, unless it is
    // at hand already.
    sheets.enemies = cache.Loaded("assets/spritesheet-enemies-default.xml");
    // sheets.enemies may be null here; backgrounds, tiles and characters are all set by this
    // point.
    return NewLevel1FromSheets(document, sheets);
}

// The background lookups are repeated because this entry can also be called directly with sheets
// nobody has checked.
Result<std::unique_ptr<Level1>> NewLevel1FromSheets(LevelDocument& document, const LevelSheets& sheets) {
    auto clouds = sheets.backgrounds->Sprite("background_clouds");
    if (!clouds) return Fail(clouds.error());
    auto solid = sheets.backgrounds->Sprite("background_solid_cloud");
    if (!solid) return Fail(solid.error());
    // Set on the document's tiles before Reset below builds the first World from them.
    document.Tiles().SetPhysicsSheet(sheets.tiles);
    auto player = LoadPlayerArt(*sheets.characters);
    if (!player) return Fail(Errorf("load player: %w", player.error()));
    // Built with new because the constructor is private and only this friend may call it.
    std::unique_ptr<Level1> level(new Level1(document, sheets));
    level->art_.player = *player;
    level->clouds_ = *clouds;
    level->solidCloud_ = *solid;
    if (auto hud = LoadHudArt(*sheets.tiles); hud) {
        level->hud_ = *hud;
    } else {
        return Fail(hud.error());
    }
    // The first world is made here; if that fails, the level is dropped and only the error
    // returns.
    if (auto reset = level->Reset(); !reset) return Fail(reset.error());
    return level;
}

Result<World> Level1::NewWorld() {
    return World::New(document_.Tiles(), document_.Placements(), art_, enemyArt_);
}

Result<> Level1::Reset() {
    // The new world is built before anything is replaced, so if building fails the current world
    // and ghost are kept.
    auto world = NewWorld();
    if (!world) return Fail(world.error());
    // A climbing loop from the old world would otherwise keep sounding into the new one.
    if (world_ && world_->player().ClimbSoundActive()) StopLoop(ClimbingSound);
    world_ = std::move(*world);
    // Cleared before the rebuild, so if the ghost's world fails, no ghost of the old run is left
    // behind.
    ghost_.reset();
    if (ghostRun_) {
        auto ghostWorld = NewWorld();
        if (!ghostWorld) return Fail(ghostWorld.error());
        ghost_ = Ghost::Of(*ghostRun_, std::move(*ghostWorld));
    }
    return {};
}

void Level1::Step(PlayerInput input) {
    world_->Step(input);
    // In step with the level's time; its own events make no sound.
    if (ghost_) ghost_->Step();
    // Only the player's world is heard; the ghost's events are never passed here.
    playSounds(world_->Events());
}

std::int64_t Level1::RunSteps() const {
    // A nonzero WonAtStep freezes the time at the win. For example, a win at step 1800 reads 1800
    // even while the step count keeps going during the victory.
    return world_->WonAtStep() > 0 ? world_->WonAtStep() : world_->StepCount();
}

void Level1::playSounds(const WorldEvents& events) {
    if (events.Empty()) return;
    // Stop comes before start, so a stop and a start in the same step leave the loop playing.
    if (events.Has(WorldEvent::ClimbingStopped)) StopLoop(ClimbingSound);
    if (events.Has(WorldEvent::ClimbingStarted)) (void)PlayLoop(ClimbingSound);
    if (events.Has(WorldEvent::Jumped)) PlaySoundAsync(JumpSound);
    if (events.Has(WorldEvent::Died)) {
        StopMusic();
        PlaySoundAsync(DeadSound);
    }
    // A retry cuts a death short, or comes without one: the music goes on
    // if it plays, and starts again where the death stopped it.
    if (events.Has(WorldEvent::Retried) && !MusicPlaying()) {
        // This path reports every failure, while the Respawned path below skips failures
        // SoundFailureReported has already seen.
        if (auto played = PlayMusic(LevelMusic); !played) Report(Sprintf("play music: %v\n", played.error()));
    }
    if (events.Has(WorldEvent::Respawned)) {
        // A respawn always calls PlayMusic, whether or not music is playing.
        if (auto played = PlayMusic(LevelMusic); !played && !SoundFailureReported(played.error())) {
            Report(Sprintf("play music: %v\n", played.error()));
        }
    }
    if (events.Has(WorldEvent::Stomped)) PlaySoundAsync(StompSound);
    if (events.Has(WorldEvent::Collected)) PlaySoundAsync(CoinSound);
    if (events.Has(WorldEvent::CheckpointReached)) PlaySoundAsync(CheckpointSound);
    if (events.Has(WorldEvent::Won)) {
        StopMusic();
        // The win sound goes through PlaySound rather than the async call, so its failure can be
        // checked and reported.
        if (auto played = PlaySound(WinSound); !played && !SoundFailureReported(played.error())) {
            Report(Sprintf("play victory sound: %v\n", played.error()));
        }
    }
}

Result<> Level1::renderBackground(SDLRenderer& renderer, float cameraX, float cloudScroll) {
    // The clouds move at a quarter of the camera's speed, plus their own drift. With the camera at
    // 400 and no drift, the offset is -100.
    if (auto r = renderer.RepeatX(clouds_, 0, cloudScroll - 0.25f * cameraX); !r) return r;
    // The solid fill is tiled in both directions from the bottom edge of the cloud strip.
    return renderer.RepeatXY(solidCloud_, 0, static_cast<float>(clouds_->Height), 0, 0);
}

Result<> Level1::drawActor(SDLRenderer& renderer, const SpritePtr& sprite, float x, float y, bool overlay) {
    if (auto drawn = renderer.DrawSprite(sprite, x, y); !drawn) return drawn;
    // The physics outline is drawn only when the caller asks for the overlay and DebugPhysics is
    // on.
    if (overlay && DebugPhysics()) return renderer.DrawSpritePhysicsDebug(sprite, x, y);
    return {};
}

Result<> Level1::Render(SDLRenderer& renderer) {
    const World& w = *world_;
    const float camera = w.CameraX();
    if (auto r = renderBackground(renderer, camera, w.CloudScrollX()); !r) return r;
    TileView view{camera, w.WaterScrollX(), w.Bumps(), w.CollectedTiles()};
    view.Raised = w.ReachedFlags();
    if (auto r = RenderTiles(renderer, w.Tiles(), *sheets_.tiles, mirrors_, view); !r) return r;
    for (const CoinPop& pop : w.Pops()) {
        // Up quickly, slowing to a stop just as it vanishes.
        const float left = static_cast<float>(pop.StepsLeft) / World::PopSteps;
        const float rise = World::PopRise * (1 - left * left);
        if (auto r = renderer.DrawSprite(hud_.popCoin, pop.X - camera, pop.Y - rise); !r) return r;
    }
    // Behind the player, who stays in front where both stand.
    if (auto r = renderGhost(renderer, camera); !r) return r;
    const Player& p = w.player();
    // Back from a death he blinks while foes cannot harm him.
    const bool blinkedOut = (p.SafeSteps() / SafeBlinkSteps) % 2 == 1;
    if (!blinkedOut) {
        // A dead player gets no physics overlay.
        if (auto r = drawActor(renderer, p.currentSprite(), p.Body.X - camera, p.Body.Y, !p.IsDead()); !r) return r;
    }
    for (const auto& frog : w.frogs()) {
        if (frog.Dead) continue;
        if (auto r = drawActor(renderer, frog.CurrentSprite(), frog.Body.X - camera, frog.Body.Y, true); !r) {
            return r;
        }
    }
    for (const auto& snail : w.snails()) {
        const SpritePtr sprite = snail.CurrentSprite();
        if (auto r = drawActor(renderer, sprite, snail.DrawX(sprite) - camera, snail.DrawY(sprite), true); !r) {
            return r;
        }
    }
    for (const auto& bee : w.bees()) {
        const SpritePtr sprite = bee.CurrentSprite();
        if (auto r = drawActor(renderer, sprite, bee.Body.X - camera, bee.DrawY(sprite), true); !r) return r;
    }
    for (const auto& slime : w.slimes()) {
        const SpritePtr sprite = slime.CurrentSprite();
        if (auto r = drawActor(renderer, sprite, slime.DrawX(sprite) - camera, slime.DrawY(sprite), true); !r) {
            return r;
        }
    }
    for (const auto& fish : w.fish()) {
        if (!fish.Out()) continue;  // under water
        if (auto r = drawActor(renderer, fish.CurrentSprite(), fish.Body.X - camera, fish.Body.Y, true); !r) return r;
    }
    // The HUD comes last: no foe passes over the counters.
    if (auto r = renderHud(renderer, w.Coins(), w.Deaths()); !r) return r;
    // The flag's sound is easy to miss: the screen says it too, for a while.
    if (w.CheckpointStep() > 0 && w.StepCount() - w.CheckpointStep() < CheckpointNoticeSteps) {
        RenderHudText(renderer, CheckpointNotice, LogicalWidth / 2, CheckpointNoticeY);
    }
    if (showTimer_) return renderTimer(renderer);
    return {};
}

Result<> Level1::renderHud(SDLRenderer& renderer, int coins, int deaths) {
    // x carries across both groups, so the deaths group starts where the coins group ended. With
    // 12 coins: icon at 8, the times sign at 50, digits at 88 and 122, and the next group at 196.
    float x = HudLeft;
    const auto group = [&](const SpritePtr& icon, int count) -> Result<> {
        if (auto r = renderer.DrawSprite(icon, x, HudTop); !r) return r;
        x += HudPitch + 8;
        if (auto r = renderer.DrawSprite(hud_.times, x, HudTop); !r) return r;
        x += HudPitch + 4;
        // The clamp keeps every character a digit from 0 to 9, so it can index digits; counts
        // above 9999 show as 9999.
        const std::string digits = std::to_string(std::clamp(count, 0, 9999));
        for (const char c : digits) {
            if (auto r = renderer.DrawSprite(hud_.digits[static_cast<size_t>(c - '0')], x, HudTop); !r) return r;
            x += HudPitch;
        }
        x += HudGroupGap;
        return {};
    };
    if (auto r = group(hud_.coin, coins); !r) return r;
    return group(hud_.deaths, deaths);
}

Result<> Level1::renderGhost(SDLRenderer& renderer, float camera) {
    // Draws nothing when there is no ghost or its run has finished.
    if (!ghost_ || ghost_->Done()) return {};
    const Player& g = ghost_->player();
    // The sprite is drawn through ghostArt_, which makes it translucent at GhostAlpha.
    return renderer.DrawSprite(ghostArt_.Faded(g.currentSprite()), g.Body.X - camera, g.Body.Y);
}

// m:ss.cc in the HUD's digits at the top right; the colon and the point
// are drawn as the digits' own dots.
Result<> Level1::renderTimer(SDLRenderer& renderer) {
    const std::string text = FormatRunTime(RunSteps());
    float width = 0;
    // Digits take HudPitch and separators take TimerSeparator. For "1:23.45" that is 5 × 34 + 2 ×
    // 16 = 202.
    for (const char c : text) width += std::isdigit(static_cast<unsigned char>(c)) ? HudPitch : TimerSeparator;
    // A glyph's cell is 64 wide but digits advance only 34, so the extra 30 keeps the last cell
    // clear of the right margin.
    float x = LogicalWidth - HudLeft - width - (64 - HudPitch);
    SDL_Renderer* r = renderer.Renderer();
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (auto drawn = renderer.DrawSprite(hud_.digits[static_cast<size_t>(c - '0')], x, HudTop); !drawn) {
                return drawn;
            }
            x += HudPitch;
            continue;
        }
        // Dots on the digits' baseline (and, for the colon, above it), in
        // the HUD's white with a dark rim.
        const float cx = x + 32 - TimerSeparator / 2 + 2;
        // The first row is the baseline dot and the second the colon's upper dot; a point draws
        // only the first.
        const float rows[] = {HudTop + 44, HudTop + 26};
        for (size_t i = 0; i < (c == ':' ? 2u : 1u); ++i) {
            // A 10-pixel dark square with a 6-pixel white square inside leaves a 2-pixel rim.
            const SDL_FRect rim{cx - 5, rows[i] - 5, 10, 10};
            const SDL_FRect dot{cx - 3, rows[i] - 3, 6, 6};
            SDL_SetRenderDrawColor(r, 40, 40, 40, 255);
            SDL_RenderFillRect(r, &rim);
            SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
            SDL_RenderFillRect(r, &dot);
        }
        x += TimerSeparator;
    }
    return {};
}

Result<> Level1::RenderDesign(SDLRenderer& renderer, float cameraX, float zoom) {
    if (auto r = renderBackground(renderer, cameraX, 0); !r) return r;
    // At zoom 1 the level is drawn directly across the full logical width.
    if (zoom == 1) return renderDesignLevel(renderer, cameraX, LogicalWidth);
    // Zoomed out, the level is drawn as at 1 with every coordinate scaled.
    SDL_Renderer* sdl = renderer.Renderer();
    // The scale is set back to 1 before the result is returned, whether or not the drawing failed.
    SDL_SetRenderScale(sdl, zoom, zoom);
    // Dividing the width by the zoom widens the view: at zoom 0.5, twice the logical width of the
    // level is drawn.
    auto drawn = renderDesignLevel(renderer, cameraX, LogicalWidth / zoom);
    SDL_SetRenderScale(sdl, 1, 1);
    return drawn;
}

Result<> Level1::renderDesignLevel(SDLRenderer& renderer, float cameraX, float viewWidth) {
    const TileMap& tiles = document_.Tiles();
    // The design view draws the document's tiles, so no bumps, collected tiles or raised flags
    // appear.
    TileView view{cameraX, tiles.WaterScrollX, {}};
    view.Width = viewWidth;
    if (auto r = RenderTiles(renderer, tiles, *sheets_.tiles, mirrors_, view); !r) return r;
    const Player& p = world_->player();
    if (auto r = renderer.DrawSprite(p.StaticSprite(), p.StartX() - cameraX, p.StartY()); !r) return r;
    const auto& placements = document_.Placements();
    // Foes are rebuilt only when the placements differ from the copy kept from the last rebuild.
    if (!designPlacements_ || placements != *designPlacements_) {
        designFoes_.clear();
        // Cleared first, so if a build fails the copy stays empty and the next frame tries again.
        designPlacements_.reset();
        // Each foe's picture where it starts (a fish under its water).
        const auto add = [&](auto made, const PlacedEntity& e) -> Result<> {
            if (!made) return Fail(made.error());
            made->SetFacingRight(e.FlippedH);
            // Only the static sprite and starting position are kept; the enemy that was built is
            // dropped.
            designFoes_.push_back(DesignFoe{made->StaticSprite(), made->Body.X, made->Body.Y});
            return {};
        };
        for (const PlacedEntity& e : placements) {
            const float x = GridToWorld(e.GridX);
            const float y = GridToWorld(e.GridY);
            Result<> added;
            // A type that matches no kind leaves added at its default success, so that placement
            // is skipped.
            if (IsFrogType(e.Type)) {
                added = add(enemies::NewFrog(enemyArt_, e.Type, x, y), e);
            } else if (enemies::IsSnailType(e.Type)) {
                added = add(enemies::NewSnail(enemyArt_, e.Type, x, y), e);
            } else if (enemies::IsBeeType(e.Type)) {
                added = add(enemies::NewBee(enemyArt_, e.Type, x, y), e);
            } else if (enemies::IsSlimeType(e.Type)) {
                added = add(enemies::NewSlime(enemyArt_, e.Type, x, y), e);
            } else if (enemies::IsFishType(e.Type)) {
                added = add(enemies::NewFish(enemyArt_, e.Type, x, y), e);
            }
            if (!added) return added;
        }
        // The copy is stored only after every foe was built.
        designPlacements_ = placements;
    }
    for (const DesignFoe& foe : designFoes_) {
        if (auto r = drawActor(renderer, foe.sprite, foe.x - cameraX, foe.y, true); !r) return r;
    }
    return {};
}

}  // namespace cloudhop
