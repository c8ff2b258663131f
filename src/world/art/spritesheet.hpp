#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "world/base/error.hpp"
#include "world/art/sprite.hpp"

namespace cloudhop {

// One named rectangle of an atlas, in image pixels. Atlas tools that trim
// transparent margins give the untrimmed frame: the sprite is FrameWidth x
// FrameHeight with the rectangle at (-FrameX, -FrameY). Rotated means the
// rectangle holds the (trimmed) sprite turned 90 degrees clockwise.
struct SubTexture {
    std::string Name;  // without a trailing ".png", which some tools keep
    std::int64_t X = 0;
    std::int64_t Y = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    std::int64_t FrameX = 0;
    std::int64_t FrameY = 0;
    std::int64_t FrameWidth = 0;  // no frame unless both sizes are above 0
    std::int64_t FrameHeight = 0;
    bool Rotated = false;
};

struct TextureAtlas {
    std::string ImagePath;
    std::vector<cloudhop::SubTexture> SubTextures;  // in file order
};

struct Spritesheet {
    RGBAImage Image;
    TextureAtlas Atlas;
    std::unordered_map<std::string, SpritePtr> Sprites;

    // The very object filed under the name, or "sprite %q not found".
    Result<SpritePtr> Sprite(std::string_view name) const;
    Result<SpritePtr> SubTexture(std::string_view name) const { return Sprite(name); }
};

using SpritesheetPtr = std::shared_ptr<const Spritesheet>;

// Reads the atlas (resolved by the asset rule) and its PNG, and cuts every
// SubTexture into a sprite of its own.
Result<SpritesheetPtr> LoadSpritesheet(const std::string& path);

// Parses atlas XML text; the image path is left as written.
Result<TextureAtlas> ParseTextureAtlas(std::string_view xml);

// Decodes a PNG file of any colour type and bit depth into 8-bit RGBA.
Result<RGBAImage> DecodePNG(const std::string& path);
// What a PNG's header says, before any pixel is decoded.
struct PngHeader {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    int BitDepth = 0;  // per sample, as in the file
};
// Refuses an image by its header, so that a picture of the wrong size
// costs nothing to turn down.
using PngHeaderCheck = std::function<Result<>(const PngHeader&)>;

// The same for PNG bytes already in memory; the name only goes into errors.
// With a check, the header must pass it before the pixels are decoded.
Result<RGBAImage> DecodePNGBytes(std::string_view bytes, const std::string& name, const PngHeaderCheck& check = {});

Result<> validateSubTexture(const RGBAImage& image, std::string_view name, std::int64_t x,
                            std::int64_t y, std::int64_t width, std::int64_t height);

// The part of a name before its first underscore, or the whole name.
std::string SpriteGroupPrefix(std::string_view name);

}  // namespace cloudhop
