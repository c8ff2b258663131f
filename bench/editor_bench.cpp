// What the editor's big gestures cost, each and its undo, and what the
// whole-level view of a 205-column level costs to draw with the software
// renderer: each must stay well under a frame (16.7 ms).

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_canvas.hpp"
#include "game/editor/editor.hpp"
#include "game/screens/level1.hpp"
#include "world/edit/level_document.hpp"
#include "world/edit/region.hpp"

namespace cloudhop {
namespace {

// Sunny Dunes, 205 columns: the widest shipped level.
constexpr const char* WideLevel = "levels/dunes/level.json";
constexpr const char* WidePlacements = "levels/dunes/entities.json";

std::unique_ptr<LevelDocument> LoadWide(benchmark::State& state) {
    auto document = std::make_unique<LevelDocument>(WideLevel, WidePlacements);
    Result<> loaded = document->Tiles().Load();
    if (loaded) loaded = document->Entities().Load();
    if (!loaded) {
        state.SkipWithError(loaded.error().Message().c_str());
        return nullptr;
    }
    return document;
}

// Runs `edit` as one step and times it, or times the undo of it.
template <typename Edit>
void TimeStep(benchmark::State& state, LevelDocument& document, bool undo, Edit edit) {
    EditHistory& history = document.History();
    for (auto _ : state) {
        if (undo) state.PauseTiming();
        history.Begin();
        edit();
        history.Commit();
        if (undo) {
            state.ResumeTiming();
            history.Undo();
        } else {
            state.PauseTiming();
            history.Undo();
            state.ResumeTiming();
        }
    }
    state.counters["steps"] = static_cast<double>(history.RedoSteps());
}

// A paste of a 100 x 20 clip of tiles over the wide level.
void BM_Paste(benchmark::State& state, bool undo) {
    auto document = LoadWide(state);
    if (!document) return;
    Clip clip;
    clip.width = 100;
    clip.height = 20;
    for (std::int64_t y = 0; y < clip.height; ++y) {
        for (std::int64_t x = 0; x < clip.width; ++x) clip.tiles.push_back({"terrain_stone_block", x, y, x % 2 == 0});
    }
    TimeStep(state, *document, undo, [&] { PasteClip(*document, clip, Cell{50, -8}); });
}

// A flood fill of a walled room of 100 x 50 = 5,000 empty cells.
void BM_Flood(benchmark::State& state, bool undo) {
    LevelDocument document("unused-level.json", "unused-entities.json");
    for (std::int64_t x = -1; x <= 100; ++x) {
        document.Tiles().Place("wall", x, -1, false);
        document.Tiles().Place("wall", x, 50, false);
    }
    for (std::int64_t y = 0; y < 50; ++y) {
        document.Tiles().Place("wall", -1, y, false);
        document.Tiles().Place("wall", 100, y, false);
    }
    EditHistory& history = document.History();
    state.counters["cells"] = static_cast<double>(FloodRegion(document, Cell{0, 0}, FloodBounds(document, Cell{0, 0})).size());
    TimeStep(state, document, undo, [&] {
        for (const Cell c : FloodRegion(document, Cell{0, 0}, FloodBounds(document, Cell{0, 0}))) {
            history.PlaceTile("sand", c.x, c.y, false);
        }
    });
}

// A column inserted in the middle of the wide level.
void BM_InsertColumn(benchmark::State& state, bool undo) {
    auto document = LoadWide(state);
    if (!document) return;
    TimeStep(state, *document, undo, [&] { (void)InsertColumn(*document, 100); });
}

BENCHMARK_CAPTURE(BM_Paste, paste_100x20, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paste, undo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Flood, fill_5000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Flood, undo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InsertColumn, on_205_columns, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InsertColumn, undo, true)->Unit(benchmark::kMillisecond);

// The editor zoomed out to the whole wide level: the level as designed and
// the editor's overlay, as a frame of edit mode draws them.
void BM_WholeLevelView(benchmark::State& state) {
    Canvas& canvas = TheCanvas();
    if (!canvas.facade && !canvas.Open()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    auto document = LoadWide(state);
    if (!document) return;
    auto settings = LoadSettings("settings.json");
    if (settings) document->Tiles().SetSettings(**settings);
    auto level = NewLevel1(*document);
    auto editor = NewEditor(*document);
    if (!level || !editor) {
        state.SkipWithError("the level screen or the editor could not be made");
        return;
    }
    (*editor)->SetOutput([](const std::string&) {});
    SDL_Event minus{};
    minus.type = SDL_EVENT_KEY_DOWN;
    minus.key.scancode = SDL_SCANCODE_MINUS;
    for (int i = 0; i < 3; ++i) (*editor)->HandleEvent(minus);
    for (auto _ : state) {
        canvas.Begin();
        if (auto drawn = (*level)->RenderDesign(*canvas.facade, (*editor)->CameraX(), (*editor)->Zoom()); !drawn) {
            state.SkipWithError(drawn.error().Message().c_str());
            return;
        }
        if (auto drawn = (*editor)->Render(*canvas.facade); !drawn) {
            state.SkipWithError(drawn.error().Message().c_str());
            return;
        }
        canvas.Finish();
    }
    state.counters["zoom"] = (*editor)->Zoom();
    state.counters["tiles"] = static_cast<double>(document->Tiles().Tiles.size());
}

BENCHMARK(BM_WholeLevelView)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cloudhop
