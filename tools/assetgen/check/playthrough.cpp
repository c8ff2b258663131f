/*
 * Loads a level folder through the world library, builds a world from it, and runs both the level
 * check and the layout check on that world. Their results are folded into one PlaythroughResult.
 * If loading or world building fails, it returns early with won false, zero problems, and the
 * error message as both story and report.
 */
#include "playthrough.hpp"

#include "world/search/layout_rules.hpp"
#include "world/search/level_check.hpp"
#include "world/search/replay.hpp"

namespace cloudhop::assetgen {

PlaythroughResult play_level(const std::filesystem::path& assets, const std::filesystem::path& data) {
    // The settings file defaults to the one inside the level folder itself.
    return play_level(assets, data, data / "settings.json");
}

PlaythroughResult play_level(const std::filesystem::path& assets, const std::filesystem::path& folder,
                             const std::filesystem::path& settings) {
    // Every path is made absolute before it is handed to LoadLevel.
    const auto absolute = [](const std::filesystem::path& p) { return std::filesystem::absolute(p).string(); };
    auto level = LoadLevel(absolute(folder / "level.json"), absolute(folder / "entities.json"),
                           absolute(settings), absolute(assets));
    if (!level) return {false, 0, level.error().Message(), level.error().Message() + "\n"};
    auto world = level->NewWorld();
    if (!world) return {false, 0, world.error().Message(), world.error().Message() + "\n"};
    const LevelCheck check = CheckLevel(*world);
    const bool won = check.Winnable();
    std::string report = DescribeCheck(check);
    const std::vector<LayoutIssue> layout = CheckLayout(*world);
    for (const LayoutIssue& issue : layout) report += "layout: " + issue.text + "\n";
    // An unwinnable level counts as one of the check's problems, so one is subtracted to leave
    // only the others. Difficulty is -1 when the check produced no difficulty.
    return {won, check.Problems() - (won ? 0 : 1), SolveHeadline(check.solve, "check"), report,
            check.difficulty ? check.difficulty->score : -1, static_cast<int>(layout.size())};
}

}  // namespace cloudhop::assetgen
