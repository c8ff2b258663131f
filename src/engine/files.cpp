/*
 * Reads files whole, and tells a missing file (NotFound) apart from other open failures by the
 * errno that fopen leaves.
 */
#include "engine/files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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

}  // namespace

Result<std::string> ReadWholeFile(const std::string& path) {
    // Cleared first, so the errno read after a failure comes from this open or read.
    errno = 0;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return Fail(OpenError(path, errno));

    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, n);
        // A short read means end of file or an error; ferror below tells which.
        if (n < sizeof buffer) break;
    }
    // fopen succeeds on a directory; the read is where that shows.
    if (std::ferror(file.get())) {
        // Falls back to EIO when the failed read left errno at zero.
        const int err = errno != 0 ? errno : EIO;
        return Fail(Errorf("read %s: %s", path, std::strerror(err)));
    }
    return bytes;
}

}  // namespace cloudhop
