// A whole sprite-sheet load: the input is the atlas XML, a NUL byte, then
// the PNG image. Both go into a private directory and LoadSpritesheet reads
// them from there the way the game reads its sheets.
#include <algorithm>
#include <cstdint>

#include "world/art/spritesheet.hpp"
#include "scratch.hpp"

using namespace cloudhop;

namespace {

// Only image names that stay inside the scratch directory are followed; a
// mutated atlas must not send the load to /dev/zero or the like.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == '.' || name == "atlas.xml") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_';
    });
}

void CheckImage(const RGBAImage& image) {
    if (image.Width <= 0 || image.Height <= 0) fuzzing::Broken("empty image decoded");
    if (image.Pixels.size() != static_cast<size_t>(image.Width * image.Height * 4)) {
        fuzzing::Broken("image size");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static fuzzing::ScratchDir dir;
    const std::string_view input = fuzzing::AsText(data, size);
    const size_t nul = input.find('\0');
    const std::string_view xml = input.substr(0, nul);
    const std::string_view png = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    if (auto image = DecodePNGBytes(png, "fuzz.png")) CheckImage(*image);

    auto atlas = ParseTextureAtlas(xml);
    if (!atlas || !IsPlainName(atlas->ImagePath)) return 0;
    dir.Write(atlas->ImagePath, png);
    auto sheet = LoadSpritesheet(dir.Write("atlas.xml", xml));
    if (!sheet) return 0;
    CheckImage((*sheet)->Image);
    for (const SubTexture& sub : (*sheet)->Atlas.SubTextures) {
        auto sprite = (*sheet)->Sprite(sub.Name);
        if (!sprite) fuzzing::Broken("a listed sprite is missing");
        const Sprite& s = **sprite;
        if (s.Image.size() != static_cast<size_t>(s.Width * s.Height * 4)) fuzzing::Broken("sprite size");
    }
    return 0;
}
