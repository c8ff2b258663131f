/*
 * Keeps the player's list of own levels: an index file under levels/ that orders and titles level
 * folders, plus the folders themselves. Each change reads the index fresh, edits it and writes it
 * back while holding a FolderLock on the user folder. The ...Locked helpers expect the caller to
 * hold that lock already. Duplicate copies into a staging folder and then renames it into place,
 * and Delete renames the folder into trash/ before dropping its entry. ClearDeadStagingLocked
 * sweeps staging folders left behind by killed copies and imports.
 */
#include "world/level/own_levels.hpp"

#include <algorithm>
#include <filesystem>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"
#include "world/base/utf8.hpp"
#include "world/level/level_index.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;

// Every index read and write goes through this one path, <user>/levels/index.json.
std::string IndexPath(const std::string& user) { return JoinPath({user, "levels", "index.json"}); }

// A missing index reads as an empty LevelIndex, so the first Add can create the file. Any other
// read error is wrapped with the path and keeps the original error as its cause.
Result<LevelIndex> ReadOwnIndex(const std::string& user) {
    const std::string path = IndexPath(user);
    auto bytes = ReadWholeFile(path, MostIndexBytes);
    if (!bytes) {
        // Only NotFound reads as empty. A permission or size error fails, so it never looks like
        // an empty list that the next write would save over the real index.
        if (bytes.error().Is(ErrorKind::NotFound)) return LevelIndex{};
        return Fail(Error(FileMessage(path, bytes.error()), std::make_shared<const Error>(bytes.error())));
    }
    auto index = ParseLevelIndex(*bytes);
    // A broken index is the user's to mend, never written over.
    if (!index) return Fail(Errorf("%s: %w", path, index.error()));
    return index;
}

// Creates levels/ first, since a fresh user folder may lack it.
Result<> WriteOwnIndex(const std::string& user, const LevelIndex& index) {
    const std::string path = IndexPath(user);
    std::error_code ec;
    fs::create_directories(DirName(path), ec);
    if (ec) return Fail(Errorf("%s: %s", DirName(path), ec.message()));
    return WriteFileSafely(path, EncodeLevelIndex(index));
}

// symlink_status does not follow links, so a dangling link counts as taken. A failed lookup gives
// a status that counts as free.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The name check runs before any path is built from the name. After that the folder must be a
// directory under levels/, and a failed lookup reads as missing.
Result<> CheckFolder(const OwnLevels& own, const std::string& folder) {
    if (!IsPlainFolderName(folder)) return Fail(Errorf("%q is not a level folder", folder));
    std::error_code ec;
    if (!fs::is_directory(own.FolderPath(folder), ec)) return Fail(Errorf("%s: no such level", own.FolderPath(folder)));
    return {};
}

}  // namespace

// Checks run in order: blank, then byte length, then each code point. For example, "  " fails as
// empty, a 61-byte title fails on length, and "a\tb" fails because tab is 0x09.
Result<> CheckTitle(std::string_view title) {
    if (title.find_first_not_of(' ') == std::string_view::npos) return Fail(Error("the title is empty"));
    if (title.size() > MaxTitleBytes) return Fail(Errorf("the title is longer than %d bytes", MaxTitleBytes));
    for (size_t i = 0; i < title.size();) {
        std::uint32_t rune = 0;
        const size_t length = DecodeUtf8(title, i, rune);
        // A length of 0 from DecodeUtf8 marks malformed UTF-8. Code points below 0x20 and DEL are
        // refused, so no newline or tab gets into a title.
        if (length == 0 || rune < 0x20 || rune == 0x7f) return Fail(Error("the title is not printable text"));
        i += length;
    }
    return {};
}

std::string OwnLevels::LevelsFolder() const { return JoinPath({user_, "levels"}); }

std::string OwnLevels::FolderPath(const std::string& folder) const { return JoinPath({user_, "levels", folder}); }

// Upper-case ASCII is lowered, lower-case letters and digits are kept, and each run of any other
// bytes (each byte of a multi-byte character included) becomes one dash, never a leading one. For
// example, "Sky  Hop!" gives "sky-hop-", which is trimmed to "sky-hop".
std::string OwnLevels::FreeFolder(std::string_view title, std::string_view suffix) const {
    std::string stem;
    for (char c : title) {
        // The cap applies to the stem only; the suffix and any "-n" are added after it.
        if (stem.size() >= 32) break;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z') {
            stem += static_cast<char>(c - 'A' + 'a');
        } else if (letter) {
            stem += c;
        } else if (!stem.empty() && stem.back() != '-') {
            stem += '-';
        }
    }
    while (!stem.empty() && stem.back() == '-') stem.pop_back();
    // A title with no ASCII letter or digit still gets a usable name.
    if (stem.empty()) stem = "level";
    if (!suffix.empty()) stem += "-" + std::string(suffix);
    std::string folder = stem;
    // Tries stem, then stem-2, stem-3 and so on. For example, with "sky-hop" and "sky-hop-2"
    // taken, the result is "sky-hop-3".
    for (int n = 2; Exists(FolderPath(folder)); ++n) folder = Sprintf("%s-%d", stem, n);
    return folder;
}

Result<> OwnLevels::Add(const std::string& folder, const std::string& title) {
    const FolderLock lock(user_);
    return AddLocked(folder, title);
}

// An entry that is already listed keeps its place and only its title changes, while a new entry
// goes last. Reading the index fresh keeps changes made by another running copy.
Result<> OwnLevels::AddLocked(const std::string& folder, const std::string& title) {
    auto index = ReadOwnIndex(user_);
    if (!index) return Fail(index.error());
    auto entry = std::find_if(index->levels.begin(), index->levels.end(),
                              [&](const LevelIndex::Entry& e) { return e.folder == folder; });
    if (entry != index->levels.end()) {
        entry->title = title;
    } else {
        index->levels.push_back({folder, title});
    }
    return WriteOwnIndex(user_, *index);
}

Result<> OwnLevels::Rename(const std::string& folder, const std::string& title) {
    // Rename checks that the folder exists and the title is valid before taking the lock; Add
    // itself checks neither.
    if (auto ok = CheckFolder(*this, folder); !ok) return ok;
    if (auto ok = CheckTitle(title); !ok) return ok;
    return Add(folder, title);
}

Result<std::string> OwnLevels::Duplicate(const std::string& folder, const std::string& title) {
    if (auto ok = CheckFolder(*this, folder); !ok) return Fail(ok.error());
    if (auto ok = CheckTitle(title); !ok) return Fail(ok.error());
    // The lock covers the sweep, index read, name choice, copy, rename and index write. This means
    // another copy holding the same lock cannot pick the same name in between.
    const FolderLock lock(user_);
    ClearDeadStagingLocked();
    // The index is read before copying, so a broken index fails the duplicate before any file is
    // copied.
    auto index = ReadOwnIndex(user_);
    if (!index) return Fail(index.error());
    const std::string copy = FreeFolder(title);
    // Copied beside the levels under a name the list passes over, then
    // renamed into place: a failed copy never shows as a level.
    auto staging = MakeStagingFolder(user_, "copy");
    if (!staging) return Fail(Errorf("duplicate %s: %w", FolderPath(folder), staging.error()));
    std::error_code ec;
    fs::copy(FolderPath(folder), *staging, fs::copy_options::recursive, ec);
    // A copy is a level of its own: its first export gives it an id.
    if (!ec) fs::remove(JoinPath({*staging, "meta.json"}), ec);
    // A copy or remove error becomes the failure. Otherwise RenameNoReplace moves the copy to the
    // chosen name, and fails rather than replacing anything there.
    Result<> moved = ec ? Result<>(Fail(Error(ec.message()))) : RenameNoReplace(*staging, FolderPath(copy));
    if (!moved) {
        std::error_code ignored;
        // Removing the staging folder on any failure leaves only the untouched original.
        fs::remove_all(*staging, ignored);
        return Fail(Errorf("duplicate %s: %w", FolderPath(folder), moved.error()));
    }
    auto at = std::find_if(index->levels.begin(), index->levels.end(),
                           [&](const LevelIndex::Entry& e) { return e.folder == folder; });
    // The copy is listed right after the original, or last if the original is not listed. For
    // example, duplicating b in [a, b, c] gives [a, b, copy, c].
    index->levels.insert(at == index->levels.end() ? at : at + 1, LevelIndex::Entry{copy, title});
    if (auto written = WriteOwnIndex(user_, *index); !written) return Fail(written.error());
    return copy;
}

// Uses the same numbering as FreeFolder: trash/<folder>, then <folder>-2, -3 and so on.
std::string OwnLevels::FreeTrashPath(const std::string& folder) const {
    const std::string trash = JoinPath({user_, "trash"});
    std::string target = JoinPath({trash, folder});
    for (int n = 2; Exists(target); ++n) target = JoinPath({trash, Sprintf("%s-%d", folder, n)});
    return target;
}

// The whole folder is renamed into trash/, so nothing is deleted, and a rename error fails the
// call.
Result<std::string> OwnLevels::moveToTrashLocked(const std::string& folder) {
    if (auto ok = CheckFolder(*this, folder); !ok) return Fail(ok.error());
    const std::string trash = JoinPath({user_, "trash"});
    std::error_code ec;
    fs::create_directories(trash, ec);
    if (ec) return Fail(Errorf("%s: %s", trash, ec.message()));
    const std::string target = FreeTrashPath(folder);
    fs::rename(FolderPath(folder), target, ec);
    if (ec) return Fail(Errorf("delete %s: %s", FolderPath(folder), ec.message()));
    return target;
}

// The folder moves first, so if the move fails the index is untouched. If the index cannot be
// read, the returned path still tells where the folder went.
Result<std::string> OwnLevels::Delete(const std::string& folder) {
    const FolderLock lock(user_);
    auto target = moveToTrashLocked(folder);
    if (!target) return Fail(target.error());
    // A broken index is left as it is; the folder is gone from the list
    // all the same.
    if (auto index = ReadOwnIndex(user_); index) {
        // Every entry with this folder name goes, duplicates included.
        std::erase_if(index->levels, [&](const LevelIndex::Entry& e) { return e.folder == folder; });
        if (auto written = WriteOwnIndex(user_, *index); !written) return Fail(written.error());
    }
    return target;
}

// Errors are ignored, so whatever cannot be removed or moved stays for a later sweep.
void OwnLevels::ClearDeadStagingLocked() const {
    std::error_code ec;
    // A duplicate's staging folder only copies a level that is still in levels/, so removing it
    // loses nothing.
    for (const std::string& staging : DeadStagingFolders(user_, "copy")) fs::remove_all(staging, ec);
    for (const std::string& staging : DeadStagingFolders(user_, "import")) {
        // Killed before its level.json was written it holds nothing of a
        // level; after the swap of a replace it holds the old level.
        if (!fs::exists(JoinPath({staging, "level.json"}), ec)) {
            fs::remove_all(staging, ec);
            continue;
        }
        fs::create_directories(JoinPath({user_, "trash"}), ec);
        // The trash name is the staging folder's name without its first character, made free by
        // FreeTrashPath.
        const std::string name = fs::path(staging).filename().string().substr(1);
        // Kept where it is when it cannot move: a level is never removed.
        (void)RenameNoReplace(staging, FreeTrashPath(name));
    }
}

}  // namespace cloudhop
