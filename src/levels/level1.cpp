#include "levels/level1.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/commons.hpp"
#include "engine/sound.hpp"
#include "engine/tile.hpp"

namespace cloudhop {
namespace {

constexpr const char* LevelMusic = "assets/music/level1.wav";

bool IsFrog(const PlacedEntity& e) { return IsFrogType(e.Type); }

const std::vector<PlacedEntity>& PlacementsOf(const EntityMap& map) { return map.Entities; }

}  // namespace

Result<std::unique_ptr<Level1>> NewLevel1(TileMap& tilemap, EntityMap* entityMap,
                                          const KeyState& keys) {
    SheetCache sheets;
    return NewLevel1(tilemap, entityMap, sheets, keys);
}

Result<std::unique_ptr<Level1>> NewLevel1(TileMap& tilemap, EntityMap* entityMap, SheetCache& cache,
                                          const KeyState& keys) {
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
        return Fail(Errorf("load player: %w", Errorf("player: load spritesheet: %w", characters.error())));
    }
    sheets.characters = *characters;
    // The frogs load the enemy sheet themselves on first need, unless it is
    // at hand already.
    sheets.enemies = cache.Loaded("assets/spritesheet-enemies-default.xml");
    return NewLevel1FromSheets(tilemap, entityMap, sheets, keys);
}

Result<std::unique_ptr<Level1>> NewLevel1FromSheets(TileMap& tilemap, EntityMap* entityMap,
                                                    const LevelSheets& sheets,
                                                    const KeyState& keys) {
    auto clouds = sheets.backgrounds->Sprite("background_clouds");
    if (!clouds) return Fail(clouds.error());
    auto solid = sheets.backgrounds->Sprite("background_solid_cloud");
    if (!solid) return Fail(solid.error());
    tilemap.SetPhysicsSheet(sheets.tiles);
    auto player = NewPlayerFromSheet(*sheets.characters, 100, 100, keys);
    if (!player) return Fail(Errorf("load player: %w", player.error()));

    std::unique_ptr<Level1> level(new Level1(tilemap, entityMap, sheets.enemies));
    level->clouds = *clouds;
    level->solidCloud = *solid;
    level->tileSheet_ = sheets.tiles;
    level->player_ = std::move(*player);
    auto frogs = level->spawnFrogs(entityMap);
    if (!frogs) return Fail(frogs.error());
    level->frogs_ = std::move(*frogs);
    return level;
}

Result<std::unique_ptr<enemies::Frog>> Level1::makeFrog(const PlacedEntity& e) {
    auto frog = enemies::NewFrog(frogArt_, e.Type, GridToWorld(e.GridX), GridToWorld(e.GridY));
    if (frog) (*frog)->SetFacingRight(e.FlippedH);
    return frog;
}

Result<std::vector<std::unique_ptr<enemies::Frog>>> Level1::spawnFrogs(EntityMap* entityMap) {
    std::vector<std::unique_ptr<enemies::Frog>> frogs;
    if (entityMap == nullptr) return frogs;
    for (const PlacedEntity& e : PlacementsOf(*entityMap)) {
        if (!IsFrog(e)) continue;
        auto frog = makeFrog(e);
        if (!frog) return Fail(Errorf("spawn frog at (%d,%d): %w", e.GridX, e.GridY, frog.error()));
        frogs.push_back(std::move(*frog));
    }
    return frogs;
}

void Level1::Update(float delta) {
    if (IsEditorActive()) {
        if (!prevEditorActive) resetGameplay();
        prevEditorActive = true;
        return;
    }
    prevEditorActive = false;
    scrollX += CloudDriftSpeed * delta;
    const bool wasDead = player_->IsDead();
    player_->Update(tilemap_, delta);
    if (victory) {
        victoryTimer -= delta;
        if (victoryTimer <= 0) victoryTimer = 0;
        return;
    }
    if (wasDead && !player_->IsDead()) {
        if (auto played = PlayMusic(LevelMusic); !played) {
            std::fputs(Sprintf("play music: %v\n", played.error()).c_str(), stdout);
            std::fflush(stdout);
        }
    }
    for (auto& frog : frogs_) frog->Update(tilemap_, delta);
    if (!player_->IsDead() && playerTouchesExit()) {
        victory = true;
        victoryTimer = VictoryDuration;
        player_->SetVictory(true);
        StopMusic();
        if (auto played = PlaySound("assets/sfx/player-win.wav"); !played) {
            std::fputs(Sprintf("play victory sound: %v\n", played.error()).c_str(), stdout);
            std::fflush(stdout);
        }
        return;
    }
    const bool stomped = stompFrogs();
    if (!player_->IsDead() && !stomped) touchFrogs();
    std::erase_if(frogs_, [](const auto& frog) { return frog->Dead; });
    moveCamera();
}

bool Level1::playerTouchesExit() const {
    const PhysicsBody& p = player_->Body;
    return tilemap_.OverlapsTileName("sign_exit", p.X, p.Y, p.W, p.H);
}

bool Level1::stompFrogs() {
    PhysicsBody& p = player_->Body;
    if (p.VY < 0) return false;
    bool stomped = false;
    const float bottom = p.Y + p.H;
    for (auto& frog : frogs_) {
        if (frog->Dead) continue;
        const PhysicsBody& f = frog->Body;
        const bool overlapX = p.X + p.W > f.X && f.X + f.W > p.X;
        if (overlapX && bottom >= f.Y - StompAbove && bottom <= f.Y + StompBelow) {
            frog->Stomp();
            p.VY = StompBounce;
            stomped = true;
        }
    }
    return stomped;
}

void Level1::touchFrogs() {
    const PhysicsBody& p = player_->Body;
    for (auto& frog : frogs_) {
        if (frog->Dead) continue;
        const PhysicsBody& f = frog->Body;
        if (p.X < f.X + f.W && f.X < p.X + p.W && p.Y < f.Y + f.H && f.Y < p.Y + p.H) {
            player_->Kill();
            return;
        }
    }
}

void Level1::moveCamera() {
    const PhysicsBody& p = player_->Body;
    const float target = std::max(0.0f, p.X + p.W / 2 - 640);
    // The right end of the world is the right edge of the rightmost column.
    const float limit = tilemap_.Tiles.empty() ? -LogicalWidth
                                               : tilemap_.WorldBounds().second - LogicalWidth;
    tilemap_.CameraX = std::max(0.0f, std::min(target, limit));
}

void Level1::resetGameplay() {
    player_->Reset();
    victory = false;
    victoryTimer = 0;
    if (entityMap_ != nullptr) {
        if (auto frogs = spawnFrogs(entityMap_)) frogs_ = std::move(*frogs);
    }
    scrollX = 0;
    tilemap_.CameraX = 0;
}

Result<> Level1::Render(SDLRenderer& renderer) {
    const float camera = tilemap_.CameraX;
    if (auto r = renderer.RepeatX(clouds, 0, scrollX - 0.25f * camera); !r) return r;
    if (auto r = renderer.RepeatXY(solidCloud, 0, static_cast<float>(clouds->Height), 0, 0); !r) {
        return r;
    }
    if (auto r = tilemap_.Render(renderer, *tileSheet_); !r) return r;
    if (IsEditorActive()) return renderEditorView(renderer);
    if (auto r = player_->Render(renderer, player_->Body.X - camera, player_->Body.Y); !r) return r;
    for (const auto& frog : frogs_) {
        if (auto r = frog->Render(renderer, camera); !r) return r;
    }
    return {};
}

Result<> Level1::renderEditorView(SDLRenderer& renderer) {
    const float camera = tilemap_.CameraX;
    if (auto r = player_->RenderStatic(renderer, player_->StartX() - camera, player_->StartY()); !r) {
        return r;
    }
    if (entityMap_ == nullptr) {
        for (const auto& frog : frogs_) {
            if (auto r = frog->RenderStatic(renderer, camera); !r) return r;
        }
        return {};
    }
    const auto& placements = PlacementsOf(*entityMap_);
    if (!editorViewPlacements_ || placements != *editorViewPlacements_) {
        editorViewFrogs_.clear();
        editorViewPlacements_.reset();
        for (const PlacedEntity& e : placements) {
            if (!IsFrog(e)) continue;
            auto frog = makeFrog(e);
            if (!frog) return Fail(frog.error());
            editorViewFrogs_.push_back(std::move(*frog));
        }
        editorViewPlacements_ = placements;
    }
    for (const auto& frog : editorViewFrogs_) {
        if (auto r = frog->RenderStatic(renderer, camera); !r) return r;
    }
    return {};
}

}  // namespace cloudhop
