/*
 * Converts a stereo float signal into a 16-bit PCM RIFF/WAVE byte buffer, and reads such buffers
 * back into a WavInfo. Small helpers write and read little-endian integers and four-byte tags.
 * encode_wav writes a fixed 44-byte header followed by interleaved left/right samples. parse_wav
 * walks the chunks from offset 12, recording the fmt fields and the data samples, and reports
 * failure through its bool result and error string.
 */
#include "wav.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cloudhop::assetgen {

namespace {
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    // Writes the least significant byte first, so 22050 (0x5622) becomes 22 56 00 00.
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>((x >> (8 * i)) & 255));
}
void put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x & 255));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put_tag(std::vector<std::uint8_t>& v, const char* tag) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(tag[i]));
}
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int16_t to_pcm(float v) {
    // Out-of-range input saturates: 1.5 clamps to 1.0 and gives 32767, while -1.0 gives -32767, so
    // -32768 is never produced.
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}
}  // namespace

std::vector<std::uint8_t> encode_wav(const Stereo& s) {
    // Each frame takes two bytes per channel, so 100 frames give 400 data bytes.
    const auto data_bytes = static_cast<std::uint32_t>(s.frames() * kChannels * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    // Counts everything after this field: the 4-byte WAVE tag, the 24-byte fmt chunk and the
    // 8-byte data header (36 bytes in all), plus the samples.
    put32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, kChannels);
    put32(out, kSampleRate);
    // The byte rate is 22050*2*2 = 88200, and the block align below is 4 bytes per frame.
    put32(out, kSampleRate * kChannels * 2);
    put16(out, kChannels * 2);
    put16(out, 16);
    put_tag(out, "data");
    put32(out, data_bytes);
    // Samples are interleaved per frame, left before right.
    for (std::size_t i = 0; i < s.frames(); ++i) {
        put16(out, static_cast<std::uint16_t>(to_pcm(s.l[i])));
        put16(out, static_cast<std::uint16_t>(to_pcm(s.r[i])));
    }
    return out;
}

bool parse_wav(const std::vector<std::uint8_t>& bytes, WavInfo& out, std::string& error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    bool have_fmt = false, have_data = false;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::uint8_t* h = bytes.data() + pos;
        const std::uint32_t size = get32(h + 4);
        pos += 8;
        // The declared size is checked against the buffer before any chunk body is read.
        if (pos + size > bytes.size()) {
            error = "chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (size < 16) {
                error = "short fmt chunk";
                return false;
            }
            const std::uint8_t* f = bytes.data() + pos;
            out.format = get16(f);
            out.channels = get16(f + 2);
            out.sample_rate = static_cast<int>(get32(f + 4));
            // Bits per sample sits at offset 14, after the byte rate and block align, which are
            // not stored.
            out.bits = get16(f + 14);
            have_fmt = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            out.data_bytes = size;
            out.samples.clear();
            // Samples are read as 16-bit regardless of the bits field, and an odd trailing byte is
            // dropped. A later data chunk replaces an earlier one.
            for (std::size_t i = 0; i + 1 < size; i += 2)
                out.samples.push_back(static_cast<std::int16_t>(get16(bytes.data() + pos + i)));
            have_data = true;
        }
        // Chunks are padded to an even length, so a 5-byte chunk advances pos by 6.
        pos += size + (size & 1);
    }
    if (!have_fmt || !have_data) {
        // When both chunks are missing, this reports "no fmt chunk".
        error = have_fmt ? "no data chunk" : "no fmt chunk";
        return false;
    }
    return true;
}

}  // namespace cloudhop::assetgen
