#include "playthrough.hpp"

#include "world/search/replay.hpp"
#include "world/search/solver.hpp"

namespace cloudhop::assetgen {

PlaythroughResult play_level(const std::filesystem::path& assets, const std::filesystem::path& data) {
    return play_level(assets, data, data / "settings.json");
}

PlaythroughResult play_level(const std::filesystem::path& assets, const std::filesystem::path& folder,
                             const std::filesystem::path& settings) {
    const auto absolute = [](const std::filesystem::path& p) { return std::filesystem::absolute(p).string(); };
    auto level = LoadLevel(absolute(folder / "level.json"), absolute(folder / "entities.json"),
                           absolute(settings), absolute(assets));
    if (!level) return {false, level.error().Message(), level.error().Message() + "\n"};
    auto world = level->NewWorld();
    if (!world) return {false, world.error().Message(), world.error().Message() + "\n"};
    const SolveResult result = Solve(*world);
    return {result.outcome == SolveResult::Outcome::Winnable, SolveHeadline(result), DescribeSolve(result)};
}

}  // namespace cloudhop::assetgen
