// The atlas XML reader over arbitrary text.
#include <cstdint>

#include "world/art/spritesheet.hpp"
#include "scratch.hpp"

using namespace cloudhop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto atlas = ParseTextureAtlas(fuzzing::AsText(data, size));
    if (!atlas) return 0;
    // Every rectangle is judged against a small image without tripping
    // over its numbers, whatever they are.
    RGBAImage image{.Width = 16, .Height = 8, .Pixels = std::vector<std::uint8_t>(16 * 8 * 4), .Pixels16 = {}};
    for (const SubTexture& sub : atlas->SubTextures) {
        if (!validateSubTexture(image, sub.Name, sub.X, sub.Y, sub.Width, sub.Height)) continue;
        if (sub.Width < 0 || sub.Height < 0) continue;
        const SpritePtr sprite = NewSpriteFromSubTexture(image, sub.Name, sub.X, sub.Y, sub.Width, sub.Height);
        if (sprite->Image.size() != static_cast<size_t>(sub.Width * sub.Height * 4)) {
            fuzzing::Broken("sprite size");
        }
    }
    return 0;
}
