#include "game/platform/wav.hpp"

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"

namespace cloudhop {
namespace {

constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatMsAdpcm = 2;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatALaw = 6;
constexpr std::uint16_t FormatMuLaw = 7;
constexpr std::uint16_t FormatImaAdpcm = 0x11;
constexpr std::uint16_t FormatExtensible = 0xFFFE;

// Writers that stream to a pipe cannot go back to fill in the size of the
// data; they leave 0, 0xFFFFFFFF or (sox) 0x7FFFF000 there, which means "up
// to the end of the file".
bool SizeIsUnknown(std::uint32_t size) { return size == 0 || size == 0xFFFFFFFF || size == 0x7FFFF000; }

Error EndOfFile() { return Error("EOF", ErrorKind::Eof); }
Error UnexpectedEndOfFile() { return Error("unexpected EOF", ErrorKind::UnexpectedEof); }

bool IsEndOfFile(const Error& e) { return e.Is(ErrorKind::Eof) || e.Is(ErrorKind::UnexpectedEof); }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Sequential reads over an open file, with "read exactly n bytes" semantics:
// nothing left is EOF, a short read is an unexpected EOF.
class ChunkReader {
public:
    ChunkReader(std::unique_ptr<std::FILE, FileCloser> file, std::string path)
        : file_(std::move(file)), path_(std::move(path)) {
        struct stat st {};
        if (fstat(fileno(file_.get()), &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = static_cast<std::uint64_t>(st.st_size);
        }
    }

    Result<void> ReadExact(std::span<std::uint8_t> out) {
        const size_t n = std::fread(out.data(), 1, out.size(), file_.get());
        offset_ += n;
        if (n == out.size()) return {};
        if (std::ferror(file_.get())) return Fail(ReadError());
        return Fail(n == 0 ? EndOfFile() : UnexpectedEndOfFile());
    }

    // Reads a chunk body whole; any shortfall is an unexpected EOF. A size
    // beyond what the file still holds is refused before memory is taken.
    Result<std::vector<std::uint8_t>> ReadBody(std::uint32_t size) {
        if (size == 0) return std::vector<std::uint8_t>{};
        if (size_) {
            const std::uint64_t left = *size_ > offset_ ? *size_ - offset_ : 0;
            if (size > left) return Fail(UnexpectedEndOfFile());
            std::vector<std::uint8_t> body(size);
            if (auto ok = ReadExact(body); !ok) return Fail(ok.error());
            return body;
        }
        std::vector<std::uint8_t> body;
        if (auto ok = ReadPieces(body, size); !ok) {
            if (ok.error().Is(ErrorKind::Eof)) return Fail(UnexpectedEndOfFile());
            return Fail(ok.error());
        }
        return body;
    }

    // Everything up to the end of the file.
    Result<std::vector<std::uint8_t>> ReadRest() {
        std::vector<std::uint8_t> body;
        if (size_) body.reserve(static_cast<size_t>(*size_ > offset_ ? *size_ - offset_ : 0));
        auto ok = ReadPieces(body, std::numeric_limits<std::uint64_t>::max());
        if (!ok && !IsEndOfFile(ok.error())) return Fail(ok.error());
        return body;
    }

    Result<void> Skip(std::uint64_t count) {
        std::uint8_t buffer[4096];
        while (count > 0) {
            const size_t want = static_cast<size_t>(std::min<std::uint64_t>(count, sizeof buffer));
            if (auto ok = ReadExact(std::span(buffer, want)); !ok) {
                if (ok.error().Is(ErrorKind::Eof)) return Fail(UnexpectedEndOfFile());
                return Fail(ok.error());
            }
            count -= want;
        }
        return {};
    }

private:
    // Grows the body only as far as bytes actually arrive, so that a pipe
    // or a lying size never takes more memory than the data holds.
    Result<void> ReadPieces(std::vector<std::uint8_t>& body, std::uint64_t size) {
        constexpr size_t piece = 64 * 1024;
        while (body.size() < size) {
            const size_t want = static_cast<size_t>(std::min<std::uint64_t>(piece, size - body.size()));
            const size_t start = body.size();
            body.resize(start + want);
            const size_t n = std::fread(body.data() + start, 1, want, file_.get());
            offset_ += n;
            body.resize(start + n);
            if (n == want) continue;
            if (std::ferror(file_.get())) return Fail(ReadError());
            return Fail(EndOfFile());
        }
        return {};
    }

    Error ReadError() const { return Error(Sprintf("read %s: %s", path_, std::strerror(errno))); }

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string path_;
    std::optional<std::uint64_t> size_;
    std::uint64_t offset_ = 0;
};

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IdIs(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

struct FmtFields {
    std::uint16_t audioFormat = 0;  // the extensible header's sub-format in its place
    std::uint16_t channelCount = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;  // the container size
};

// The bytes of the extensible sub-format GUID after its leading format code.
constexpr std::array<std::uint8_t, 14> GuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool Accepted(std::uint16_t format) {
    switch (format) {
        case FormatPcm:
        case FormatFloat:
        case FormatALaw:
        case FormatMuLaw:
        case FormatMsAdpcm:
        case FormatImaAdpcm: return true;
        default: return false;
    }
}

// Reads a "fmt " body, never past the chunk, and skips what is not used.
Result<FmtFields> ReadFmt(ChunkReader& reader, std::uint32_t size) {
    std::uint8_t raw[40];
    const size_t available = std::min<std::uint32_t>(size, 16);
    if (auto ok = reader.ReadExact(std::span(raw, available)); !ok) {
        return Fail(Errorf("wav: read fmt chunk: %w", ok.error()));
    }
    if (available < 16) {
        return Fail(Errorf("wav: read fmt chunk: %w", available == 0 ? EndOfFile() : UnexpectedEndOfFile()));
    }
    FmtFields fmt{.audioFormat = U16(raw), .channelCount = U16(raw + 2), .sampleRate = U32(raw + 4),
                  .bitsPerSample = U16(raw + 14)};
    std::uint32_t used = 16;
    if (fmt.audioFormat == FormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID. Samples
        // are left-justified in their containers, so the valid bits change
        // nothing in how they are read.
        if (size < 40) return Fail(Errorf("wav: read fmt chunk: %w", UnexpectedEndOfFile()));
        if (auto ok = reader.ReadExact(std::span(raw + 16, 24)); !ok) {
            return Fail(Errorf("wav: read fmt chunk: %w", ok.error()));
        }
        used = 40;
        const std::uint8_t* guid = raw + 24;
        if (std::equal(GuidTail.begin(), GuidTail.end(), guid + 2) && Accepted(U16(guid))) {
            fmt.audioFormat = U16(guid);
        }
    }
    if (!Accepted(fmt.audioFormat)) {
        return Fail(Errorf("wav: unsupported audio format %d", U16(raw)));
    }
    if (size > used) {
        if (auto ok = reader.Skip(size - used); !ok) return Fail(ok.error());
    }
    return fmt;
}

bool IsAdpcm(std::uint16_t format) { return format == FormatMsAdpcm || format == FormatImaAdpcm; }

// ITU-T G.711 expansions to 16-bit linear.
std::int16_t FromALaw(std::uint8_t a) {
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    const int segment = (a & 0x70) >> 4;
    if (segment == 0) {
        t += 8;
    } else {
        t = (t + 0x108) << (segment - 1);
    }
    return static_cast<std::int16_t>((a & 0x80) ? t : -t);
}

std::int16_t FromMuLaw(std::uint8_t u) {
    u = static_cast<std::uint8_t>(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<std::int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

void PutU16(std::uint8_t* out, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    out[0] = static_cast<std::uint8_t>(u & 0xFF);
    out[1] = static_cast<std::uint8_t>(u >> 8);
}

// Turns the stored samples into whole frames of a format the output takes.
wavSound Convert(std::vector<std::uint8_t> data, const FmtFields& fmt, int container) {
    wavSound sound{.data = {}, .sampleRate = static_cast<int>(fmt.sampleRate),
                   .channelCount = fmt.channelCount, .bytesPerSample = container, .floating = false};
    const size_t samples = data.size() / static_cast<size_t>(container) / fmt.channelCount * fmt.channelCount;
    const auto in = std::span(data).first(samples * static_cast<size_t>(container));
    if (fmt.audioFormat == FormatALaw || fmt.audioFormat == FormatMuLaw) {
        sound.bytesPerSample = 2;
        sound.data.resize(samples * 2);
        for (size_t i = 0; i < samples; ++i) {
            PutU16(&sound.data[2 * i], fmt.audioFormat == FormatALaw ? FromALaw(in[i]) : FromMuLaw(in[i]));
        }
        return sound;
    }
    if (fmt.audioFormat == FormatFloat && container == 8) {
        sound.bytesPerSample = 4;
        sound.floating = true;
        sound.data.resize(samples * 4);
        for (size_t i = 0; i < samples; ++i) {
            std::uint64_t bits = 0;
            for (int b = 7; b >= 0; --b) bits = (bits << 8) | in[i * 8 + static_cast<size_t>(b)];
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            const auto narrow = static_cast<float>(value);
            std::uint32_t out = 0;
            std::memcpy(&out, &narrow, sizeof out);
            for (int b = 0; b < 4; ++b) sound.data[i * 4 + static_cast<size_t>(b)] = static_cast<std::uint8_t>(out >> (8 * b));
        }
        return sound;
    }
    if (container == 3) {
        // 24-bit samples become the top three bytes of 32-bit ones.
        sound.bytesPerSample = 4;
        sound.data.resize(samples * 4);
        for (size_t i = 0; i < samples; ++i) {
            sound.data[4 * i] = 0;
            std::copy_n(&in[3 * i], 3, &sound.data[4 * i + 1]);
        }
        return sound;
    }
    sound.floating = fmt.audioFormat == FormatFloat;
    data.resize(in.size());
    sound.data = std::move(data);
    return sound;
}

// Compressed formats go to SDL's own reader, which decodes them to 16-bit.
Result<wavSound> LoadThroughSDL(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return Fail(bytes.error());
    SDL_IOStream* io = SDL_IOFromConstMem(bytes->data(), bytes->size());
    if (io == nullptr) return Fail(Errorf("wav: %s", SDL_GetError()));
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_IO(io, true, &spec, &buffer, &length)) return Fail(Errorf("wav: %s", SDL_GetError()));
    std::unique_ptr<Uint8, decltype(&SDL_free)> owned(buffer, &SDL_free);
    const int bytesPerSample = static_cast<int>(SDL_AUDIO_BYTESIZE(spec.format));
    if (spec.channels <= 0 || spec.freq <= 0 || bytesPerSample != 2 || !SDL_AUDIO_ISSIGNED(spec.format)) {
        return Fail(Error("wav: invalid fmt chunk"));
    }
    const size_t frame = static_cast<size_t>(spec.channels) * 2;
    wavSound sound{.data = std::vector<std::uint8_t>(buffer, buffer + length / frame * frame),
                   .sampleRate = spec.freq, .channelCount = spec.channels, .bytesPerSample = 2,
                   .floating = false};
    if (SDL_AUDIO_ISBIGENDIAN(spec.format)) {
        for (size_t i = 0; i + 1 < sound.data.size(); i += 2) std::swap(sound.data[i], sound.data[i + 1]);
    }
    return sound;
}

Result<wavSound> Decode(const std::string& resolved, ChunkReader& reader) {
    std::uint8_t header[12];
    if (auto ok = reader.ReadExact(header); !ok) return Fail(Errorf("wav: read header: %w", ok.error()));
    if (!IdIs(header, "RIFF") || !IdIs(header + 8, "WAVE")) return Fail(Error("wav: invalid file format"));

    std::optional<std::vector<std::uint8_t>> data;
    FmtFields fmt;
    bool toEnd = false;
    while (!toEnd) {
        std::uint8_t chunk[8];
        if (auto ok = reader.ReadExact(chunk); !ok) {
            if (ok.error().Is(ErrorKind::Eof)) break;
            // Players play files with a few stray bytes or a tag block
            // after the sound; so do we.
            if (data && IsEndOfFile(ok.error())) break;
            return Fail(ok.error());
        }
        const std::uint32_t size = U32(chunk + 4);
        if (IdIs(chunk, "data")) {
            toEnd = SizeIsUnknown(size);
            auto body = toEnd ? reader.ReadRest() : reader.ReadBody(size);
            if (!body) return Fail(Errorf("wav: read data chunk: %w", body.error()));
            data = std::move(*body);
            if (toEnd) break;
        } else if (IdIs(chunk, "fmt ")) {
            auto fields = ReadFmt(reader, size);
            if (!fields) {
                if (data && IsEndOfFile(fields.error())) break;
                return Fail(fields.error());
            }
            fmt = *fields;
            if (IsAdpcm(fmt.audioFormat)) return LoadThroughSDL(resolved);
        } else if (auto ok = reader.Skip(size); !ok) {
            if (data && IsEndOfFile(ok.error())) break;
            return Fail(ok.error());
        }
        if (size % 2 == 1) {
            std::uint8_t pad[1];
            // A missing pad byte at the very end is tolerated.
            if (auto ok = reader.ReadExact(pad); !ok && !ok.error().Is(ErrorKind::Eof)) return Fail(ok.error());
        }
    }

    if (!data) return Fail(Error("wav: missing data chunk"));
    if (fmt.sampleRate == 0 || fmt.channelCount == 0 || fmt.bitsPerSample == 0) {
        return Fail(Error("wav: invalid fmt chunk"));
    }
    const int bits = fmt.bitsPerSample;
    bool supported = false;
    switch (fmt.audioFormat) {
        case FormatPcm: supported = bits >= 8 && bits <= 32; break;
        case FormatFloat: supported = bits == 32 || bits == 64; break;
        default: supported = bits == 8; break;  // A-law and mu-law
    }
    if (!supported) return Fail(Errorf("wav: unsupported bits per sample %d", fmt.bitsPerSample));
    // The field is 32 bits unsigned; no output plays a rate beyond int's range,
    // and it must not turn negative on the way there.
    if (fmt.sampleRate > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        return Fail(Errorf("wav: unsupported sample rate %d", fmt.sampleRate));
    }
    // Samples narrower than their container (12 bits in 16) sit in its top bits.
    return Convert(std::move(*data), fmt, (bits + 7) / 8);
}

}  // namespace

Result<wavSound> loadWAV(const std::string& path) {
    const std::string resolved = resolveAssetPath(path);
    // Only a regular file: a named pipe would hang the game, a device never end.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return Fail(Errorf("load wav %q: %w", resolved, Error(Sprintf("open %s: not a regular file", resolved))));
    }
    std::unique_ptr<std::FILE, FileCloser> file(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
    if (!file) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        const Error cause(Sprintf("open %s: %s", resolved, std::strerror(err)),
                          err == ENOENT ? ErrorKind::NotFound : ErrorKind::Other);
        return Fail(Errorf("load wav %q: %w", resolved, cause));
    }
    ChunkReader reader(std::move(file), resolved);
    auto sound = Decode(resolved, reader);
    if (!sound) return Fail(Errorf("%s: %w", resolved, sound.error()));
    return sound;
}

}  // namespace cloudhop
