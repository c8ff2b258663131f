#include "world/base/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>

#include "world/base/assets.hpp"

namespace cloudhop {
namespace {

// When this process began, as the file system counts time: temporary files
// older than this cannot be from a save of ours.
const std::filesystem::file_time_type ProcessStart = std::filesystem::file_time_type::clock::now();

Error OpenError(const std::string& path, int err) {
    const ErrorKind kind = err == ENOENT ? ErrorKind::NotFound : ErrorKind::Other;
    return Error(Sprintf("open %s: %s", path, std::strerror(err)), kind);
}

// The lower-case system messages the save errors have always had.
std::string SystemMessage(int err) {
    std::string text = std::strerror(err);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

Error PathError(std::string_view op, const std::string& path, int err) {
    const ErrorKind kind = err == ENOENT ? ErrorKind::NotFound : ErrorKind::Other;
    return Error(Sprintf("%s %s: %s", op, path, SystemMessage(err)), kind);
}

Result<> WriteAll(int fd, std::string_view data, const std::string& path) {
    off_t at = 0;
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(PathError("write", path, errno));
        }
        data.remove_prefix(static_cast<size_t>(n));
        at += n;
    }
    return {};
}

// Saving through a symbolic link to a file of the user's own replaces the
// file it points to, as writing in place always did, and leaves the link
// alone. Any other link is itself replaced: a save never writes into a
// device, a dangling name or somebody else's file.
struct WriteTargetOf {
    std::string file;
    bool replacesLink = false;
};

WriteTargetOf WriteTarget(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return {path, false};
    const auto target = std::filesystem::weakly_canonical(path, ec);
    struct stat st {};
    if (!ec && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        return {target.string(), false};
    }
    return {path, true};
}

const char* FileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pid in a name of TempName's pattern ("<file>.tmp-<pid>-<n>-<n>"), or
// 0 for any other name.
pid_t TempOwner(std::string_view name) {
    const size_t at = name.rfind(".tmp-");
    if (at == std::string_view::npos || at == 0) return 0;
    std::string_view rest = name.substr(at + 5);
    std::string_view parts[3];
    for (auto& part : parts) {
        const size_t dash = rest.find('-');
        part = rest.substr(0, dash);
        rest = dash == std::string_view::npos ? std::string_view{} : rest.substr(dash + 1);
        if (!AllDigits(part)) return 0;
    }
    if (!rest.empty() || parts[0].size() > 9) return 0;
    return static_cast<pid_t>(std::stol(std::string(parts[0])));
}

bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// A save killed half-way leaves its temporary file; the next save in the
// folder takes it away. Only our own pattern, only regular files, only
// files from before this process of a process that is gone.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TempOwner(entry->d_name);
        if (owner <= 0 || owner == ::getpid() || ProcessRuns(owner)) continue;
        const std::string path = JoinPath({folder, entry->d_name});
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path, ec);
        if (ec || status.type() != std::filesystem::file_type::regular) continue;
        const auto written = std::filesystem::last_write_time(path, ec);
        if (ec || written >= ProcessStart) continue;
        ::unlink(path.c_str());
    }
    ::closedir(dir);
}

std::string TempName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    return Sprintf("%s.tmp-%d-%d-%d", target, ::getpid(), seed, counter.fetch_add(1));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor on, no longer to be closed here.
    void Release() { fd_ = -1; }
    // Closes now, for the error close can report.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd);
    }

private:
    int fd_;
};

// The fallback where no temporary file can be made: not atomic, but the
// file the user asked for is written and on disk before we say so.
Result<> WriteInPlace(FileDescriptor& fd, std::string_view data, const std::string& path) {
    if (auto r = WriteAll(fd.get(), data, path); !r) return r;
    if (::ftruncate(fd.get(), static_cast<off_t>(data.size())) != 0) return Fail(PathError("truncate", path, errno));
    if (::fsync(fd.get()) != 0) return Fail(PathError("sync", path, errno));
    if (fd.Close() != 0) return Fail(PathError("close", path, errno));
    return {};
}

bool IsPermissionError(int err) { return err == EACCES || err == EPERM; }

}  // namespace

Result<FileReader> FileReader::Open(const std::string& path) {
    // Without O_NONBLOCK opening a named pipe waits for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return Fail(OpenError(path, errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Fail(Errorf("read %s: %s", path, std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return Fail(Errorf("open %s: %s, not a file", path, FileKind(st.st_mode)));
    const int kept = fd.get();
    fd.Release();
    return FileReader(kept, path);
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

Result<size_t> FileReader::Read(char* into, size_t room) {
    for (;;) {
        const ssize_t n = ::read(fd_, into, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(Errorf("read %s: %s", path_, std::strerror(errno)));
        return static_cast<size_t>(n);
    }
}

Result<> FileReader::Rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) return Fail(Errorf("read %s: %s", path_, std::strerror(errno)));
    return {};
}

size_t FileReader::SizeHint() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

Result<std::string> ReadWholeFile(const std::string& path) {
    return ReadWholeFile(path, std::numeric_limits<std::uint64_t>::max());
}

Result<std::string> ReadWholeFile(const std::string& path, std::uint64_t mostBytes) {
    auto reader = FileReader::Open(path);
    if (!reader) return Fail(reader.error());
    const auto tooLarge = [&](std::uint64_t size) {
        return Fail(Errorf("%s: %d bytes, larger than the %d it may have", path, size, mostBytes));
    };
    if (reader->SizeHint() > mostBytes) return tooLarge(reader->SizeHint());
    std::string bytes;
    bytes.reserve(reader->SizeHint());
    char buffer[64 * 1024];
    for (;;) {
        auto n = reader->Read(buffer, sizeof buffer);
        if (!n) return Fail(n.error());
        if (*n == 0) break;
        // It may have grown since it was looked at.
        if (bytes.size() + *n > mostBytes) return tooLarge(bytes.size() + *n);
        bytes.append(buffer, *n);
    }
    return bytes;
}

Result<> CheckWritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return Fail(Errorf("%s: %s, not a file", path, FileKind(st.st_mode)));
        if (::access(path.c_str(), W_OK) != 0) return Fail(Errorf("%s: %s", path, SystemMessage(errno)));
        return {};
    }
    if (errno != ENOENT) return Fail(Errorf("%s: %s", path, SystemMessage(errno)));
    const std::string folder = DirName(path);
    if (::stat(folder.c_str(), &st) != 0) return Fail(Errorf("%s: folder %s: %s", path, folder, SystemMessage(errno)));
    if (!S_ISDIR(st.st_mode)) return Fail(Errorf("%s: %s is not a folder", path, folder));
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return Fail(Errorf("%s: folder %s: %s", path, folder, SystemMessage(errno)));
    }
    return {};
}

std::string FileMessage(const std::string& path, const Error& error) {
    const std::string& message = error.Message();
    if (message.starts_with(path)) return message;
    // A parser's "3:7: why" joins the path as "path:3:7: why".
    if (!message.empty() && message.front() >= '1' && message.front() <= '9') {
        const size_t digits = message.find_first_not_of("0123456789:");
        if (digits != std::string::npos && digits > 2 && message.compare(digits - 1, 2, ": ") == 0) {
            return path + ":" + message;
        }
    }
    for (const char* verb : {"open ", "read "}) {
        const std::string prefix = verb + path + ": ";
        if (message.starts_with(prefix)) return path + ": " + message.substr(prefix.size());
    }
    return path + ": " + message;
}

Result<std::string> MoveAside(const std::string& path, std::string_view suffix) {
    for (int n = 1; n < 10000; ++n) {
        const std::string aside = n == 1 ? Sprintf("%s.%s", path, std::string(suffix))
                                         : Sprintf("%s.%s-%d", path, std::string(suffix), n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return Fail(PathError("rename", path, errno));
        // A file system without the no-replace rename: a hard link is just
        // as unable to replace a name.
        if (::link(path.c_str(), aside.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return Fail(PathError("rename", path, errno));
        }
        if (::unlink(path.c_str()) != 0) return Fail(PathError("rename", path, errno));
        return aside;
    }
    return Fail(Errorf("rename %s: every name for it is taken", path));
}

Result<std::string> MakeStagingFolder(const std::string& parent, std::string_view kind) {
    std::string folder = JoinPath({parent, Sprintf(".%s-%d-XXXXXX", std::string(kind), ::getpid())});
    if (::mkdtemp(folder.data()) == nullptr) {
        return Fail(Errorf("make a folder in %s: %s", parent, SystemMessage(errno)));
    }
    return folder;
}

std::vector<std::string> DeadStagingFolders(const std::string& parent, std::string_view kind) {
    std::vector<std::string> dead;
    const std::string prefix = "." + std::string(kind) + "-";
    DIR* dir = ::opendir(parent.empty() ? "." : parent.c_str());
    if (dir == nullptr) return dead;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == std::string_view::npos || dash > 9 || !AllDigits(rest.substr(0, dash))) continue;
        const auto owner = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
        if (owner <= 0 || owner == ::getpid() || ProcessRuns(owner)) continue;
        const std::string path = JoinPath({parent, std::string(name)});
        std::error_code ec;
        if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::directory) continue;
        dead.push_back(path);
    }
    ::closedir(dir);
    std::sort(dead.begin(), dead.end());
    return dead;
}

Result<> ExchangeFolders(const std::string& a, const std::string& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return {};
    const int err = errno;
    if (err == EINVAL || err == ENOSYS)
        return Fail(Error(Sprintf("rename %s: cannot swap folders here", b), ErrorKind::NotFound));
    return Fail(PathError("rename", b, err));
}

Result<> RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return Fail(PathError("rename", to, errno));
    // Without the no-replace rename: a folder is never renamed over a
    // folder with files in it, and the name was free when looked at.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) return Fail(PathError("rename", to, EEXIST));
    if (::rename(from.c_str(), to.c_str()) != 0) return Fail(PathError("rename", to, errno));
    return {};
}

FolderLock::FolderLock(const std::string& folder)
    : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

Result<> WriteFileSafely(const std::string& path, std::string_view data) {
    const auto [target, replacesLink] = WriteTarget(path);
    RemoveStaleTemporaries(DirName(target));
    struct stat old {};
    const bool exists = !replacesLink && ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return Fail(Error(Sprintf("open %s: not a regular file", path)));
    // A file the user made read-only stays as it is: renaming over it
    // would replace it all the same.
    FileDescriptor existing(exists ? ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY) : -1);
    if (exists && existing.get() < 0) return Fail(PathError("open", path, errno));

    std::string temp;
    int made = -1;
    for (int attempt = 0; attempt < 16 && made < 0; ++attempt) {
        temp = TempName(target);
        made = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made < 0 && errno != EEXIST) break;
    }
    if (made < 0) {
        const int err = errno;
        if (exists && IsPermissionError(err)) return WriteInPlace(existing, data, path);
        return Fail(PathError("open", path, err));
    }
    FileDescriptor fd(made);

    auto fail = [&](Error e) -> Result<> {
        ::unlink(temp.c_str());
        return Fail(std::move(e));
    };
    if (auto r = WriteAll(fd.get(), data, path); !r) return fail(r.error());
    if (exists) {
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(PathError("chmod", path, errno));
        // Keep the owner and group where we may (root, or a group of ours).
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) (void)::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fsync(fd.get()) != 0) return fail(PathError("sync", path, errno));
    if (fd.Close() != 0) return fail(PathError("close", path, errno));
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(PathError("rename", path, errno));
    // Make the rename itself durable; a failure here cannot be undone and
    // the new contents are in place, so it is not reported.
    const std::string dir = std::filesystem::path(target).parent_path().string();
    const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

}  // namespace cloudhop
