// loadWAV over arbitrary file contents, ADPCM files going through SDL's
// reader as they do in the game.
#include <cstdint>

#include "game/platform/wav.hpp"
#include "scratch.hpp"

using namespace cloudhop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static fuzzing::ScratchFile file;
    auto sound = loadWAV(file.Write(fuzzing::AsText(data, size)));
    if (!sound) return 0;
    // 4-bit ADPCM decodes to 16-bit samples; nothing grows more than that.
    if (sound->data.size() > 4 * size) fuzzing::Broken("more sample bytes than the file can hold");
    const int b = sound->bytesPerSample;
    if (b != 1 && b != 2 && b != 4) fuzzing::Broken("sample size");
    if (sound->floating && b != 4) fuzzing::Broken("float samples of the wrong size");
    if (sound->sampleRate <= 0 || sound->channelCount <= 0) fuzzing::Broken("format fields");
    if (sound->data.size() % static_cast<size_t>(sound->frameBytes()) != 0) fuzzing::Broken("a partial frame");
    return 0;
}
