// What the whole level check costs without the simulated players, on each
// shipped level: one check per iteration. Its states, nodes and difficulty
// are counters; they depend only on the level, the time on the machine.
#include <benchmark/benchmark.h>

#include <string>

#include "world/search/level_check.hpp"
#include "world/search/replay.hpp"

namespace cloudhop {
namespace {

void Checking(benchmark::State& state, const std::string& folder) {
    const std::string prefix = folder.empty() ? "" : folder + "/";
    // A folder under levels/ shares the settings of the data folder, as `game --check` reads it.
    auto level = LoadLevel(prefix + "level.json", prefix + "entities.json", "settings.json");
    auto start = level ? level->NewWorld() : Fail(level.error());
    if (!start) {
        state.SkipWithError("level not found (run from the build directory's bin/)");
        return;
    }
    LevelCheck check;
    for (auto _ : state) {
        check = CheckLevel(*start);
        benchmark::DoNotOptimize(check.reach.states);
    }
    if (!check.Winnable() || !check.difficulty) state.SkipWithError(SolveHeadline(check.solve).c_str());
    state.counters["route_nodes"] = static_cast<double>(check.solve.nodes);
    state.counters["states"] = static_cast<double>(check.reach.states);
    state.counters["difficulty"] = check.difficulty ? check.difficulty->score : -1;
}

BENCHMARK_CAPTURE(Checking, green_hills, std::string())->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Checking, ladder_cliffs, std::string("levels/cliffs"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Checking, sunny_dunes, std::string("levels/dunes"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Checking, frozen_lakes, std::string("levels/lakes"))->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace cloudhop
