// Replay files: whatever the reader accepts must write out and read back to
// the same inputs, and writing those again must give the same bytes.
#include <cstdint>

#include "world/search/replay.hpp"
#include "scratch.hpp"

using namespace cloudhop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto first = ParseReplay(fuzzing::AsText(data, size), "fuzz.replay");
    if (!first) return 0;
    const std::string written = EncodeReplay(*first);
    auto second = ParseReplay(written, "written.replay");
    if (!second) fuzzing::Broken("the written replay does not read back");
    if (*second != *first) fuzzing::Broken("the replay read back differs");
    if (EncodeReplay(*second) != written) fuzzing::Broken("writing the replay again gives other bytes");
    return 0;
}
