#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world/base/error.hpp"

namespace cloudhop {

// Reads a whole file into memory. A missing file gives an error of kind
// NotFound, so callers can treat "no file yet" apart from real failures.
// Only a regular file is read: a named pipe, a device or a folder where a
// file belongs is an error naming it, at once (a pipe would hang the game,
// /dev/zero would fill its memory).
Result<std::string> ReadWholeFile(const std::string& path);
// The same for a file that may not be larger than `mostBytes`: a bigger
// one is refused by its size, before it is read, with both sizes named.
Result<std::string> ReadWholeFile(const std::string& path, std::uint64_t mostBytes);

// A file read a stretch at a time, for files too big to hold whole (a
// level's million tiles), with ReadWholeFile's checks and messages.
class FileReader {
public:
    static Result<FileReader> Open(const std::string& path);
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    // At most room bytes into `into`; how many, 0 at the end.
    Result<size_t> Read(char* into, size_t room);
    // Back to the first byte, for a second reading.
    Result<> Rewind();
    // The file's size when asked: a hint, since it may change meanwhile.
    size_t SizeHint() const;

private:
    FileReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

// A message about a file that starts with its path, once: "open PATH: why"
// and "read PATH: why" become "PATH: why", a message already starting with
// the path stays, a parser's "3:7: why" becomes "PATH:3:7: why", anything
// else gets "PATH: " in front.
std::string FileMessage(const std::string& path, const Error& error);

// Writes a file that the user saves, so that a failure never leaves it half
// written: the bytes go to a temporary file in the same folder, which is
// synced and renamed over the old one (through a symbolic link, onto the
// file it points to). The old file keeps its permission bits; a new one gets
// 0644 (less the umask). An existing file that the user may not write is
// refused, never replaced. When the folder takes no new file but the file
// itself is writable, it is rewritten in place and synced. Errors name the
// file that failed, never the temporary one.
//
// A symbolic link is written through only when it points at a regular file
// of the user's own; any other link (dangling, to a device, to someone
// else's file) is replaced by the new file and its target left alone.
//
// Temporary files that an earlier save left behind when it was killed
// (this writer's own names, "<file>.tmp-<pid>-<n>-<n>", older than this
// process and of no running process) are removed from the folder first.
Result<> WriteFileSafely(const std::string& path, std::string_view data);

// Whether WriteFileSafely could write the file now: an existing one must be
// a regular file we may write, a new one needs a folder we may add to.
// Errors start with the path and say why.
Result<> CheckWritable(const std::string& path);

// Moves a file that could not be read out of the way, to the first free
// name of "<path>.<suffix>", "<path>.<suffix>-2", ... The name is taken by
// the move itself (no replacing), so two running copies that move their
// broken files at once never lose one. Returns the name it now has.
Result<std::string> MoveAside(const std::string& path, std::string_view suffix = "broken");

// A fresh hidden folder in `parent` for files that are renamed into place
// once all are written: "<parent>/.<kind>-<pid>-XXXXXX".
Result<std::string> MakeStagingFolder(const std::string& parent, std::string_view kind);
// Such folders of `kind` whose process has ended (killed halfway): theirs
// to tidy, since nothing else will.
std::vector<std::string> DeadStagingFolders(const std::string& parent, std::string_view kind);

// Swaps two folders in one step, so that each name always holds one whole
// of them. Errors of kind NotFound where the file system cannot swap.
Result<> ExchangeFolders(const std::string& a, const std::string& b);
// Renames without replacing whatever already has the name.
Result<> RenameNoReplace(const std::string& from, const std::string& to);

// An advisory lock on a folder, held while a file in it is re-read, merged
// and written, so that two running copies take their turns instead of one
// undoing the other's change. Without a lock (a folder that cannot be
// opened, a file system without locks) the work goes on all the same.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace cloudhop
