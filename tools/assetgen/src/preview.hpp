#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "image.hpp"

namespace cloudhop::assetgen {

// Every sprite of one atlas file, cut out of its image, by name.
struct LoadedSheet {
    std::vector<std::string> order;
    std::map<std::string, Image> sprites;
};
std::optional<LoadedSheet> load_sheet(const std::filesystem::path& xml_path, std::string* error);

// Draws the level as the game would at its start: sky, clouds, tiles, frogs
// and the player resting on the ground. Writes <prefix>-overview.png (1:4)
// and one 1280×720 screen per camera step as <prefix>-N.png.
bool preview_level(const std::filesystem::path& assets, const std::filesystem::path& data_dir,
                   const std::filesystem::path& out_prefix, std::string* error);

}  // namespace cloudhop::assetgen
