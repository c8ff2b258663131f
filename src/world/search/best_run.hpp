#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "world/base/error.hpp"
#include "world/play/world.hpp"
#include "world/search/replay.hpp"

namespace cloudhop {

// A level's best winning run, kept in the user data folder (runs/) so that
// its ghost can race the player. The file is a replay file that stops at
// the step that reached the exit, with two comment lines after the first:
//
//   cloudhop-replay 1
//   # level 3f2a0c9d1e7b4a65     fingerprint of the level's three files
//   # won 2023                   the step that reached the exit
//   steps 2023
//   ...
//
// so `game --replay` plays it as it plays any other.
struct BestRun {
    Replay inputs;
    std::string levelFingerprint;
    std::int64_t wonAtStep = 0;

    bool operator==(const BestRun&) const = default;
};

std::string EncodeBestRun(const BestRun& run);
// A file without its level line is refused: its ghost could not tell
// whether the level changed.
Result<BestRun> ParseBestRun(std::string_view text, const std::string& name);
Result<BestRun> LoadBestRun(const std::string& path);
// In one step (a temporary file synced and renamed), making the folder.
Result<> SaveBestRun(const std::string& path, const BestRun& run);

// The file a level's best run is kept in, inside runs/: readable from the
// level's key, and told apart from every other key by a hash of it.
std::string BestRunFileName(std::string_view levelKey);

// A see-through second player running a kept run by the world's own rules:
// a second world from the same level, stepped once for every step of the
// level in play with the run's inputs. It is gone once the run reaches the
// exit.
class Ghost {
public:
    Ghost(World world, Replay inputs) : world_(std::move(world)), inputs_(std::move(inputs)) {}

    // The run from a fresh world of its level, up to the exit.
    static Ghost Of(const BestRun& run, World fresh);
    // Only for a run made on the level as it is now (same fingerprint).
    static std::optional<Ghost> For(const BestRun& run, const std::string& levelFingerprint, World fresh);

    void Step();
    bool Done() const { return static_cast<size_t>(world_.StepCount()) >= inputs_.Inputs.size(); }
    const Player& player() const { return world_.player(); }
    const World& world() const { return world_; }

private:
    World world_;
    Replay inputs_;
};

}  // namespace cloudhop
