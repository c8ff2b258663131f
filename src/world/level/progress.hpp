#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "world/base/error.hpp"
#include "world/base/level_json.hpp"

namespace cloudhop {

// Which levels the player has won, kept in progress.json in the user data
// folder:
//
//   {"version": 1, "won": ["level.json", "levels/meadow/level.json"]}
//
// A level is named by its level file's path from the game's data folder
// (LevelInfo::key).
class Progress {
public:
    static constexpr int Version = 1;

    Progress() = default;
    explicit Progress(std::string path) : path_(std::move(path)) {}

    // Reads the file. A missing file is no progress; a broken one is
    // reported once through `warn`, counts as no progress and is kept: the
    // next save moves it aside to progress.json.broken (or .broken-2 and on,
    // when that is taken) instead of overwriting it.
    //
    // Every save re-reads the file under a lock on its folder and merges:
    // wins of another running copy stay won, keys this game does not know
    // stay as and where they are.
    static Progress Load(const std::string& path, const std::function<void(const std::string&)>& warn);

    bool Won(std::string_view key) const { return won_.contains(std::string(key)); }
    const std::set<std::string>& WonLevels() const { return won_; }
    // Marks the level won and writes the file at once, in one step.
    Result<> MarkWon(const std::string& key);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::set<std::string> won_;
};

// The file as read, with the whole document, so a rewrite keeps what this
// game does not know.
struct ProgressDocument {
    std::set<std::string> won;
    leveljson::Value document;
};

Result<ProgressDocument> ParseProgressDocument(std::string_view json);
Result<std::set<std::string>> ParseProgress(std::string_view json);
std::string EncodeProgress(const std::set<std::string>& won, leveljson::Value document = {});

}  // namespace cloudhop
