#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/error.hpp"

namespace cloudhop {

// One decoded PCM file. The sample bytes are kept exactly as stored:
// 8-bit unsigned or 16-bit signed little-endian, frames interleaved.
struct wavSound {
    std::vector<std::uint8_t> data;
    int sampleRate = 0;
    int channelCount = 0;
    int bytesPerSample = 0;
};

// Reads a whole WAV file (path resolved by the asset rule). Uncompressed PCM
// with 8 or 16 bits per sample only.
Result<wavSound> loadWAV(const std::string& path);

}  // namespace cloudhop
