#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/base/error.hpp"

namespace cloudhop {

// One decoded file, as whole interleaved frames in one of the sample
// formats the audio output takes as they are: 8-bit unsigned, or 16-bit or
// 32-bit signed little-endian, or 32-bit float little-endian. Formats the
// output does not take (24-bit and 64-bit samples, A-law, mu-law, ADPCM)
// are converted to the nearest of these; 8, 16 and 32-bit PCM and 32-bit
// float keep their bytes as stored.
struct wavSound {
    std::vector<std::uint8_t> data;
    int sampleRate = 0;
    int channelCount = 0;
    int bytesPerSample = 0;  // 1, 2 or 4
    bool floating = false;   // 4-byte samples are floats rather than integers

    int frameBytes() const { return channelCount * bytesPerSample; }
};

// Reads a whole WAV file (path resolved by the asset rule): PCM of 8 to 32
// bits, 32 and 64-bit float, A-law, mu-law, the extensible header with one
// of these, and Microsoft and IMA ADPCM. Errors name the file.
Result<wavSound> loadWAV(const std::string& path);

}  // namespace cloudhop
