#include "world/level/progress.hpp"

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

std::string EncodeProgress(const std::set<std::string>& won) {
    std::string out = "{\n  \"version\": 1,\n  \"won\": [";
    bool first = true;
    for (const auto& key : won) {
        out += first ? "\n    " : ",\n    ";
        out += leveljson::Quote(key);
        first = false;
    }
    out += won.empty() ? "]\n}" : "\n  ]\n}";
    return out;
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
    return progress;
}

Result<> Progress::MarkWon(const std::string& key) {
    if (!won_.insert(key).second && brokenAside_.empty()) return {};
    if (path_.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    if (!brokenAside_.empty()) {
        std::filesystem::rename(path_, brokenAside_, ec);
        if (ec) return Fail(Errorf("%s: keep the broken file: %s", path_, ec.message()));
        brokenAside_.clear();
    }
    if (auto written = WriteFileSafely(path_, EncodeProgress(won_)); !written) {
        return Fail(written.error());
    }
    return {};
}

}  // namespace cloudhop
