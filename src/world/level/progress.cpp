#include "world/level/progress.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "world/base/files.hpp"
#include "world/base/level_json.hpp"

namespace cloudhop {

Result<ProgressDocument> ParseProgressDocument(std::string_view json) {
    using leveljson::Value;
    auto root = leveljson::Parse(json);
    if (!root) return Fail(root.error());
    if (root->kind != Value::Kind::Object) return Fail(leveljson::NotAnObject(*root, "the progress"));
    ProgressDocument read;
    bool versioned = false;
    auto fields = leveljson::ForEachField(*root, {"version", "won"}, [&](size_t field, const Value& v) -> Result<> {
        if (v.IsNull()) return {};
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
    read.document = std::move(*root);
    return read;
}

Result<std::set<std::string>> ParseProgress(std::string_view json) {
    auto read = ParseProgressDocument(json);
    if (!read) return Fail(read.error());
    return std::move(read->won);
}

std::string EncodeProgress(const std::set<std::string>& won, leveljson::Value document) {
    if (document.kind != leveljson::Value::Kind::Object) {
        document = leveljson::ObjectValue();
        leveljson::SetMember(document, "version", leveljson::IntegerValue(Progress::Version));
    }
    std::vector<leveljson::Value> names;
    for (const auto& key : won) names.push_back(leveljson::StringValue(key));
    leveljson::SetMember(document, "won", leveljson::ArrayValue(std::move(names)));
    return leveljson::Encode(document);
}

namespace {

// The name the next move aside will most likely take, for the message.
std::string LikelyAsideName(const std::string& path) {
    std::string aside = path + ".broken";
    std::error_code ec;
    for (int n = 2; std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found; ++n) {
        aside = Sprintf("%s.broken-%d", path, n);
    }
    return aside;
}

}  // namespace

Progress Progress::Load(const std::string& path, const std::function<void(const std::string&)>& warn) {
    Progress progress(path);
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        if (!bytes.error().Is(ErrorKind::NotFound)) {
            warn(Sprintf("%s; no level counts as won", FileMessage(path, bytes.error())));
        }
        return progress;
    }
    auto won = ParseProgress(*bytes);
    if (!won) {
        warn(Sprintf("%s; no level counts as won, and the file is kept as %s at the next win", FileMessage(path, won.error()),
                     LikelyAsideName(path)));
        return progress;
    }
    progress.won_ = std::move(*won);
    return progress;
}

Result<> Progress::MarkWon(const std::string& key) {
    won_.insert(key);
    if (path_.empty()) return {};
    std::error_code ec;
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    std::filesystem::create_directories(folder, ec);
    // Another running copy may have won levels since we read the file.
    const FolderLock lock(folder);
    ProgressDocument now;
    if (auto bytes = ReadWholeFile(path_); bytes) {
        auto read = ParseProgressDocument(*bytes);
        if (read) {
            now = std::move(*read);
        } else if (auto aside = MoveAside(path_); !aside) {
            return Fail(Errorf("%s: keep the broken file: %w", path_, aside.error()));
        }
    } else if (!bytes.error().Is(ErrorKind::NotFound)) {
        return Fail(Error(FileMessage(path_, bytes.error()) + "; the win is not kept"));
    }
    if (!now.document.IsNull() && std::includes(now.won.begin(), now.won.end(), won_.begin(), won_.end())) {
        won_ = std::move(now.won);
        return {};
    }
    now.won.insert(won_.begin(), won_.end());
    won_ = now.won;
    if (auto written = WriteFileSafely(path_, EncodeProgress(won_, std::move(now.document))); !written) {
        return Fail(written.error());
    }
    return {};
}

}  // namespace cloudhop
