#pragma once

#include <string>
#include <string_view>

#include "world/base/error.hpp"

namespace cloudhop {

// The player's own levels: folders under levels/ in the user's data folder,
// ordered and titled by the levels/index.json there. Deleting never
// removes a file: the folder moves to trash/ in the user's data folder.
//
// Every change re-reads the index and writes it under the data folder's
// lock (the one progress and preferences take), so that two running
// copies each keep the other's change. The ...Locked methods are for a
// caller that holds that lock already: a second lock of the same folder
// would wait for itself.
class OwnLevels {
public:
    explicit OwnLevels(std::string userFolder) : user_(std::move(userFolder)) {}

    const std::string& UserFolder() const { return user_; }
    std::string LevelsFolder() const;
    std::string FolderPath(const std::string& folder) const;

    // Gives the level a new title in the index; its folder stays, and with
    // it what the progress file and the exports know it by.
    Result<> Rename(const std::string& folder, const std::string& title);
    // Copies the level's folder (all its files) to a new one after it and
    // lists it right after the original; returns the new folder's name.
    Result<std::string> Duplicate(const std::string& folder, const std::string& title);
    // Moves the folder to trash/ (as trash/<folder>, or <folder>-2 and on
    // when that is taken) and takes it out of the index; returns where it
    // went.
    Result<std::string> Delete(const std::string& folder);
    // Lists a folder in the index with its title (after the others, or
    // retitled where it is already listed).
    Result<> Add(const std::string& folder, const std::string& title);
    Result<> AddLocked(const std::string& folder, const std::string& title);

    // A free name in trash/ for a folder of this name.
    std::string FreeTrashPath(const std::string& folder) const;
    // Staging folders of copies that were killed halfway: an import's, which
    // may hold a level (the one it replaced), goes to trash/; a duplicate's
    // is only a copy and is removed. For a caller holding the lock.
    void ClearDeadStagingLocked() const;

    // A folder name free in levels/, made from the title (lower-case
    // letters, digits and dashes) and the suffix.
    std::string FreeFolder(std::string_view title, std::string_view suffix = {}) const;

private:
    Result<std::string> moveToTrashLocked(const std::string& folder);

    std::string user_;
};

// Whether a title can be given: printable UTF-8, not blank, at most
// MaxTitleBytes bytes. The error says why not.
inline constexpr size_t MaxTitleBytes = 60;
Result<> CheckTitle(std::string_view title);

}  // namespace cloudhop
