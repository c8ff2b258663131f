#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Little builders for WAV files written by the tests.
namespace cloudhop::wavbytes {

inline std::string U16(std::uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
inline std::string U32(std::uint32_t v) { return U16(std::uint16_t(v & 0xFFFF)) + U16(std::uint16_t(v >> 16)); }

inline std::string Riff(const std::string& chunks) { return "RIFF" + U32(std::uint32_t(4 + chunks.size())) + "WAVE" + chunks; }

// A chunk with its declared size; odd bodies get their pad byte.
inline std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
    std::string out = id + U32(std::uint32_t(body.size())) + body;
    if (pad && body.size() % 2 == 1) out += '\0';
    return out;
}

inline std::string Fmt(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       const std::string& extra = "") {
    const std::uint16_t align = std::uint16_t(channels * ((bits + 7) / 8));
    return Chunk("fmt ", U16(format) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits) + extra);
}

// A WAVE_FORMAT_EXTENSIBLE "fmt " chunk: container bits, valid bits and the
// sub-format code at the head of the usual GUID (or a foreign GUID).
inline std::string FmtExtensible(std::uint16_t subFormat, std::uint16_t channels, std::uint32_t rate,
                                 std::uint16_t bits, std::uint16_t validBits, bool foreignGuid = false) {
    const std::uint16_t align = std::uint16_t(channels * ((bits + 7) / 8));
    const std::string tail = foreignGuid ? std::string(14, '\x42')
                                         : std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return Chunk("fmt ", U16(0xFFFE) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits) +
                             U16(22) + U16(validBits) + U32(channels == 1 ? 4 : 3) + U16(subFormat) + tail);
}

// A complete PCM file of `bytes` sample bytes.
inline std::string Pcm(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, size_t bytes) {
    return Riff(Fmt(1, channels, rate, bits) + Chunk("data", std::string(bytes, '\x10')));
}

inline std::filesystem::path Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A fresh directory under the system's temporary directory.
inline std::filesystem::path TempDir(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    return mkdtemp(pattern.data());
}

}  // namespace cloudhop::wavbytes
