/*
 * Reads, merges and writes progress.json, which holds the won levels and a best record per level.
 * Parsing keeps the whole JSON document, so a rewrite replaces "won" and "records" and leaves
 * other keys alone. Progress holds the won set and records in memory, and RecordWin and MarkWon
 * change them and then call write. write re-reads the file under a lock on its folder, merges both
 * sides (a union of wins, MergeRecords per level) and writes only when the file lacks something.
 * FoldWin decides how one run changes one record.
 */
#include "world/level/progress.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "world/base/files.hpp"
#include "world/base/level_json.hpp"

namespace cloudhop {

namespace {

// The name the next move aside will most likely take, for the message.
std::string LikelyAsideName(const std::string& path) {
    // Probes path.broken, then path.broken-2, -3 and so on, stopping at the first name with
    // nothing there, links included. The actual move is done later by MoveAside.
    std::string aside = path + ".broken";
    std::error_code ec;
    for (int n = 2; std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found; ++n) {
        aside = Sprintf("%s.broken-%d", path, n);
    }
    return aside;
}

// An absent or null field keeps its default. Because a bestTime of 0 is refused below, best_time
// is the one field that must be present.
Result<LevelRecord> ParseRecord(const leveljson::Value& v, const std::string& key) {
    using leveljson::Value;
    if (v.kind != Value::Kind::Object) return Fail(leveljson::NotAnObject(v, "records"));
    LevelRecord record;
    auto read = leveljson::ForEachField(
        v, {"best_time", "most_coins", "fewest_deaths", "assisted"}, [&](size_t field, const Value& f) -> Result<> {
            if (f.IsNull()) return {};
            // Field numbers follow the name list passed to ForEachField: 0 is best_time, 1
            // most_coins, 2 fewest_deaths and 3 assisted.
            if (field == 3) {
                auto assisted = leveljson::ReadBool(f, "assisted");
                if (!assisted) return Fail(assisted.error());
                record.assisted = *assisted;
                return {};
            }
            static constexpr std::string_view Names[] = {"best_time", "most_coins", "fewest_deaths"};
            auto n = leveljson::ReadInt64(f, Names[field]);
            if (!n) return Fail(n.error());
            // Negative values and values above 2^31 are refused with the record's key in the
            // message; a most_coins of -1 is one example.
            if (*n < 0 || *n > std::int64_t{1} << 31) {
                return Fail(Errorf("records: %s: %s %d is out of range", key, std::string(Names[field]), *n));
            }
            if (field == 0) record.bestTime = *n;
            if (field == 1) record.mostCoins = static_cast<int>(*n);
            if (field == 2) record.fewestDeaths = static_cast<int>(*n);
            return {};
        });
    if (!read) return Fail(read.error());
    // This catches both a missing best_time and an explicit 0.
    if (record.bestTime <= 0) return Fail(Errorf("records: %s: no \"best_time\"", key));
    return record;
}

}  // namespace

// A null field is skipped. "version" must be present and equal Progress::Version, "won" must be an
// array of strings, and "records" an object of records. One bad field fails the whole parse.
Result<ProgressDocument> ParseProgressDocument(std::string_view json) {
    using leveljson::Value;
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    if (root->kind != Value::Kind::Object) return Fail(leveljson::NotAnObject(*root, "the progress"));
    ProgressDocument read;
    bool versioned = false;
    auto fields = leveljson::ForEachField(*root, {"version", "won", "records"}, [&](size_t field, const Value& v) -> Result<> {
        if (v.IsNull()) return {};
        if (field == 2) {
            if (v.kind != Value::Kind::Object) return Fail(leveljson::NotAnObject(v, "records"));
            read.records.clear();
            for (const leveljson::Member& m : v.members) {
                auto record = ParseRecord(m.value, m.key);
                if (!record) return Fail(record.error());
                read.records[m.key] = *record;
            }
            return {};
        }
        if (field == 0) {
            auto version = leveljson::ReadInt64(v, "version");
            if (!version) return Fail(version.error());
            if (*version != Progress::Version) {
                return Fail(Errorf("%d:%d: unsupported progress version %d", v.line, v.column, *version));
            }
            versioned = true;
            return {};
        }
        if (v.kind != Value::Kind::Array) {
            return Fail(Errorf("%d:%d: \"won\" must be a list of level names", v.line, v.column));
        }
        read.won.clear();
        for (const Value& item : v.items) {
            auto key = leveljson::ReadString(item, "won");
            if (!key) return Fail(key.error());
            read.won.insert(std::move(*key));
        }
        return {};
    });
    if (!fields) return Fail(fields.error());
    if (!versioned) return Fail(Error("no \"version\": 1"));
    // The parsed tree is kept for EncodeProgress to write back.
    read.document = std::move(*root);
    return read;
}

Result<std::set<std::string>> ParseProgress(std::string_view json) {
    auto read = ParseProgressDocument(json);
    if (!read) return Fail(read.error());
    return std::move(read->won);
}

Result<std::map<std::string, LevelRecord>> ParseProgressRecords(std::string_view json) {
    auto read = ParseProgressDocument(json);
    if (!read) return Fail(read.error());
    return std::move(read->records);
}

// A non-object document (null included) is replaced by a fresh one carrying "version"; otherwise
// the document as read is edited. "won" is always replaced with the sorted set. "records" is set
// only when the map is non-empty, so an existing "records" key stays as read when the map is
// empty.
std::string EncodeProgress(const std::set<std::string>& won, const std::map<std::string, LevelRecord>& records,
                           leveljson::Value document) {
    using namespace leveljson;
    if (document.kind != Value::Kind::Object) {
        document = ObjectValue();
        SetMember(document, "version", IntegerValue(Progress::Version));
    }
    std::vector<Value> names;
    for (const auto& key : won) names.push_back(StringValue(key));
    SetMember(document, "won", ArrayValue(std::move(names)));
    if (!records.empty()) {
        Value all = ObjectValue();
        for (const auto& [key, r] : records) {
            Value one = ObjectValue();
            SetMember(one, "best_time", IntegerValue(r.bestTime));
            SetMember(one, "most_coins", IntegerValue(r.mostCoins));
            SetMember(one, "fewest_deaths", IntegerValue(r.fewestDeaths));
            SetMember(one, "assisted", BoolValue(r.assisted));
            SetMember(all, key, std::move(one));
        }
        SetMember(document, "records", std::move(all));
    }
    return Encode(document);
}

// There are three cases. A missing record, or an assisted one met by a full-speed run, is replaced
// (true). An assisted run against a full-speed record changes nothing (false). Otherwise coins and
// deaths improve even when the time does not. For example, record {1200, 10, 2} and run {1300, 12,
// 0} give {1200, 12, 0} and false.
bool FoldWin(std::optional<LevelRecord>& record, const WinningRun& run) {
    const LevelRecord fresh{run.steps, run.coins, run.deaths, run.assisted};
    // A full-speed run beats any assisted record; an assisted one never
    // touches a full-speed record.
    if (!record || (record->assisted && !run.assisted)) {
        record = fresh;
        return true;
    }
    if (run.assisted && !record->assisted) return false;
    record->mostCoins = std::max(record->mostCoins, run.coins);
    record->fewestDeaths = std::min(record->fewestDeaths, run.deaths);
    // Only a strictly faster run sets a new time; an equal time returns false.
    if (run.steps >= record->bestTime) return false;
    record->bestTime = run.steps;
    return true;
}

// A full-speed record beats an assisted one outright; otherwise each figure is taken best-of. For
// example, {900, 5, 3} and {1000, 8, 1} give {900, 8, 1}. write tests whether merging changes the
// file's record to tell if the file already holds at least as good.
LevelRecord MergeRecords(const LevelRecord& a, const LevelRecord& b) {
    if (a.assisted != b.assisted) return a.assisted ? b : a;
    return {std::min(a.bestTime, b.bestTime), std::max(a.mostCoins, b.mostCoins),
            std::min(a.fewestDeaths, b.fewestDeaths), a.assisted};
}

// A missing file gives empty progress silently. A failed read or parse warns once and also gives
// empty progress, leaving the file for write to move aside.
Progress Progress::Load(const std::string& path, const std::function<void(const std::string&)>& warn) {
    Progress progress(path);
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        if (!bytes.error().Is(ErrorKind::NotFound)) {
            warn(Sprintf("%s; no level counts as won", FileMessage(path, bytes.error())));
        }
        return progress;
    }
    auto read = ParseProgressDocument(*bytes);
    if (!read) {
        warn(Sprintf("%s; no level counts as won, and the file is kept as %s at the next win",
                     FileMessage(path, read.error()), LikelyAsideName(path)));
        return progress;
    }
    progress.won_ = std::move(read->won);
    progress.records_ = std::move(read->records);
    return progress;
}

// Returns a copy, or nullopt when the level has no record.
std::optional<LevelRecord> Progress::Record(std::string_view key) const {
    const auto it = records_.find(std::string(key));
    if (it == records_.end()) return std::nullopt;
    return it->second;
}

// The win is kept in memory before the write, so it stays won for this run even when the write
// fails.
Result<bool> Progress::RecordWin(const std::string& key, const WinningRun& run) {
    won_.insert(key);
    std::optional<LevelRecord> record = Record(key);
    const bool best = FoldWin(record, run);
    // FoldWin always leaves the record set, so dereferencing it here is sound.
    records_[key] = *record;
    if (auto written = write(); !written) return Fail(written.error());
    return best;
}

Result<> Progress::MarkWon(const std::string& key) {
    won_.insert(key);
    return write();
}

Result<> Progress::write() {
    // A Progress without a path keeps everything in memory only.
    if (path_.empty()) return {};
    std::error_code ec;
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    // The folder is made before locking. Its error is ignored, because a real failure shows in the
    // read or write below.
    std::filesystem::create_directories(folder, ec);
    // Another running copy may have won levels since we read the file.
    const FolderLock lock(folder);
    // now stays empty when the file is missing or was moved aside, so it merges as no progress.
    ProgressDocument now;
    if (auto bytes = ReadWholeFile(path_); bytes) {
        auto read = ParseProgressDocument(*bytes);
        if (read) {
            now = std::move(*read);
        } else if (auto aside = MoveAside(path_); !aside) {
            return Fail(Errorf("%s: keep the broken file: %w", path_, aside.error()));
        }
    } else if (!bytes.error().Is(ErrorKind::NotFound)) {
        // Any read failure other than NotFound stops the write instead of replacing a file that
        // could not be read.
        return Fail(Error(FileMessage(path_, bytes.error()) + "; the win is not kept"));
    }
    // True when the file holds a record at least as good for every level this copy has a record
    // for.
    const auto kept = [&] {
        return std::ranges::all_of(records_, [&](const auto& entry) {
            const auto there = now.records.find(entry.first);
            return there != now.records.end() && MergeRecords(there->second, entry.second) == there->second;
        });
    };
    // A null document means the file was missing or broken, so it is always written. std::includes
    // works because both sets are sorted. When the file already covers this copy, its state is
    // adopted and no write happens.
    if (!now.document.IsNull() && std::includes(now.won.begin(), now.won.end(), won_.begin(), won_.end()) && kept()) {
        won_ = std::move(now.won);
        records_ = std::move(now.records);
        return {};
    }
    // The merged wins and records replace the in-memory state and are encoded over the document as
    // read.
    now.won.insert(won_.begin(), won_.end());
    won_ = now.won;
    for (const auto& [key, record] : records_) {
        const auto there = now.records.find(key);
        now.records[key] = there == now.records.end() ? record : MergeRecords(there->second, record);
    }
    records_ = now.records;
    if (auto written = WriteFileSafely(path_, EncodeProgress(won_, records_, std::move(now.document))); !written) {
        return Fail(written.error());
    }
    return {};
}

}  // namespace cloudhop
