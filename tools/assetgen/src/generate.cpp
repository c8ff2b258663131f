/*
 * Packs the generated sprites into four sheets and collects every output file with its bytes: an
 * XML atlas and a PNG for each sheet, then a WAV for each sound.
 */
#include "generate.hpp"

#include "png_io.hpp"

namespace cloudhop::assetgen {

Sheets build_sheets() {
    std::vector<Sprite> tiles;
    // Copies tiles into plain Sprites, leaving out their TileClass.
    for (auto& t : make_tiles()) tiles.push_back({std::move(t.name), std::move(t.img)});
    Sheets s;
    // Tiles sit on a plain 64-pixel grid, sixteen to a row.
    s.tiles = pack("spritesheet-tiles-default", tiles, 16 * 64, 0);
    const auto characters = make_characters();
    // front() needs at least one character sprite; 7 matches the number of poses per colour.
    const int frame_w = characters.front().img.w;
    s.characters = pack("spritesheet-characters-default", characters, 7 * (frame_w + 2), 2);
    s.enemies = pack("spritesheet-enemies-default", make_enemies(), 512, 2);
    s.backgrounds = pack("spritesheet-backgrounds-default", make_backgrounds(), 1024, 2);
    return s;
}

FileList generate_files() {
    FileList files;
    const Sheets sheets = build_sheets();
    // Each sheet adds its XML file and then its PNG, in the order tiles, characters, enemies,
    // backgrounds.
    for (const Sheet* sheet : {&sheets.tiles, &sheets.characters, &sheets.enemies, &sheets.backgrounds}) {
        const std::string xml = atlas_xml(*sheet);
        files.emplace_back(sheet->xml_name(), std::vector<std::uint8_t>(xml.begin(), xml.end()));
        files.emplace_back(sheet->png_name(), encode_png(sheet->image));
    }
    for (const Sound& s : make_sounds()) files.emplace_back(s.path, encode_wav(s.signal));
    return files;
}

}  // namespace cloudhop::assetgen
