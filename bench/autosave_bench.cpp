// What the editor's autosave costs with the shipped level: the part the
// frame pays (encoding both files and handing them to the writer thread),
// and the write itself on that thread (both recovery files replaced in one
// step each, synced to disk), to compare with a frame of 16.7 ms.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "world/edit/autosave.hpp"
#include "world/edit/level_document.hpp"
#include "game/editor/editor.hpp"
#include "world/level/entity.hpp"
#include "world/level/tile.hpp"

namespace cloudhop {
namespace {

// The shipped level, saved into a scratch folder so that the recovery
// files land there.
struct Shipped {
    std::filesystem::path dir;
    std::unique_ptr<LevelDocument> document;
    std::unique_ptr<Editor> editor;

    Result<> Open() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cloudhop-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        document = std::make_unique<LevelDocument>("level.json", "entities.json");
        if (auto loaded = document->Tiles().Load(); !loaded) return loaded;
        if (auto loaded = document->Entities().Load(); !loaded) return loaded;
        document->Tiles().SetPath((dir / "level.json").string());
        document->Entities().path = (dir / "entities.json").string();
        setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
        auto made = NewEditor(*document);
        if (!made) return Fail(made.error());
        editor = std::move(*made);
        editor->SetOutput([](const std::string&) {});
        return {};
    }
    ~Shipped() {
        editor.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

void BM_AutosaveOnTheFrame(benchmark::State& state) {
    Shipped level;
    if (auto opened = level.Open(); !opened) {
        state.SkipWithError(opened.error().Message().c_str());
        return;
    }
    EditHistory& history = level.editor->history();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        history.PlaceTile(n++ % 2 == 0 ? "terrain_grass_block" : "terrain_dirt_block", 3, 1, false);
        state.ResumeTiming();
        level.editor->SaveRecoveryNow();
    }
    level.editor->FinishRecovery();
    state.counters["bytes"] = static_cast<double>(level.document->Tiles().Encode()->size() + level.document->Entities().Encode()->size());
}

void BM_AutosaveWrite(benchmark::State& state) {
    Shipped level;
    if (auto opened = level.Open(); !opened) {
        state.SkipWithError(opened.error().Message().c_str());
        return;
    }
    const auto [tilePath, entityPath] = level.editor->RecoveryPaths();
    const std::string tiles = *level.document->Tiles().Encode();
    const std::string entities = *level.document->Entities().Encode();
    RecoveryWriter writer;
    for (auto _ : state) {
        writer.Write({{tilePath, tiles}, {entityPath, entities}});
        writer.Flush();
    }
    for (const auto& outcome : writer.TakeOutcomes()) {
        if (outcome.error) state.SkipWithError(outcome.error->Message().c_str());
    }
}

}  // namespace

BENCHMARK(BM_AutosaveOnTheFrame)->Name("BM_AutosaveOnTheFrame/shipped")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutosaveWrite)->Name("BM_AutosaveWrite/shipped")->Unit(benchmark::kMicrosecond);

}  // namespace cloudhop
