/*
 * Cuts premultiplied sprites out of decoded images and makes derived copies from them. Colour is
 * premultiplied once on the way in, from the 16-bit channels when the image kept them, so later
 * copies only move or scale bytes. Mirroring goes through one helper that moves whole pixels by a
 * coordinate map. The mirror and fade caches key their copies by the source sprite's name, so
 * repeated draws reuse one object.
 */
#include "world/art/sprite.hpp"

#include <algorithm>

namespace cloudhop {
namespace {

// The standard 16-bit premultiplication, reduced to 8 bits, so that white
// at alpha 128 becomes 128. Eight-bit channels count as c * 0x101.
std::uint8_t Premultiply(std::uint32_t c16, std::uint32_t a16) {
    // Worked example: white at alpha 128 is c16 = 0xFFFF and a16 = 128 * 0x101 = 0x8080. The
    // product divided by 0xFFFF gives 0x8080, and shifting right by 8 leaves 128.
    return static_cast<std::uint8_t>((c16 * a16 / 0xFFFFu) >> 8);
}

// map takes a source column and row and returns the destination column and row. Each 4-byte pixel
// is copied whole, so the colour stays premultiplied.
template <typename MapPixel>
SpritePtr Mirror(const Sprite& source, std::string name, MapPixel map) {
    auto copy = std::make_shared<Sprite>();
    copy->Name = std::move(name);
    copy->Width = source.Width;
    copy->Height = source.Height;
    // A sprite with no area keeps its size but gets an empty Image.
    if (source.Width <= 0 || source.Height <= 0) return copy;
    copy->Image.resize(source.Image.size());
    for (std::int64_t r = 0; r < source.Height; ++r) {
        for (std::int64_t c = 0; c < source.Width; ++c) {
            const auto [dc, dr] = map(c, r);
            const size_t from = static_cast<size_t>((r * source.Width + c) * 4);
            const size_t to = static_cast<size_t>((dr * source.Width + dc) * 4);
            std::copy_n(source.Image.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        copy->Image.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return copy;
}

}  // namespace

SpritePtr Sprite::FlipH() const {
    // Column c lands at w - 1 - c. With a width of 5, column 0 goes to 4 and column 4 goes to 0.
    return Mirror(*this, Name + "_flipH", [w = Width](std::int64_t c, std::int64_t r) {
        return std::pair{w - 1 - c, r};
    });
}

SpritePtr Sprite::FlipV() const {
    return Mirror(*this, Name + "_flipV", [h = Height](std::int64_t c, std::int64_t r) {
        return std::pair{c, h - 1 - r};
    });
}

SpritePtr NewSpriteFromSubTexture(const RGBAImage& image, std::string name, std::int64_t x,
                                  std::int64_t y, std::int64_t width, std::int64_t height) {
    auto sprite = std::make_shared<Sprite>();
    sprite->Name = std::move(name);
    sprite->Width = width;
    sprite->Height = height;
    // Example: x = 10 with width = -4 gives left = 6 and w = 4, so source columns 6 to 9 are cut.
    // Width and Height are still stored as they were passed.
    const std::int64_t left = std::min(x, x + width);
    const std::int64_t top = std::min(y, y + height);
    const std::int64_t w = width < 0 ? -width : width;
    const std::int64_t h = height < 0 ? -height : height;
    if (w == 0 || h == 0) return sprite;
    // resize zero-fills, so pixels left untouched stay fully transparent.
    sprite->Image.resize(static_cast<size_t>(w * h * 4));
    for (std::int64_t r = 0; r < h; ++r) {
        for (std::int64_t c = 0; c < w; ++c) {
            const std::int64_t sx = left + c;
            const std::int64_t sy = top + r;
            // Source pixels outside the image are skipped, which leaves them transparent.
            if (sx < 0 || sy < 0 || sx >= image.Width || sy >= image.Height) continue;
            const size_t at = static_cast<size_t>((sy * image.Width + sx) * 4);
            auto* dst = &sprite->Image[static_cast<size_t>((r * w + c) * 4)];
            // The 16-bit path is taken whenever the image kept Pixels16, so colour is
            // premultiplied before the low bits are dropped.
            if (!image.Pixels16.empty()) {
                const std::uint16_t* src = &image.Pixels16[at];
                for (int k = 0; k < 3; ++k) dst[k] = Premultiply(src[k], src[3]);
                dst[3] = static_cast<std::uint8_t>(src[3] >> 8);
                continue;
            }
            const std::uint8_t* src = &image.Pixels[at];
            // Eight-bit channels are widened by * 0x101, so 255 becomes 0xFFFF and the same
            // formula applies.
            for (int k = 0; k < 3; ++k) dst[k] = Premultiply(src[k] * 0x101u, src[3] * 0x101u);
            dst[3] = src[3];
        }
    }
    return sprite;
}

SpritePtr MirrorCache::Mirrored(const SpritePtr& sprite) {
    // The key is the source's name, so a different sprite object with the same name gets the copy
    // already made.
    if (auto it = copies_.find(sprite->Name); it != copies_.end()) return it->second;
    SpritePtr flipped = sprite->FlipH();
    copies_.emplace(sprite->Name, flipped);
    return flipped;
}

SpritePtr FadedCache::Faded(const SpritePtr& sprite) {
    if (auto it = copies_.find(sprite->Name); it != copies_.end()) return it->second;
    // The copy starts from the whole source sprite and then takes its own name and scaled
    // channels.
    auto faded = std::make_shared<Sprite>(*sprite);
    faded->Name += "_faded";
    // The result is rounded to the nearest value. With alpha 128, a channel of 255 gives (32640 +
    // 127) / 255 = 128, and a channel of 100 gives 12927 / 255 = 50.
    for (std::uint8_t& channel : faded->Image) channel = static_cast<std::uint8_t>((channel * alpha_ + 127) / 255);
    copies_.emplace(sprite->Name, faded);
    return faded;
}

}  // namespace cloudhop
