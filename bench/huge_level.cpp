// Writes the million-tile level of bench/huge_level.hpp into a folder, for
// timing the game on it: cloudhop-huge-level DIR, then
// game --level DIR (or --replay with --level DIR).
#include <cstdio>
#include <filesystem>
#include <string>

#include "huge_level.hpp"
#include "world/base/user_data.hpp"
#include "world/base/files.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cloudhop-huge-level DIR\n");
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
