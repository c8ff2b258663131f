// Recovery files as the editor loads them on entering a level: the input is
// split at its first NUL byte into level.json.recovery and
// entities.json.recovery, decoded as the recovery does, and the placements
// checked against an enemy sheet as the level page and the recovery do.
#include <cstdint>

#include "world/level/entity.hpp"
#include "world/level/missing_art.hpp"
#include "world/level/tile.hpp"
#include "scratch.hpp"

using namespace cloudhop;

namespace {

const Spritesheet& Enemies() {
    static const Spritesheet sheet = [] {
        Spritesheet made;
        RGBAImage image;
        image.Width = 2;
        image.Height = 2;
        image.Pixels.assign(16, 255);
        made.Sprites["frog_idle"] = NewSpriteFromSubTexture(image, "frog_idle", 0, 0, 2, 2);
        return made;
    }();
    return sheet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text = fuzzing::AsText(data, size);
    const size_t nul = text.find('\0');
    const std::string_view tiles = text.substr(0, nul);
    const std::string_view entities = nul == std::string_view::npos ? std::string_view{} : text.substr(nul + 1);
    TileMap map("level.json");
    if (map.Decode(tiles)) {
        auto written = map.Encode();
        if (!written) fuzzing::Broken("a recovered map cannot be written");
        (void)UnknownTileNames(map, Enemies(), "level.json.recovery");
    }
    EntityMap placements("entities.json");
    if (placements.Decode(entities)) {
        const std::string missing = MissingEnemyPicture(placements.Entities, Enemies(), "entities.json.recovery");
        for (const PlacedEntity& e : placements.Entities) {
            if (e.Type == "frog_idle" && missing.find("\"frog_idle\"") != std::string::npos) {
                fuzzing::Broken("an enemy with a picture was called missing");
            }
        }
    }
    return 0;
}
