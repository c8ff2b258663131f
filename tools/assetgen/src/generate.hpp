#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "atlas.hpp"
#include "wav.hpp"

namespace cloudhop::assetgen {

// How the game treats a tile; decides the lists of settings.json.
enum class TileClass { Solid, Water, Ladder, Passable };

struct TileDef {
    std::string name;
    Image img;
    TileClass cls = TileClass::Solid;
};

std::vector<TileDef> make_tiles();
// Base names B of the special blocks whose lit form is B + "_active".
std::vector<std::string> special_block_bases();

std::vector<Sprite> make_characters();
// A round head of the character in the given colour, centred in a 64×64 icon.
Image character_head_icon(const std::string& colour);
// The same head drawn into an image at any centre and radius.
void character_head(Image& img, float cx, float cy, float r, const std::string& colour);

std::vector<Sprite> make_enemies();
std::vector<Sprite> make_backgrounds();

struct Sound {
    std::string path;  // relative to the assets directory
    Stereo signal;
};
std::vector<Sound> make_sounds();

struct Sheets {
    Sheet tiles, characters, enemies, backgrounds;
};
Sheets build_sheets();

using FileList = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
// Every generated file, by path relative to the assets directory.
FileList generate_files();

// The desktop icon, drawn at 64×64 like the game's tiles.
Image app_icon();
// The icon in every size desktops ask for, by path under an icon theme
// directory ("hicolor/16x16/apps/<id>.png").
FileList icon_files(const std::string& app_id);
// Area-averaged (alpha-weighted) resize to size×size; whole multiples up
// are plain pixel copies, so the pixel art stays crisp.
Image resize_icon(const Image& img, int size);

}  // namespace cloudhop::assetgen
