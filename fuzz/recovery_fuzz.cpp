// Recovery files as the editor loads them on entering a level: the input is
// split at its first NUL byte into level.json.recovery and
// entities.json.recovery beside a small level, and read as the level page
// checks a level (which must never throw or crash, whatever they hold).
#include <cstdint>
#include <filesystem>

#include "world/edit/autosave.hpp"
#include "world/level/entity.hpp"
#include "world/level/level_index.hpp"
#include "world/level/tile.hpp"
#include "scratch.hpp"

using namespace cloudhop;

namespace {

const fuzzing::ScratchDir& Folder() {
    static const fuzzing::ScratchDir dir = [] {
        fuzzing::ScratchDir made;
        made.Write("level.json", "{\"tiles\": []}");
        made.Write("entities.json", "{\"entities\": []}");
        return made;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text = fuzzing::AsText(data, size);
    const size_t nul = text.find('\0');
    const std::string_view tiles = text.substr(0, nul);
    const std::string_view entities = nul == std::string_view::npos ? std::string_view{} : text.substr(nul + 1);
    const std::string tilesPath = Folder().Write("level.json.recovery", tiles);
    Folder().Write("entities.json.recovery", entities);
    TileMap map(tilesPath);
    if (map.Decode(tiles)) {
        auto written = map.Encode();
        if (!written) fuzzing::Broken("a recovered map cannot be written");
    }
    EntityMap placements("entities.json.recovery");
    (void)placements.Decode(entities);
    const auto levels = ListLevels(Folder().Path().string(), [](const std::string&) {});
    if (levels.empty()) fuzzing::Broken("the first level is always listed");
    return 0;
}
