/*
 * Stores a level's best winning run as replay text with two extra comment lines, names the file it
 * is kept in, and replays it as a ghost world. EncodeBestRun puts the level and won lines after
 * the replay's first line; ParseBestRun lets the replay parser read the inputs, then scans every
 * line for those two prefixes. Ghost::Of cuts the inputs at the won step, so the ghost's Done
 * turns true when its world's step count reaches that step.
 */
#include "world/search/best_run.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "world/base/files.hpp"

namespace cloudhop {
namespace {

constexpr std::string_view LevelLine = "# level ";
constexpr std::string_view WonLine = "# won ";

}  // namespace

std::string EncodeBestRun(const BestRun& run) {
    std::string replay = EncodeReplay(run.inputs);
    // With no newline in the replay, npos + 1 wraps to 0 and the two lines go at the very front.
    const size_t header = replay.find('\n') + 1;
    replay.insert(header, Sprintf("%s%s\n%s%d\n", std::string(LevelLine), run.levelFingerprint,
                                  std::string(WonLine), run.wonAtStep));
    return replay;
}

Result<BestRun> ParseBestRun(std::string_view text, const std::string& name) {
    auto replay = ParseReplay(text, name);
    if (!replay) return Fail(replay.error());
    BestRun run;
    run.inputs = std::move(*replay);
    // Each matching line overwrites the value before it, so the last "# level" and "# won" lines
    // win.
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with(LevelLine)) run.levelFingerprint = std::string(line.substr(LevelLine.size()));
        if (line.starts_with(WonLine)) {
            // Text that is not a number reads as 0, which the range check below refuses.
            run.wonAtStep = std::strtoll(std::string(line.substr(WonLine.size())).c_str(), nullptr, 10);
        }
    }
    if (run.levelFingerprint.empty()) return Fail(Errorf("%s: no \"# level\" line", name));
    // The won step must lie in 1..steps: "# won 2023" passes with 2023 inputs and fails with 2022.
    if (run.wonAtStep <= 0 || static_cast<size_t>(run.wonAtStep) > run.inputs.Inputs.size()) {
        return Fail(Errorf("%s: no \"# won\" line within the run's steps", name));
    }
    return run;
}

Result<BestRun> LoadBestRun(const std::string& path) {
    auto text = ReadWholeFile(path);
    if (!text) return Fail(text.error());
    return ParseBestRun(*text, path);
}

Result<> SaveBestRun(const std::string& path, const BestRun& run) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) return Fail(Errorf("%s: %s", path, ec.message()));
    return WriteFileSafely(path, EncodeBestRun(run));
}

std::string BestRunFileName(std::string_view levelKey) {
    std::string_view readable = levelKey;
    // 11 is the length of "/level.json": "packs/forest/level.json" becomes "packs/forest", then
    // slug "packs_forest".
    if (readable.ends_with("/level.json")) readable.remove_suffix(11);
    if (readable.ends_with(".json")) readable.remove_suffix(5);
    // Keeps the last 40 characters.
    if (readable.size() > 40) readable = readable.substr(readable.size() - 40);
    std::string slug;
    for (const char c : readable) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (plain) {
            slug += c;
        } else if (!slug.empty() && slug.back() != '_') {
            slug += '_';
        }
    }
    // FNV-1a: the same key gives the same name on every machine.
    std::uint32_t hash = 2166136261u;
    for (const char c : levelKey) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return fmt::format("{}-{:08x}.replay", slug.empty() ? std::string("level") : slug, hash);
}

Ghost Ghost::Of(const BestRun& run, World fresh) {
    Replay inputs = run.inputs;
    // A negative won step counts as 0, which leaves no inputs, so the ghost is done at once.
    inputs.Inputs.resize(std::min(inputs.Inputs.size(), static_cast<size_t>(std::max<std::int64_t>(run.wonAtStep, 0))));
    return Ghost(std::move(fresh), std::move(inputs));
}

std::optional<Ghost> Ghost::For(const BestRun& run, const std::string& levelFingerprint, World fresh) {
    if (run.levelFingerprint != levelFingerprint) return std::nullopt;
    return Of(run, std::move(fresh));
}

void Ghost::Step() {
    if (Done()) return;
    // The world's step count indexes the next input; the Done check keeps it inside the inputs.
    world_.Step(inputs_.Inputs[static_cast<size_t>(world_.StepCount())]);
}

}  // namespace cloudhop
