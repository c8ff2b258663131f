// level.json: whatever the reader accepts must write out and read back to
// the same map, and writing that again must give the same bytes.
#include <bit>
#include <cstdint>

#include "world/level/tile.hpp"
#include "scratch.hpp"

using namespace cloudhop;

namespace {

bool SameMap(const TileMap& a, const TileMap& b) {
    return a.Tiles.Items() == b.Tiles.Items() &&
           std::bit_cast<std::uint32_t>(a.CameraX) == std::bit_cast<std::uint32_t>(b.CameraX) &&
           std::bit_cast<std::uint32_t>(a.WaterScrollX) == std::bit_cast<std::uint32_t>(b.WaterScrollX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    TileMap first("level.json");
    if (!first.Decode(fuzzing::AsText(data, size))) return 0;
    auto written = first.Encode();
    if (!written) fuzzing::Broken("a map that was read cannot be written");
    TileMap second("level.json");
    if (!second.Decode(*written)) fuzzing::Broken("the written map does not read back");
    if (!SameMap(first, second)) fuzzing::Broken("the map read back differs");
    auto again = second.Encode();
    if (!again || *again != *written) fuzzing::Broken("writing the map again gives other bytes");
    return 0;
}
