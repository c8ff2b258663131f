/*
 * Test helpers for the world tests. TempDir makes a scratch directory and deletes it with its
 * contents. The text helpers write and read whole files as raw bytes. The sprite builders make
 * images from an alpha function and gather them into a sheet, and Classes gives one tile name to
 * each tile class.
 */
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "world/level/settings.hpp"
#include "world/art/sprite.hpp"
#include "world/art/spritesheet.hpp"

namespace cloudhop::testing {

// A scratch directory under the system temp dir, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cloudhop-world-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in the buffer itself and creates the directory, so
        // the pattern has to be a writable string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The owner gets full rights on the directory first, so a test that took away write or
        // search access does not stop remove_all. Errors from both calls are dropped through ec.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A sprite of the given size whose alpha at (column, row) the function gives.
inline SpritePtr AlphaSprite(const std::string& name, std::int64_t w, std::int64_t h,
                             const std::function<std::uint8_t(std::int64_t, std::int64_t)>& alpha) {
    RGBAImage image;
    image.Width = w;
    image.Height = h;
    // Every pixel starts as opaque white, with all four bytes at 255, and only the alpha byte is
    // set afterwards. That byte is at (r*w+c)*4+3, so column 2, row 1 of a 64-wide image is byte
    // 267.
    image.Pixels.assign(static_cast<size_t>(w * h * 4), 255);
    for (std::int64_t r = 0; r < h; ++r) {
        for (std::int64_t c = 0; c < w; ++c) image.Pixels[static_cast<size_t>((r * w + c) * 4 + 3)] = alpha(c, r);
    }
    return NewSpriteFromSubTexture(image, name, 0, 0, w, h);
}

// A 64x64 tile that is solid from row `top` down (a floor or a step).
inline SpritePtr FloorSprite(const std::string& name, std::int64_t top) {
    // Rows at or below top are opaque, so top 0 gives a full block and top 64 gives an empty tile.
    return AlphaSprite(name, 64, 64, [top](std::int64_t, std::int64_t r) -> std::uint8_t { return r >= top ? 255 : 0; });
}

inline std::shared_ptr<Spritesheet> SheetOf(std::initializer_list<SpritePtr> sprites) {
    auto sheet = std::make_shared<Spritesheet>();
    // A later sprite with the same name replaces an earlier one.
    for (const SpritePtr& s : sprites) sheet->Sprites[s->Name] = s;
    return sheet;
}

// Tile classes used by the world tests.
inline Settings Classes() {
    Settings s;
    s.WaterTiles = {"water"};
    s.LadderTiles = {"ladder"};
    s.NoCollisionTiles = {"grass"};
    s.SpecialBlockTiles = {"box"};
    return s;
}

}  // namespace cloudhop::testing
