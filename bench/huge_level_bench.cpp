// A level of a million tiles (bench/huge_level.hpp), written once into a
// scratch folder: reading its tile map alone, and everything a replay does
// before its first step (the three files, the sheets and a fresh world).
// Besides the time, the growth of resident memory while loading (its peak:
// the kernel's high-water mark, reset before) and what stays resident with
// the loaded level, per tile.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "huge_level.hpp"
#include "world/base/files.hpp"
#include "world/base/user_data.hpp"
#include "world/play/world.hpp"
#include "world/search/replay.hpp"

namespace cloudhop {
namespace {

std::int64_t StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key)) return std::stoll(line.substr(std::strlen(key)));
    }
    return -1;
}

// The level's folder for the whole run, removed at exit.
class HugeFolder {
public:
    static const HugeFolder& Get() {
        static const HugeFolder folder;
        return folder;
    }
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    ~HugeFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }

private:
    HugeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cloudhop-huge-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error_ = "no scratch folder";
            return;
        }
        path_ = pattern;
        auto settings = ReadWholeFile(ResolveDataReadPath("settings.json"));
        if (!settings) {
            error_ = settings.error().Message();
            return;
        }
        if (auto written = bench::WriteHugeLevel(path_, *settings); !written) error_ = written.error().Message();
    }
    std::string path_;
    std::string error_;
};

// Runs load() once an iteration, with the memory counters of the last one.
template <typename Load>
void MeasureLoad(benchmark::State& state, Load load) {
    const HugeFolder& folder = HugeFolder::Get();
    if (!folder.Error().empty()) {
        state.SkipWithError(folder.Error().c_str());
        return;
    }
    std::int64_t peak = 0, kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // What the last iteration freed goes back first, so that it does
        // not hide this one's growth.
        malloc_trim(0);
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const std::int64_t before = StatusKiB("VmRSS:");
        state.ResumeTiming();
        auto loaded = load(folder.Path());
        state.PauseTiming();
        if (!loaded) {
            state.SkipWithError(loaded.error().Message().c_str());
            return;
        }
        peak = StatusKiB("VmHWM:") - before;
        kept = StatusKiB("VmRSS:") - before;
        loaded->reset();
        state.ResumeTiming();
    }
    const double tiles = static_cast<double>(bench::HugeColumns * bench::HugeRows);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["kept_MB"] = static_cast<double>(kept) / 1024.0;
    state.counters["peak_B_per_tile"] = static_cast<double>(peak) * 1024.0 / tiles;
    state.counters["kept_B_per_tile"] = static_cast<double>(kept) * 1024.0 / tiles;
}

void BM_HugeLevelTiles(benchmark::State& state) {
    MeasureLoad(state, [](const std::string& folder) -> Result<std::optional<TileMap>> {
        std::optional<TileMap> map(std::in_place, folder + "/level.json");
        if (auto loaded = map->Load(); !loaded) return Fail(loaded.error());
        return map;
    });
}

// What stands between --replay and its first step: both maps (the level as
// designed and play's copy), the art, the world.
void BM_HugeLevelWorld(benchmark::State& state) {
    struct Started {
        LoadedLevel level;
        World world;
    };
    MeasureLoad(state, [](const std::string& folder) -> Result<std::optional<Started>> {
        auto level = LoadLevel(folder + "/level.json", folder + "/entities.json", folder + "/settings.json");
        if (!level) return Fail(level.error());
        auto world = level->NewWorld();
        if (!world) return Fail(world.error());
        return std::optional<Started>(Started{std::move(*level), std::move(*world)});
    });
}

}  // namespace
}  // namespace cloudhop

BENCHMARK(cloudhop::BM_HugeLevelTiles)->Name("BM_HugeLevel/tiles")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(cloudhop::BM_HugeLevelWorld)->Name("BM_HugeLevel/world")->Unit(benchmark::kMillisecond)->Iterations(3);
