// level.json: whatever the reader accepts must write out and read back to
// the same map, and writing that again must give the same bytes. Read a
// few bytes at a time, as a big file is, the text must read as it does
// whole.
#include <algorithm>
#include <bit>
#include <string>
#include <string_view>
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

// The text in stretches of 1 to 7 bytes, by its length.
void ReadsAsWhole(std::string_view text) {
    const size_t stretch = 1 + text.size() % 7;
    std::string_view rest = text;
    const leveljson::ByteSource source = [&](char* into, size_t room) -> Result<size_t> {
        const size_t n = std::min({room, stretch, rest.size()});
        std::copy_n(rest.data(), n, into);
        rest.remove_prefix(n);
        return n;
    };
    std::string wholeTiles, readTiles;
    const leveljson::StreamedArray wholeList{"tiles", [&](size_t array, leveljson::Value v) {
        wholeTiles += std::to_string(array) + leveljson::Encode(v);
    }};
    const leveljson::StreamedArray readList{"tiles", [&](size_t array, leveljson::Value v) {
        readTiles += std::to_string(array) + leveljson::Encode(v);
    }};
    const auto whole = leveljson::Parse(text, "", wholeList);
    const auto read = leveljson::Parse(source, "", readList);
    if (bool(whole) != bool(read)) fuzzing::Broken("read in stretches, the text is judged otherwise");
    if (!whole && whole.error().Message() != read.error().Message()) {
        fuzzing::Broken("read in stretches, the error differs");
    }
    if (whole && (leveljson::Encode(*whole) != leveljson::Encode(*read) || wholeTiles != readTiles)) {
        fuzzing::Broken("read in stretches, the values differ");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    ReadsAsWhole(fuzzing::AsText(data, size));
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
