// entities.json: whatever the reader accepts must write out and read back
// to the same placements, and writing those again must give the same bytes.
#include <cstdint>

#include "world/level/entity.hpp"
#include "scratch.hpp"

using namespace cloudhop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    EntityMap first("entities.json");
    if (!first.Decode(fuzzing::AsText(data, size))) return 0;
    auto written = first.Encode();
    if (!written) fuzzing::Broken("a map that was read cannot be written");
    EntityMap second("entities.json");
    if (!second.Decode(*written)) fuzzing::Broken("the written map does not read back");
    if (second.Entities != first.Entities || second.EntitiesCreated != first.EntitiesCreated) {
        fuzzing::Broken("the placements read back differ");
    }
    auto again = second.Encode();
    if (!again || *again != *written) fuzzing::Broken("writing the map again gives other bytes");
    return 0;
}
