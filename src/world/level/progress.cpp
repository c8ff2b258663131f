#include "world/level/progress.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "world/base/files.hpp"
#include "world/base/level_json.hpp"

namespace cloudhop {

Result<std::set<std::string>> ParseProgress(std::string_view json) {
    using leveljson::Value;
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    if (root->kind != Value::Kind::Object) return Fail(Error("not a JSON object"));
    std::set<std::string> won;
    bool versioned = false;
    auto read = leveljson::ForEachField(*root, {"version", "won"}, [&](size_t field, const Value& v) -> Result<> {
        if (v.IsNull()) return {};
        if (field == 0) {
            auto version = leveljson::ReadInt64(v, "version");
            if (!version) return Fail(version.error());
            if (*version != Progress::Version) return Fail(Errorf("unsupported progress version %d", *version));
            versioned = true;
            return {};
        }
        if (v.kind != Value::Kind::Array) return Fail(Error("won: not a list"));
        won.clear();
        for (const Value& item : v.items) {
            auto key = leveljson::ReadString(item, "won");
            if (!key) return Fail(key.error());
            won.insert(std::move(*key));
        }
        return {};
    });
    if (!read) return Fail(read.error());
    if (!versioned) return Fail(Error("no \"version\": 1"));
    return won;
}

std::string EncodeProgress(const std::set<std::string>& won) { return EncodeProgress(won, {}); }

std::string EncodeProgress(const std::set<std::string>& won, const std::map<std::string, LevelRecord>& records) {
    std::string out = "{\n  \"version\": 1,\n  \"won\": [";
    bool first = true;
    for (const auto& key : won) {
        out += first ? "\n    " : ",\n    ";
        out += leveljson::Quote(key);
        first = false;
    }
    out += won.empty() ? "]" : "\n  ]";
    if (!records.empty()) {
        out += ",\n  \"records\": {";
        first = true;
        for (const auto& [key, r] : records) {
            out += first ? "\n    " : ",\n    ";
            out += Sprintf("%s: {\"best_time\": %d, \"most_coins\": %d, \"fewest_deaths\": %d, \"assisted\": %s}",
                           leveljson::Quote(key), r.bestTime, r.mostCoins, r.fewestDeaths,
                           std::string(r.assisted ? "true" : "false"));
            first = false;
        }
        out += "\n  }";
    }
    out += "\n}";
    return out;
}

namespace {

Result<LevelRecord> ParseRecord(const leveljson::Value& v, const std::string& key) {
    using leveljson::Value;
    if (v.kind != Value::Kind::Object) return Fail(leveljson::NotAnObject(v, "records"));
    LevelRecord record;
    auto read = leveljson::ForEachField(
        v, {"best_time", "most_coins", "fewest_deaths", "assisted"}, [&](size_t field, const Value& f) -> Result<> {
            if (f.IsNull()) return {};
            if (field == 3) {
                auto assisted = leveljson::ReadBool(f, "assisted");
                if (!assisted) return Fail(assisted.error());
                record.assisted = *assisted;
                return {};
            }
            static constexpr std::string_view Names[] = {"best_time", "most_coins", "fewest_deaths"};
            auto n = leveljson::ReadInt64(f, Names[field]);
            if (!n) return Fail(n.error());
            if (*n < 0 || *n > std::int64_t{1} << 31) {
                return Fail(Errorf("records: %s: %s %d is out of range", key, std::string(Names[field]), *n));
            }
            if (field == 0) record.bestTime = *n;
            if (field == 1) record.mostCoins = static_cast<int>(*n);
            if (field == 2) record.fewestDeaths = static_cast<int>(*n);
            return {};
        });
    if (!read) return Fail(read.error());
    if (record.bestTime <= 0) return Fail(Errorf("records: %s: no \"best_time\"", key));
    return record;
}

}  // namespace

Result<std::map<std::string, LevelRecord>> ParseProgressRecords(std::string_view json) {
    using leveljson::Value;
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    if (root->kind != Value::Kind::Object) return Fail(Error("not a JSON object"));
    std::map<std::string, LevelRecord> records;
    auto read = leveljson::ForEachField(*root, {"records"}, [&](size_t, const Value& v) -> Result<> {
        records.clear();
        if (v.IsNull()) return {};
        if (v.kind != Value::Kind::Object) return Fail(leveljson::NotAnObject(v, "records"));
        for (const leveljson::Member& m : v.members) {
            auto record = ParseRecord(m.value, m.key);
            if (!record) return Fail(record.error());
            records[m.key] = *record;
        }
        return {};
    });
    if (!read) return Fail(read.error());
    return records;
}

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
    if (run.steps >= record->bestTime) return false;
    record->bestTime = run.steps;
    return true;
}

Progress Progress::Load(const std::string& path, const std::function<void(const std::string&)>& warn) {
    Progress progress(path);
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        if (!bytes.error().Is(ErrorKind::NotFound)) {
            warn(Sprintf("%s: %s; no level counts as won", path, bytes.error().Message()));
        }
        return progress;
    }
    auto won = ParseProgress(*bytes);
    auto records = won ? ParseProgressRecords(*bytes) : Result<std::map<std::string, LevelRecord>>{};
    if (won && !records) won = Fail(records.error());
    if (!won) {
        // A name no earlier broken copy holds, so none is written over.
        std::string aside = path + ".broken";
        std::error_code ec;
        for (int n = 2; std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found;
             ++n) {
            aside = Sprintf("%s.broken-%d", path, n);
        }
        warn(Sprintf("%s: %s; no level counts as won, and the file is kept as %s at the next win", path,
                     won.error().Message(), aside));
        progress.brokenAside_ = std::move(aside);
        return progress;
    }
    progress.won_ = std::move(*won);
    progress.records_ = std::move(*records);
    return progress;
}

std::optional<LevelRecord> Progress::Record(std::string_view key) const {
    const auto it = records_.find(std::string(key));
    if (it == records_.end()) return std::nullopt;
    return it->second;
}

Result<bool> Progress::RecordWin(const std::string& key, const WinningRun& run) {
    won_.insert(key);
    std::optional<LevelRecord> record = Record(key);
    const bool best = FoldWin(record, run);
    records_[key] = *record;
    if (auto written = write(); !written) return Fail(written.error());
    return best;
}

Result<> Progress::MarkWon(const std::string& key) {
    if (!won_.insert(key).second && brokenAside_.empty()) return {};
    return write();
}

Result<> Progress::write() {
    if (path_.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    if (!brokenAside_.empty()) {
        std::filesystem::rename(path_, brokenAside_, ec);
        if (ec) return Fail(Errorf("%s: keep the broken file: %s", path_, ec.message()));
        brokenAside_.clear();
    }
    if (auto written = WriteFileSafely(path_, EncodeProgress(won_, records_)); !written) {
        return Fail(written.error());
    }
    return {};
}

}  // namespace cloudhop
