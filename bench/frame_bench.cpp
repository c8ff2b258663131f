// What a frame of play costs: one step of the level and its drawing into the 1280x720 canvas with the software renderer,
// against drawing the same visible sprites with plain SDL_RenderTexture and
// nothing else; and the same frame on a level 100 times wider with 100 frogs,
// where the cost should follow what is on screen, not the size of the level.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "world/base/commons.hpp"
#include "world/level/entity.hpp"
#include "game/platform/input.hpp"
#include "game/platform/sdl_handles.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "world/level/settings.hpp"
#include "world/level/tile.hpp"
#include "game/screens/level1.hpp"
#include "world/edit/level_document.hpp"
#include "bench_canvas.hpp"

namespace cloudhop {
namespace {

constexpr int LargeCopies = 100;
constexpr size_t LargeFrogs = 100;

// A level with its maps, built once per size and kept for the whole run.
// Nothing is held: the player stands at the start.
struct World {
    LevelDocument document{"level.json", "entities.json"};
    TileMap& tilemap = document.Tiles();
    EntityMap& entities = document.Entities();
    std::unique_ptr<Level1> level;
};

// The shipped level as it is, or that many copies of it side by side with
// the given number of frogs spread along them.
Result<> Build(World& world, int copies, size_t frogs) {
    TileMap shipped("level.json");
    if (auto loaded = shipped.Load(); !loaded) return loaded;
    EntityMap placements("entities.json");
    if (auto loaded = placements.Load(); !loaded) return loaded;
    auto settings = LoadSettings("settings.json");
    if (!settings) return Fail(settings.error());
    // Sound stays off: the frame is measured, not the audio device.
    (*settings)->SoundsEnabled = false;
    SetSettings(*settings);
    world.tilemap.SetSettings(**settings);

    const auto [left, right] = shipped.WorldBounds();
    const auto columns = static_cast<std::int64_t>((right - left) / TileSize);
    for (int k = 0; k < copies; ++k) {
        for (const PlacedTile& t : shipped.Tiles) world.tilemap.Place(t.Name, t.GridX + k * columns, t.GridY, t.FlippedH);
    }
    if (copies == 1) {
        world.entities.Entities = placements.Entities;
    } else {
        std::vector<PlacedEntity> shippedFrogs;
        for (const PlacedEntity& e : placements.Entities) {
            if (IsFrogType(e.Type)) shippedFrogs.push_back(e);
        }
        if (shippedFrogs.empty()) return Fail(Error("the shipped level has no frogs"));
        for (size_t i = 0; i < frogs; ++i) {
            const PlacedEntity& e = shippedFrogs[i % shippedFrogs.size()];
            const auto copy = static_cast<std::int64_t>(i % static_cast<size_t>(copies));
            world.entities.Place(e.Type, e.GridX + copy * columns, e.GridY, e.FlippedH);
        }
    }

    auto level = NewLevel1(world.document);
    if (!level) return Fail(level.error());
    world.level = std::move(*level);
    return {};
}

World* TheWorld(bool large, benchmark::State& state) {
    static std::unique_ptr<World> worlds[2];
    std::unique_ptr<World>& world = worlds[large ? 1 : 0];
    if (world) return world.get();
    if (!TheCanvas().facade && !TheCanvas().Open()) {
        state.SkipWithError(SDL_GetError());
        return nullptr;
    }
    auto made = std::make_unique<World>();
    if (auto built = large ? Build(*made, LargeCopies, LargeFrogs) : Build(*made, 1, 0); !built) {
        state.SkipWithError(built.error().Message().c_str());
        return nullptr;
    }
    world = std::move(made);
    return world.get();
}

// One frame of play: a step, then the level drawn into the canvas; false
// (the benchmark skipped) when drawing fails.
bool Frame(World& world, const Canvas& canvas, benchmark::State& state) {
    world.level->Step({});
    canvas.Begin();
    if (auto drawn = world.level->Render(*canvas.facade); !drawn) {
        state.SkipWithError(drawn.error().Message().c_str());
        return false;
    }
    canvas.Finish();
    return true;
}

void BM_Frame(benchmark::State& state, bool large) {
    World* world = TheWorld(large, state);
    if (world == nullptr) return;
    const Canvas& canvas = TheCanvas();
    for (auto _ : state) {
        if (!Frame(*world, canvas, state)) return;
    }
    state.counters["tiles"] = static_cast<double>(world->tilemap.Tiles.size());
    state.counters["frogs"] = static_cast<double>(world->level->frogs().size());
}

struct Blit {
    SDL_Texture* texture;
    SDL_FRect destination;
};

// Every sprite a frame of the shipped level shows, where it shows it: the
// cloud strip and the solid cloud below it, the tiles on screen, the player
// and the frogs on screen.
std::vector<Blit> VisibleSprites(World& world, SDLRenderer& facade) {
    std::vector<Blit> blits;
    auto add = [&](const SpritePtr& sprite, float x, float y) {
        auto texture = facade.texture(sprite);
        if (!texture || *texture == nullptr) return;
        const float w = static_cast<float>(sprite->Width);
        const float h = static_cast<float>(sprite->Height);
        if (x + w <= 0 || x >= LogicalWidth || y + h <= 0 || y >= LogicalHeight) return;
        blits.push_back({*texture, SDL_FRect{x, y, w, h}});
    };
    const SpritesheetPtr& tiles = world.tilemap.PhysicsSheet();
    auto backgrounds = LoadSpritesheet("assets/spritesheet-backgrounds-default.xml");
    auto enemies = LoadSpritesheet("assets/spritesheet-enemies-default.xml");
    if (!tiles || !backgrounds || !enemies) return {};
    const SpritePtr clouds = *(*backgrounds)->Sprite("background_clouds");
    const SpritePtr solid = *(*backgrounds)->Sprite("background_solid_cloud");
    for (float x = 0; x < LogicalWidth; x += static_cast<float>(clouds->Width)) add(clouds, x, 0);
    for (float y = static_cast<float>(clouds->Height); y < LogicalHeight; y += static_cast<float>(solid->Height)) {
        for (float x = 0; x < LogicalWidth; x += static_cast<float>(solid->Width)) add(solid, x, y);
    }
    const float camera = world.level->world().CameraX();
    MirrorCache mirrors;
    for (const PlacedTile& t : world.tilemap.Tiles) {
        auto sprite = tiles->Sprite(t.Name);
        if (!sprite) continue;
        add(t.FlippedH ? mirrors.Mirrored(*sprite) : *sprite, GridToWorld(t.GridX) - camera,
            GridToWorld(t.GridY));
    }
    const Player& player = world.level->player();
    add(player.currentSprite(), player.Body.X - camera, player.Body.Y);
    const SpritePtr frog = *(*enemies)->Sprite("frog_idle");
    for (const auto& f : world.level->frogs()) add(frog, f.Body.X - camera, f.Body.Y);
    return blits;
}

void BM_BareBlit(benchmark::State& state) {
    World* world = TheWorld(false, state);
    if (world == nullptr) return;
    const Canvas& canvas = TheCanvas();
    world->level->Step({});
    const std::vector<Blit> blits = VisibleSprites(*world, *canvas.facade);
    if (blits.empty()) {
        state.SkipWithError("nothing visible");
        return;
    }
    for (auto _ : state) {
        canvas.Begin();
        for (const Blit& b : blits) SDL_RenderTexture(canvas.renderer.get(), b.texture, nullptr, &b.destination);
        canvas.Finish();
    }
    state.counters["sprites"] = static_cast<double>(blits.size());
}

// The same frame with the ghost of a run beside the player: a second world
// stepped with the run's inputs, and its player drawn see-through. The run
// walks right and jumps now and then, so the ghost is on the move, and starts
// over when its inputs run out.
BestRun GhostRun() {
    BestRun run;
    for (int i = 0; i < 1200; ++i) {
        run.inputs.Inputs.push_back(
            PlayerInput{static_cast<std::uint8_t>(PlayerInput::Right | (i % 40 < 12 ? PlayerInput::Up : 0))});
    }
    run.wonAtStep = static_cast<std::int64_t>(run.inputs.Inputs.size());
    run.levelFingerprint = "bench";
    return run;
}

void BM_FrameWithGhost(benchmark::State& state) {
    World* world = TheWorld(false, state);
    if (world == nullptr) return;
    const Canvas& canvas = TheCanvas();
    world->level->SetGhostRun(GhostRun());
    const auto reset = [&] { return world->level->Reset(); };
    if (auto r = reset(); !r) {
        state.SkipWithError(r.error().Message().c_str());
        return;
    }
    for (auto _ : state) {
        if (world->level->ghost()->Done()) {
            state.PauseTiming();
            (void)reset();
            state.ResumeTiming();
        }
        if (!Frame(*world, canvas, state)) return;
    }
    world->level->SetGhostRun(std::nullopt);
    (void)reset();
}

// The ghost's step alone: its second world, without drawing.
void BM_GhostStep(benchmark::State& state) {
    World* world = TheWorld(false, state);
    if (world == nullptr) return;
    const BestRun run = GhostRun();
    auto fresh = world->level->NewWorld();
    if (!fresh) {
        state.SkipWithError(fresh.error().Message().c_str());
        return;
    }
    Ghost ghost = Ghost::Of(run, *fresh);
    for (auto _ : state) {
        if (ghost.Done()) {
            state.PauseTiming();
            ghost = Ghost::Of(run, *fresh);
            state.ResumeTiming();
        }
        ghost.Step();
    }
}

BENCHMARK_CAPTURE(BM_Frame, shipped, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GhostStep)->Name("BM_GhostStep/shipped")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithGhost)->Name("BM_FrameWithGhost/shipped")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBlit)->Name("BM_BareBlit/shipped")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, large, true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cloudhop
