#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cloudhop::assetgen {

constexpr int kSampleRate = 22050;
constexpr int kChannels = 2;

// Stereo float signal, one vector per channel, samples in [-1, 1].
struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(std::size_t frames = 0) : l(frames, 0.0f), r(frames, 0.0f) {}
    std::size_t frames() const { return l.size(); }
};

// Canonical RIFF/WAVE: a 16-byte PCM "fmt " chunk, then "data", 16-bit samples.
std::vector<std::uint8_t> encode_wav(const Stereo& s);

struct WavInfo {
    int format = 0, channels = 0, sample_rate = 0, bits = 0;
    std::size_t data_bytes = 0;
    std::vector<std::int16_t> samples;  // only for 16-bit data
};
bool parse_wav(const std::vector<std::uint8_t>& bytes, WavInfo& out, std::string& error);

}  // namespace cloudhop::assetgen
