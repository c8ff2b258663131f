#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <optional>
#include <string_view>

#include "world/base/error.hpp"
#include "world/base/level_json.hpp"

namespace cloudhop {

// What a winning run took: its time in world steps of 1/60 s from the
// level's start to the exit, the coins it held and how often it died, and
// whether it was played at a slower game speed.
struct WinningRun {
    std::int64_t steps = 0;
    int coins = 0;
    int deaths = 0;
    bool assisted = false;
};

// The best of a level's winning runs, figure by figure. An assisted record
// holds only runs at a slower speed; the first win at full speed replaces
// it, and from then on assisted runs change nothing.
struct LevelRecord {
    std::int64_t bestTime = 0;  // steps
    int mostCoins = 0;
    int fewestDeaths = 0;
    bool assisted = false;

    bool operator==(const LevelRecord&) const = default;
};

// Folds a win into a level's record; true when the run's time is the new
// best time (or the first).
bool FoldWin(std::optional<LevelRecord>& record, const WinningRun& run);

// Which levels the player has won, kept in progress.json in the user data
// folder:
//
//   {"version": 1, "won": ["level.json", "levels/meadow/level.json"],
//    "records": {"level.json": {"best_time": 2023, "most_coins": 31,
//                               "fewest_deaths": 0, "assisted": false}}}
//
// A level is named by its level file's path from the game's data folder
// (LevelInfo::key). "records" came later; files without it still load,
// and older games ignore it.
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
    // Marks the level won, folds the run into its record and writes the
    // file; true when the run set the best time.
    Result<bool> RecordWin(const std::string& key, const WinningRun& run);
    std::optional<LevelRecord> Record(std::string_view key) const;
    const std::map<std::string, LevelRecord>& Records() const { return records_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    Result<> write();

    std::set<std::string> won_;
    std::map<std::string, LevelRecord> records_;
};

// The file as read, with the whole document, so a rewrite keeps what this
// game does not know.
struct ProgressDocument {
    std::set<std::string> won;
    std::map<std::string, LevelRecord> records;
    leveljson::Value document;
};

Result<ProgressDocument> ParseProgressDocument(std::string_view json);
Result<std::set<std::string>> ParseProgress(std::string_view json);
std::string EncodeProgress(const std::set<std::string>& won, const std::map<std::string, LevelRecord>& records = {},
                           leveljson::Value document = {});
// The records of a progress file (none when it has no "records").
Result<std::map<std::string, LevelRecord>> ParseProgressRecords(std::string_view json);
// The better of two records of one level, figure by figure: what two running
// copies each won stays.
LevelRecord MergeRecords(const LevelRecord& a, const LevelRecord& b);

}  // namespace cloudhop
