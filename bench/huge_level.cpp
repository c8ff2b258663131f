// Writes the million-tile level of bench/huge_level.hpp into a folder, for
// timing the game on it: cloudhop-huge-level DIR, then game --level DIR (or
// --replay with --level DIR). With --measure tiles|world DIR it loads the
// level once, as the benchmark does, and prints how far resident memory
// grew at its peak and how much stays, in KiB: a fresh process, so that no
// memory freed before hides the growth. With --at-most B it fails when the
// peak is more than B bytes a tile.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "huge_level.hpp"
#include "world/base/files.hpp"
#include "world/base/user_data.hpp"

namespace {

long long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key)) return std::stoll(line.substr(std::strlen(key)));
    }
    return -1;
}

template <typename Load>
int Measure(Load load, const std::string& folder, long long atMostPerTile) {
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long long before = StatusKiB("VmRSS:");
    auto loaded = load(folder);
    if (!loaded) {
        std::fprintf(stderr, "cloudhop-huge-level: %s\n", loaded.error().Message().c_str());
        return 1;
    }
    const long long peak = StatusKiB("VmHWM:") - before;
    std::printf("%lld %lld\n", peak, StatusKiB("VmRSS:") - before);
    const long long perTile = peak * 1024 / (cloudhop::bench::HugeColumns * cloudhop::bench::HugeRows);
    if (atMostPerTile > 0 && perTile > atMostPerTile) {
        std::fprintf(stderr, "cloudhop-huge-level: %lld B a tile at the peak, over %lld\n", perTile, atMostPerTile);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool bounded = argc == 6 && std::strcmp(argv[4], "--at-most") == 0;
    if ((argc == 4 || bounded) && std::strcmp(argv[1], "--measure") == 0) {
        const long long atMost = bounded ? std::atoll(argv[5]) : 0;
        if (std::strcmp(argv[2], "tiles") == 0) return Measure(cloudhop::bench::LoadHugeTiles, argv[3], atMost);
        if (std::strcmp(argv[2], "world") == 0) return Measure(cloudhop::bench::StartHugeLevel, argv[3], atMost);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: cloudhop-huge-level DIR | --measure tiles|world DIR [--at-most BYTES]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    auto settings = cloudhop::ReadWholeFile(cloudhop::ResolveDataReadPath("settings.json"));
    if (!settings) {
        std::fprintf(stderr, "cloudhop-huge-level: %s\n", settings.error().Message().c_str());
        return 1;
    }
    if (auto written = cloudhop::bench::WriteHugeLevel(folder, *settings); !written) {
        std::fprintf(stderr, "cloudhop-huge-level: %s\n", written.error().Message().c_str());
        return 1;
    }
    return 0;
}
