#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cloudhop {

// A decoded image as 8-bit RGBA, straight (not premultiplied) alpha,
// rows top to bottom, stride 4 * Width.
struct RGBAImage {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    std::vector<std::uint8_t> Pixels;
    // The same pixels at 16 bits per channel, for sources that had them:
    // sprites are cut from these, so that colour is premultiplied before it
    // loses its low bits.
    std::vector<std::uint16_t> Pixels16;
};

// A named image, immutable once made. Pixels are premultiplied RGBA with
// stride 4 * Width. Identity matters: renderers cache textures per object.
struct Sprite {
    std::string Name;
    std::vector<std::uint8_t> Image;
    std::int64_t Width = 0;
    std::int64_t Height = 0;

    std::uint8_t AlphaAt(std::int64_t column, std::int64_t row) const {
        return Image[static_cast<size_t>((row * Width + column) * 4 + 3)];
    }
    // Mirrored copies, named Name + "_flipH" / Name + "_flipV".
    std::shared_ptr<const Sprite> FlipH() const;
    std::shared_ptr<const Sprite> FlipV() const;
};

using SpritePtr = std::shared_ptr<const Sprite>;

// Cuts the rectangle (normalised, so negative sizes count from the other
// corner) out of the image, premultiplying colour by alpha.
SpritePtr NewSpriteFromSubTexture(const RGBAImage& image, std::string name, std::int64_t x,
                                  std::int64_t y, std::int64_t width, std::int64_t height);

// Mirrored copies made once per sprite name, so that drawing a mirrored
// tile again and again reuses one sprite object (and its texture).
class MirrorCache {
public:
    SpritePtr Mirrored(const SpritePtr& sprite);

private:
    std::unordered_map<std::string, SpritePtr> copies_;
};

// See-through copies made once per sprite name (the ghost's pictures):
// every channel of the premultiplied pixels scaled by alpha / 255, so that
// drawing one is an ordinary blended copy.
class FadedCache {
public:
    explicit FadedCache(std::uint8_t alpha) : alpha_(alpha) {}
    SpritePtr Faded(const SpritePtr& sprite);

private:
    std::uint8_t alpha_;
    std::unordered_map<std::string, SpritePtr> copies_;
};

}  // namespace cloudhop
