// loadWAV over arbitrary file contents.
#include <cstdint>

#include "engine/wav.hpp"
#include "scratch.hpp"

using namespace cloudhop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static fuzzing::ScratchFile file;
    auto sound = loadWAV(file.Write(fuzzing::AsText(data, size)));
    if (!sound) return 0;
    if (sound->data.size() > size) fuzzing::Broken("more sample bytes than the file holds");
    if (sound->bytesPerSample != 1 && sound->bytesPerSample != 2) fuzzing::Broken("sample size");
    if (sound->sampleRate <= 0 || sound->channelCount <= 0) fuzzing::Broken("format fields");
    return 0;
}
