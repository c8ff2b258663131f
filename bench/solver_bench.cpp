// What proving a level winnable costs: the solver on the shipped level and
// on a generated level of 100 columns with twelve frogs, one search per
// iteration on one core. Nodes and the length of the route found are
// counters; they depend only on the level, the time on the machine.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "world/search/replay.hpp"
#include "world/search/solver.hpp"
#include "wide_level.hpp"

namespace cloudhop {
namespace {

const LoadedLevel* Shipped() {
    static const std::unique_ptr<LoadedLevel> level = [] {
        auto loaded = LoadLevel("level.json", "entities.json", "settings.json");
        return loaded ? std::make_unique<LoadedLevel>(std::move(*loaded)) : nullptr;
    }();
    return level.get();
}

std::optional<World> ShippedWorld() {
    if (Shipped() == nullptr) return std::nullopt;
    auto world = Shipped()->NewWorld();
    if (!world) return std::nullopt;
    return std::move(*world);
}

// The generated level on the shipped tile classes and art.
std::optional<World> WideWorld() {
    if (Shipped() == nullptr) return std::nullopt;
    TileMap map("unused-level.json");
    map.SetSettings(*Shipped()->settings);
    map.SetPhysicsSheet(Shipped()->tiles->PhysicsSheet());
    const auto frogs = bench::BuildWideLevel(map);
    auto world = World::New(map, frogs, Shipped()->art, *Shipped()->enemyArt);
    if (!world) return std::nullopt;
    return std::move(*world);
}

void Solving(benchmark::State& state, std::optional<World> (*make)()) {
    const std::optional<World> start = make();
    if (!start) {
        state.SkipWithError("level not found (run from the build directory's bin/)");
        return;
    }
    SolveResult result;
    for (auto _ : state) {
        result = Solve(*start);
        benchmark::DoNotOptimize(result.nodes);
    }
    if (result.outcome != SolveResult::Outcome::Winnable) state.SkipWithError(SolveHeadline(result).c_str());
    state.counters["nodes"] = static_cast<double>(result.nodes);
    state.counters["states"] = static_cast<double>(result.states);
    state.counters["route_steps"] = static_cast<double>(result.route.Inputs.size());
}

BENCHMARK_CAPTURE(Solving, shipped, ShippedWorld)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Solving, wide, WideWorld)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace cloudhop
