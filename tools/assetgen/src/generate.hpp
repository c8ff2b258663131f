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

}  // namespace cloudhop::assetgen
