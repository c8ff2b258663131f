#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// Places for the fuzzers to put their input where the readers expect a
// file. Everything lives in memory or in one temporary directory, never in
// the build's Resources/.
namespace cloudhop::fuzzing {

inline std::string_view AsText(const std::uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// One in-memory file reached by an absolute path, rewritten per input. It
// is a regular file to fstat, as the game's data files are.
class ScratchFile {
public:
    ScratchFile() {
        fd_ = memfd_create("cloudhop-fuzz", MFD_CLOEXEC);
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Write(std::string_view bytes) {
        if (ftruncate(fd_, 0) != 0) std::abort();
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
        return path_;
    }

private:
    int fd_ = -1;
    std::string path_;
};

// A private directory for readers that look for files next to each other.
class ScratchDir {
public:
    ScratchDir() {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                      : std::filesystem::temp_directory_path();
        std::string pattern = (base / "cloudhop-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir_ = pattern;
    }
    ~ScratchDir() {
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ScratchDir(ScratchDir&& other) noexcept : dir_(std::move(other.dir_)) { other.dir_.clear(); }

    std::string Write(const std::string& name, std::string_view bytes) const {
        const std::filesystem::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) std::abort();
        return path.string();
    }

    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// Stops the run with a message libFuzzer keeps next to the input.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

}  // namespace cloudhop::fuzzing
