/*
 * Loads a WAV file. The name is resolved as an asset, the RIFF/WAVE header is checked, and the
 * chunks are read in order through ChunkReader. A later "data" or "fmt " chunk replaces an earlier
 * one, other chunks are skipped, and an odd size is followed by a pad byte. After the walk, the
 * fmt fields are checked and the raw sample bytes are returned with rate, channel count and bytes
 * per sample.
 */
#include "engine/wav.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "engine/assets.hpp"

namespace cloudhop {
namespace {

// Two kinds let callers tell a clean end (nothing left) from a truncated read.
Error EndOfFile() { return Error("EOF", ErrorKind::Eof); }
Error UnexpectedEndOfFile() { return Error("unexpected EOF", ErrorKind::UnexpectedEof); }

struct FileCloser {
    // unique_ptr calls this only for a non-null file.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Sequential reads over an open file, with "read exactly n bytes" semantics:
// nothing left is EOF, a short read is an unexpected EOF.
class ChunkReader {
public:
    ChunkReader(std::unique_ptr<std::FILE, FileCloser> file, std::string path)
        : file_(std::move(file)), path_(std::move(path)) {
        // The size is known only for regular files; pipes and devices leave size_ empty, and
        // ReadBody then grows step by step.
        struct stat st {};
        if (fstat(fileno(file_.get()), &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = static_cast<std::uint64_t>(st.st_size);
        }
    }

    Result<void> ReadExact(std::span<std::uint8_t> out) {
        const size_t n = std::fread(out.data(), 1, out.size(), file_.get());
        // Counts the bytes actually read, short reads included, so the remaining-size check in
        // ReadBody stays right.
        offset_ += n;
        if (n == out.size()) return {};
        // A stream error is reported with errno's text rather than as EOF.
        if (std::ferror(file_.get())) return Fail(ReadError());
        return Fail(n == 0 ? EndOfFile() : UnexpectedEndOfFile());
    }

    // Reads a chunk body whole; any shortfall is an unexpected EOF. A size
    // beyond what the file still holds is refused before memory is taken.
    Result<std::vector<std::uint8_t>> ReadBody(std::uint32_t size) {
        if (size == 0) return std::vector<std::uint8_t>{};
        if (size_) {
            // Clamped at zero in case the offset has passed the recorded size.
            const std::uint64_t left = *size_ > offset_ ? *size_ - offset_ : 0;
            // A header claiming 1,000,000 bytes with 100 left fails here, before any allocation.
            if (size > left) return Fail(UnexpectedEndOfFile());
            std::vector<std::uint8_t> body(size);
            if (auto ok = ReadExact(body); !ok) return Fail(ok.error());
            return body;
        }
        // Not a plain file: grow only as far as bytes actually arrive.
        std::vector<std::uint8_t> body;
        constexpr size_t piece = 64 * 1024;
        while (body.size() < size) {
            // For size 150,000 the pieces are 65,536, 65,536 and 18,928.
            const size_t want = std::min<size_t>(piece, size - body.size());
            const size_t start = body.size();
            body.resize(start + want);
            if (auto ok = ReadExact(std::span(body).subspan(start)); !ok) {
                // EOF means no bytes of this piece arrived, yet the chunk promised them, so it is
                // a truncation.
                if (ok.error().Is(ErrorKind::Eof)) return Fail(UnexpectedEndOfFile());
                return Fail(ok.error());
            }
        }
        return body;
    }

    Result<void> Skip(std::uint64_t count) {
        // No seeking: skipped bytes are read into this buffer and thrown away.
        std::uint8_t buffer[4096];
        while (count > 0) {
            const size_t want = static_cast<size_t>(std::min<std::uint64_t>(count, sizeof buffer));
            if (auto ok = ReadExact(std::span(buffer, want)); !ok) {
                // Running out inside a skipped chunk is a truncation, not a clean end.
                if (ok.error().Is(ErrorKind::Eof)) return Fail(UnexpectedEndOfFile());
                return Fail(ok.error());
            }
            count -= want;
        }
        return {};
    }

private:
    Error ReadError() const { return Error(Sprintf("read %s: %s", path_, std::strerror(errno))); }

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string path_;
    std::optional<std::uint64_t> size_;
    std::uint64_t offset_ = 0;
};

// Little-endian, as RIFF fields are.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The fifth char of id is the string terminator and is not compared.
bool IdIs(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

struct FmtFields {
    std::uint16_t audioFormat = 0;
    std::uint16_t channelCount = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
};

// The leading 16 bytes of a "fmt " body, never reading past the chunk.
Result<FmtFields> ReadFmt(ChunkReader& reader, std::uint32_t size) {
    std::uint8_t raw[16];
    // A fmt chunk shorter than 16 bytes reads only its own bytes, so the next chunk's header is
    // not consumed.
    const size_t available = std::min<std::uint32_t>(size, sizeof raw);
    if (auto ok = reader.ReadExact(std::span(raw, available)); !ok) return Fail(ok.error());
    // A zero-size chunk reports EOF; any other short one reports an unexpected EOF.
    if (available < sizeof raw) return Fail(available == 0 ? EndOfFile() : UnexpectedEndOfFile());
    // Offsets 0, 2, 4 and 14; bytes 8 to 13 are not used.
    return FmtFields{.audioFormat = U16(raw), .channelCount = U16(raw + 2), .sampleRate = U32(raw + 4),
                     .bitsPerSample = U16(raw + 14)};
}

}  // namespace

Result<wavSound> loadWAV(const std::string& path) {
    const std::string resolved = resolveAssetPath(path);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(resolved.c_str(), "rb"));
    if (!file) {
        // errno is saved before Sprintf and strerror run. ENOENT becomes NotFound so a caller can
        // tell a missing file from other failures.
        const int err = errno;
        const Error cause(Sprintf("open %s: %s", resolved, std::strerror(err)),
                          err == ENOENT ? ErrorKind::NotFound : ErrorKind::Other);
        return Fail(Errorf("load wav %q: %w", resolved, cause));
    }
    ChunkReader reader(std::move(file), resolved);

    std::uint8_t header[12];
    // An empty file fails here with EOF, and 1 to 11 bytes with an unexpected EOF.
    if (auto ok = reader.ReadExact(header); !ok) return Fail(Errorf("wav: read header: %w", ok.error()));
    if (!IdIs(header, "RIFF") || !IdIs(header + 8, "WAVE")) return Fail(Error("wav: invalid file format"));

    std::optional<std::vector<std::uint8_t>> data;
    FmtFields fmt;
    while (true) {
        std::uint8_t chunk[8];
        if (auto ok = reader.ReadExact(chunk); !ok) {
            // Only a clean end at a chunk boundary ends the walk; 1 to 7 bytes of a header fail.
            if (ok.error().Is(ErrorKind::Eof)) break;
            return Fail(ok.error());
        }
        const std::uint32_t size = U32(chunk + 4);
        if (IdIs(chunk, "data")) {
            auto body = reader.ReadBody(size);
            if (!body) return Fail(Errorf("wav: read data chunk: %w", body.error()));
            data = std::move(*body);
        } else if (IdIs(chunk, "fmt ")) {
            auto fields = ReadFmt(reader, size);
            if (!fields) return Fail(Errorf("wav: read fmt chunk: %w", fields.error()));
            // Only format 1 is accepted, checked as soon as the chunk is read.
            if (fields->audioFormat != 1) return Fail(Errorf("wav: unsupported audio format %d", fields->audioFormat));
            fmt = *fields;
            // Extension bytes past the first 16 are skipped to keep the reader on the chunk
            // boundary.
            if (size > 16) {
                if (auto ok = reader.Skip(size - 16); !ok) return Fail(ok.error());
            }
        } else if (auto ok = reader.Skip(size); !ok) {
            return Fail(ok.error());
        }
        // Chunks are padded to an even length: a 3-byte body is followed by one pad byte.
        if (size % 2 == 1) {
            std::uint8_t pad[1];
            // A missing pad byte at the very end is tolerated.
            if (auto ok = reader.ReadExact(pad); !ok && !ok.error().Is(ErrorKind::Eof)) return Fail(ok.error());
        }
    }

    if (!data) return Fail(Error("wav: missing data chunk"));
    // A file with no fmt chunk keeps the zero defaults and fails here.
    if (fmt.sampleRate == 0 || fmt.channelCount == 0 || fmt.bitsPerSample == 0) {
        return Fail(Error("wav: invalid fmt chunk"));
    }
    // Integer division: 8 bits gives 1, 16 gives 2, and 24 gives 3, which is refused.
    const int bytesPerSample = fmt.bitsPerSample / 8;
    if (bytesPerSample != 1 && bytesPerSample != 2) {
        return Fail(Errorf("wav: unsupported bits per sample %d", fmt.bitsPerSample));
    }
    return wavSound{.data = std::move(*data),
                    .sampleRate = static_cast<int>(fmt.sampleRate),
                    .channelCount = fmt.channelCount,
                    .bytesPerSample = bytesPerSample};
}

}  // namespace cloudhop
