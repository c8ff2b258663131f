// A level of a million tiles (bench/huge_level.hpp), written once into a
// scratch folder: reading its tile map alone, and everything a replay does
// before its first step (the three files, the sheets and a fresh world).
// Besides the time, the growth of resident memory while loading (its peak:
// the kernel's high-water mark, reset before) and what stays resident with
// the loaded level, in all and per tile (peak_B_per_tile, kept_B_per_tile).
#include <benchmark/benchmark.h>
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

namespace cloudhop {
namespace {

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

struct Memory {
    long long peakKiB = -1;
    long long keptKiB = -1;
};

// The memory figures come from cloudhop-huge-level --measure, beside this
// program: a fresh process, whose heap holds nothing freed before.
Memory MeasureApart(const char* what, const std::string& folder) {
    std::error_code ec;
    const auto tool = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "cloudhop-huge-level";
    const std::string command = "'" + tool.string() + "' --measure " + what + " '" + folder + "'";
    Memory m;
    if (std::FILE* out = ::popen(command.c_str(), "r")) {
        if (std::fscanf(out, "%lld %lld", &m.peakKiB, &m.keptKiB) != 2) m = {};
        ::pclose(out);
    }
    return m;
}

// Times load() once an iteration; the memory counters are a child's.
template <typename Load>
void MeasureLoad(benchmark::State& state, const char* what, Load load) {
    const HugeFolder& folder = HugeFolder::Get();
    if (!folder.Error().empty()) {
        state.SkipWithError(folder.Error().c_str());
        return;
    }
    const Memory memory = MeasureApart(what, folder.Path());
    for (auto _ : state) {
        auto loaded = load(folder.Path());
        state.PauseTiming();
        if (!loaded) {
            state.SkipWithError(loaded.error().Message().c_str());
            return;
        }
        loaded->reset();
        state.ResumeTiming();
    }
    const double tiles = static_cast<double>(bench::HugeColumns * bench::HugeRows);
    state.counters["tiles"] = tiles;
    state.counters["peak_MB"] = static_cast<double>(memory.peakKiB) / 1024.0;
    state.counters["kept_MB"] = static_cast<double>(memory.keptKiB) / 1024.0;
    state.counters["peak_B_per_tile"] = static_cast<double>(memory.peakKiB) * 1024.0 / tiles;
    state.counters["kept_B_per_tile"] = static_cast<double>(memory.keptKiB) * 1024.0 / tiles;
}

void BM_HugeLevelTiles(benchmark::State& state) { MeasureLoad(state, "tiles", bench::LoadHugeTiles); }

// What stands between --replay and its first step: both maps (the level as
// designed and play's copy), the art, the world.
void BM_HugeLevelWorld(benchmark::State& state) { MeasureLoad(state, "world", bench::StartHugeLevel); }

}  // namespace
}  // namespace cloudhop

BENCHMARK(cloudhop::BM_HugeLevelTiles)->Name("BM_HugeLevel/tiles")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(cloudhop::BM_HugeLevelWorld)->Name("BM_HugeLevel/world")->Unit(benchmark::kMillisecond)->Iterations(3);
