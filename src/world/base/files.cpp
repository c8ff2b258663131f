#include "world/base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

namespace cloudhop {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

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

// Saving through a symbolic link replaces the file it points to, as writing
// in place always did, and leaves the link alone.
std::string WriteTarget(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
    const auto target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target.string();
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

Result<std::string> ReadWholeFile(const std::string& path) {
    errno = 0;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return Fail(OpenError(path, errno));

    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    // fopen succeeds on a directory; the read is where that shows.
    if (std::ferror(file.get())) {
        const int err = errno != 0 ? errno : EIO;
        return Fail(Errorf("read %s: %s", path, std::strerror(err)));
    }
    return bytes;
}

Result<> WriteFileSafely(const std::string& path, std::string_view data) {
    const std::string target = WriteTarget(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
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
        return Fail(PathError("open", temp, err));
    }
    FileDescriptor fd(made);

    auto fail = [&](Error e) -> Result<> {
        ::unlink(temp.c_str());
        return Fail(std::move(e));
    };
    if (auto r = WriteAll(fd.get(), data, temp); !r) return fail(r.error());
    if (exists) {
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(PathError("chmod", temp, errno));
        // Keep the owner and group where we may (root, or a group of ours).
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) (void)::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fsync(fd.get()) != 0) return fail(PathError("sync", temp, errno));
    if (fd.Close() != 0) return fail(PathError("close", temp, errno));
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
