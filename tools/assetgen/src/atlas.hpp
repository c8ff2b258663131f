#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image.hpp"

namespace cloudhop::assetgen {

struct Sprite {
    std::string name;
    Image img;
};

struct SubTexture {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
};

struct Sheet {
    std::string base;  // file name without extension
    Image image;
    std::vector<SubTexture> subs;

    std::string png_name() const { return base + ".png"; }
    std::string xml_name() const { return base + ".xml"; }
    const SubTexture* find(const std::string& name) const;
    std::optional<Image> sprite(const std::string& name) const;
};

// Rows of sprites in the given order, left to right, wrapping at max_width.
Sheet pack(const std::string& base, const std::vector<Sprite>& sprites, int max_width, int pad);

std::string atlas_xml(const Sheet& sheet);

struct ParsedAtlas {
    std::string image_path;
    std::vector<SubTexture> subs;
};
// Reads the atlas format that atlas_xml writes (attributes in double quotes).
std::optional<ParsedAtlas> parse_atlas(const std::string& xml, std::string* error = nullptr);

}  // namespace cloudhop::assetgen
