// The settings reader over arbitrary text.
#include <cstdint>

#include "world/level/settings.hpp"
#include "scratch.hpp"

using namespace cloudhop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto settings = ParseSettings(fuzzing::AsText(data, size));
    // ParseSettings may reject the text, but when it reports success it must also hold settings;
    // an empty success stops the run.
    if (settings && !*settings) fuzzing::Broken("success without settings");
    return 0;
}
