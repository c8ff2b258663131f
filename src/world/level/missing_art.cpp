/*
 * Checks a level's placements and tiles against the enemy and tile sprite sheets, building each
 * report line with Sprintf from the file name, the name and the grid cell.
 */
#include "world/level/missing_art.hpp"

#include <set>

#include "world/play/enemies/bee.hpp"
#include "world/play/enemies/snail.hpp"

namespace cloudhop {

std::string MissingEnemyPicture(const std::vector<PlacedEntity>& placements, const Spritesheet& enemies,
                                const std::string& file) {
    for (const PlacedEntity& e : placements) {
        // Only frog, snail and bee kinds count as enemies here.
        const bool enemy = IsFrogType(e.Type) || enemies::IsSnailType(e.Type) || enemies::IsBeeType(e.Type);
        if (!enemy || enemies.Sprite(e.Type)) continue;
        // Returns at the first enemy lacking a picture, so at most one line is ever reported.
        return Sprintf("%s: enemy %q at cell (%d, %d) has no picture in the enemy sprite sheet; remove it in the "
                       "editor or name a kind the sheet has",
                       file, e.Type, e.GridX, e.GridY);
    }
    return {};
}

std::vector<std::string> UnknownTileNames(const TileMap& tiles, const Spritesheet& sheet, const std::string& file) {
    std::vector<std::string> lines;
    std::set<std::string> told;
    for (const PlacedTile& tile : tiles.Tiles) {
        // A name the sheet knows never enters `told`; a second cell with an unknown name fails the
        // insert, so each unknown name is reported once, at its first cell in Tiles order.
        if (sheet.Sprite(tile.Name) || !told.insert(tile.Name).second) continue;
        lines.push_back(Sprintf("%s: unknown tile %q at cell (%d, %d) is kept, and stands there as an invisible "
                                "wall; replace it in the editor",
                                file, tile.Name, tile.GridX, tile.GridY));
    }
    return lines;
}

}  // namespace cloudhop
