/*
 * Tests the sprite pipeline end to end: decoding PNGs into straight 8-bit RGBA, parsing
 * TextureAtlas XML, cutting premultiplied sprites, and loading whole spritesheets with and without
 * a cache. Images are built in memory, either through libpng (EncodePng and its helpers) or byte
 * by byte (Chunk, ForgedPng) when libpng would refuse to write the broken files wanted. File-based
 * tests run in the SheetFiles fixture, which gives each test a temporary directory holding
 * "assets/sheet.xml" and "assets/sheet.png". The memory tests decode hostile PNGs in a child
 * process so that each peak-memory reading covers only that one decode.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "world/base/assets.hpp"
#include "world/base/error.hpp"
#include "world/art/sheet_cache.hpp"
#include "world/art/sprite.hpp"
#include "world/art/spritesheet.hpp"
#include "support/child_process.hpp"

namespace cloudhop {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using RGBA = std::array<int, 4>;

// What a tiny PNG is made of, in the file's own colour type and depth.
struct PngSpec {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    // Rows are laid end to end; EncodePng gets the per-row stride by dividing this size by height,
    // so every row must have the same length.
    Bytes rows = {};                       // packed rows as they go in the file
    // Passed to png_set_PLTE only when it is not empty.
    std::vector<png_color> palette = {};   // for palette images
    // May be shorter than the palette; the "palette with transparency" case below expects entries
    // past its end to come out opaque.
    Bytes transparency = {};               // tRNS alpha per palette entry
};

// libpng write callback: png_set_write_fn registers the output string as the io pointer, and each
// block libpng writes is appended to it.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Encodes with libpng; returns "" if libpng refuses.
std::string EncodePng(const PngSpec& spec) {
    std::string out;
    // No error or warning handlers are passed, so libpng reports errors by longjmp to the setjmp
    // point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when libpng longjmps back on an error. The partly written structs are
    // freed and "" is returned, which callers test for with empty().
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "";
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height),
                 spec.bitDepth, spec.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) {
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    }
    if (!spec.transparency.empty()) {
        png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()),
                     nullptr);
    }
    png_write_info(png, info);
    // Example: the 16-bit RGB case has 6 bytes and height 1, so the stride is 6. A 2-bit grey row
    // of two pixels packs into the single byte given.
    const size_t stride = spec.rows.size() / static_cast<size_t>(spec.height);
    for (int r = 0; r < spec.height; ++r) {
        png_write_row(png, spec.rows.data() + static_cast<size_t>(r) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA image whose pixel (c, r) is pixel(c, r).
template <typename F>
std::string RgbaPng(int w, int h, F pixel) {
    // Colour type and depth keep their PngSpec defaults of RGBA and 8 bits, so each pixel adds
    // exactly four bytes.
    PngSpec spec{.width = w, .height = h};
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            // Each channel is narrowed to a byte, so values must stay within 0..255.
            for (int v : pixel(c, r)) spec.rows.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return EncodePng(spec);
}

std::string SolidPng(int w, int h, RGBA colour) {
    return RgbaPng(w, h, [&](int, int) { return colour; });
}

// 4x3, opaque, pixel (c, r) = (10c, 10r, 7).
std::string GridPng() {
    // Every pixel differs, so a test can tell from one pixel which place in the sheet it was cut
    // from. For example, (3, 2) gives (30, 20, 7, 255).
    return RgbaPng(4, 3, [](int c, int r) { return RGBA{10 * c, 10 * r, 7, 255}; });
}

RGBA PixelOf(const Sprite& s, std::int64_t c, std::int64_t r) {
    // The sprite image is row-major with four bytes per pixel. Pixel (2, 1) of a 3-wide sprite
    // starts at byte (1*3+2)*4 = 20. Nothing is bounds-checked.
    const size_t i = static_cast<size_t>((r * s.Width + c) * 4);
    return {s.Image[i], s.Image[i + 1], s.Image[i + 2], s.Image[i + 3]};
}

class SheetFiles : public testing::Test {
protected:
    void SetUp() override {
        // Each directory name holds the process id and the test name, so concurrent runs and
        // separate tests never share files.
        root_ = fs::temp_directory_path() /
                ("cloudhop-sheet-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that stopped before TearDown.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string Write(const std::string& relative, const std::string& bytes) {
        const fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so the file is closed and flushed at the end of this
        // statement, before the path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    // An atlas over "sheet.png" with the given SubTexture elements.
    std::string Atlas(const std::string& subTextures, const std::string& image = "sheet.png") {
        // Always writes to "assets/sheet.xml", so a later call in the same test replaces the
        // earlier atlas.
        return Write("assets/sheet.xml", "<TextureAtlas imagePath=\"" + image + "\">\n" + subTextures +
                                             "</TextureAtlas>\n");
    }

    fs::path root_;
};

TEST(Sprite, CutPremultipliesColourByAlpha) {
    RGBAImage image{.Width = 3, .Height = 1, .Pixels = {
        255, 255, 255, 128,  // white, half covered
        200, 100, 50, 0,     // invisible
        12, 34, 56, 255,     // opaque
    }, .Pixels16 = {}};
    const SpritePtr s = NewSpriteFromSubTexture(image, "p", 0, 0, 3, 1);
    // Premultiplying 255 by alpha 128 gives 255*128/255 = 128. At alpha 0 the colour drops to 0,
    // and at alpha 255 it is unchanged.
    EXPECT_EQ(PixelOf(*s, 0, 0), (RGBA{128, 128, 128, 128}));
    EXPECT_EQ(PixelOf(*s, 1, 0), (RGBA{0, 0, 0, 0}));
    EXPECT_EQ(PixelOf(*s, 2, 0), (RGBA{12, 34, 56, 255}));
}

TEST(Sprite, MirroredCopiesMoveEveryPixelAndExtendTheName) {
    RGBAImage image{.Width = 3, .Height = 2, .Pixels = {}, .Pixels16 = {}};
    // Each pixel's red channel holds its index 0..5 in row-major order, so every pixel is unique.
    for (int i = 0; i < 6; ++i) image.Pixels.insert(image.Pixels.end(), {std::uint8_t(i), 0, 0, 255});
    const SpritePtr s = NewSpriteFromSubTexture(image, "box", 0, 0, 3, 2);

    const SpritePtr h = s->FlipH();
    const SpritePtr hv = h->FlipV();
    EXPECT_EQ(h->Name, "box_flipH");
    EXPECT_EQ(hv->Name, "box_flipH_flipV");
    // Flipping twice must give two distinct objects, not one cached copy.
    EXPECT_NE(s->FlipH(), h);  // a new object each time
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(PixelOf(*h, 2 - c, r), PixelOf(*s, c, r));
            EXPECT_EQ(PixelOf(*s->FlipV(), c, 1 - r), PixelOf(*s, c, r));
            EXPECT_EQ(PixelOf(*hv, 2 - c, 1 - r), PixelOf(*s, c, r));
        }
    }
    // Pixel (2, 1) of the horizontal flip comes from source (0, 1), whose index is 1*3+0 = 3.
    EXPECT_EQ(PixelOf(*h, 2, 1), (RGBA{3, 0, 0, 255}));
}

TEST(SpriteGroupPrefix, IsTheNameBeforeTheFirstUnderscore) {
    const std::pair<const char*, const char*> cases[] = {
        {"character_green_idle", "character"}, {"frog", "frog"}, {"_x", ""}, {"", ""}};
    for (const auto& [name, prefix] : cases) EXPECT_EQ(SpriteGroupPrefix(name), prefix) << name;
}

TEST(ParseTextureAtlas, ReadsDirectSubTexturesInFileOrder) {
    const auto atlas = ParseTextureAtlas(R"(<?xml version="1.0"?>
<TextureAtlas imagePath="img/sheet.png">
  <SubTexture name="b" x="1" y="2" width="3" height="4"/>
  <SubTexture name="a" x=" 7 " y="+5" width="-2"/>
  <SubTexture/>
  <Other><SubTexture name="nested"/></Other>
</TextureAtlas>)");
    ASSERT_TRUE(atlas) << atlas.error().Message();
    EXPECT_EQ(atlas->ImagePath, "img/sheet.png");
    ASSERT_EQ(atlas->SubTextures.size(), 3u);
    const SubTexture& b = atlas->SubTextures[0];
    EXPECT_EQ((std::tuple{b.Name, b.X, b.Y, b.Width, b.Height}), (std::tuple{"b", 1, 2, 3, 4}));
    const SubTexture& a = atlas->SubTextures[1];
    EXPECT_EQ((std::tuple{a.Name, a.X, a.Y, a.Width, a.Height}), (std::tuple{"a", 7, 5, -2, 0}));
    const SubTexture& empty = atlas->SubTextures[2];
    EXPECT_EQ((std::tuple{empty.Name, empty.X, empty.Height}), (std::tuple{"", 0, 0}));
}

TEST(ParseTextureAtlas, RefusesWhatIsNotAnAtlas) {
    // Covers a wrong root element, unterminated XML, empty input, and integers that are
    // fractional, non-numeric, doubly signed, suffixed or too large for the integer type.
    const char* cases[] = {
        "<Atlas imagePath=\"s.png\"/>",
        "<TextureAtlas imagePath=\"s.png\"><SubTexture name=\"a\"",
        "",
        "<TextureAtlas><SubTexture name=\"a\" x=\"1.5\"/></TextureAtlas>",
        "<TextureAtlas><SubTexture name=\"a\" y=\"abc\"/></TextureAtlas>",
        "<TextureAtlas><SubTexture name=\"a\" width=\"+-5\"/></TextureAtlas>",
        "<TextureAtlas><SubTexture name=\"a\" height=\"12px\"/></TextureAtlas>",
        "<TextureAtlas><SubTexture name=\"a\" x=\"99999999999999999999\"/></TextureAtlas>",
    };
    for (const char* xml : cases) EXPECT_FALSE(ParseTextureAtlas(xml)) << xml;
}

TEST(DecodePNG, GivesStraightEightBitRgbaForEveryColourType) {
    struct Case {
        const char* what;
        PngSpec spec;
        std::vector<RGBA> want;
    };
    const Case cases[] = {
        {"rgba", {.width = 1, .rows = {1, 2, 3, 4}}, {{1, 2, 3, 4}}},
        {"rgb", {.width = 1, .colourType = PNG_COLOR_TYPE_RGB, .rows = {9, 8, 7}}, {{9, 8, 7, 255}}},
        {"palette with transparency",
         {.width = 2, .colourType = PNG_COLOR_TYPE_PALETTE, .rows = {0, 1},
          .palette = {{10, 20, 30}, {200, 100, 50}}, .transparency = {128}},
         {{10, 20, 30, 128}, {200, 100, 50, 255}}},
        {"grey and alpha",
         {.width = 1, .colourType = PNG_COLOR_TYPE_GRAY_ALPHA, .rows = {100, 200}},
         {{100, 100, 100, 200}}},
        {"grey, 2 bits",
         {.width = 2, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 2, .rows = {0b1100'0000}},
         {{255, 255, 255, 255}, {0, 0, 0, 255}}},
        {"16-bit rgb",
         {.width = 1, .colourType = PNG_COLOR_TYPE_RGB, .bitDepth = 16,
          .rows = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}},
         {{0x12, 0xAB, 0xFF, 255}}},
        {"16-bit rgba",
         {.width = 1, .bitDepth = 16, .rows = {0x80, 0x01, 0x40, 0x02, 0x20, 0x03, 0x7F, 0xFF}},
         {{0x80, 0x40, 0x20, 0x7F}}},
    };
    const fs::path dir = fs::temp_directory_path() / ("cloudhop-png-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = EncodePng(c.spec);
        ASSERT_FALSE(bytes.empty());
        const std::string path = (dir / "image.png").string();
        // trunc makes each case overwrite the one before it in the same file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const auto image = DecodePNG(path);
        ASSERT_TRUE(image) << image.error().Message();
        ASSERT_EQ(image->Width, static_cast<std::int64_t>(c.want.size()));
        ASSERT_EQ(image->Height, 1);
        for (size_t i = 0; i < c.want.size(); ++i) {
            const auto* p = &image->Pixels[i * 4];
            EXPECT_EQ((RGBA{p[0], p[1], p[2], p[3]}), c.want[i]) << "pixel " << i;
        }
    }
    fs::remove_all(dir);
}

TEST_F(SheetFiles, ImagePathIsRelativeToTheAtlasOrAbsolute) {
    const std::string absolute = Write("elsewhere/d.png", SolidPng(1, 1, {0, 0, 3, 255}));
    Write("assets/a/sheet.png", SolidPng(1, 1, {0, 0, 1, 255}));
    Write("assets/c.png", SolidPng(1, 1, {0, 0, 2, 255}));
    // The atlas sits in assets/a, so "sheet.png" resolves to assets/a/sheet.png and "../c.png" to
    // assets/c.png. The blue channel shows which of the three files was read.
    const std::pair<std::string, int> cases[] = {{"sheet.png", 1}, {"../c.png", 2}, {absolute, 3}};
    for (const auto& [imagePath, blue] : cases) {
        SCOPED_TRACE(imagePath);
        const std::string atlas = Write("assets/a/b.xml", "<TextureAtlas imagePath=\"" + imagePath +
                                                            "\"><SubTexture name=\"px\" width=\"1\" "
                                                            "height=\"1\"/></TextureAtlas>");
        const auto sheet = LoadSpritesheet(atlas);
        ASSERT_TRUE(sheet) << sheet.error().Message();
        EXPECT_EQ(PixelOf(**(*sheet)->Sprite("px"), 0, 0), (RGBA{0, 0, blue, 255}));
    }
}

TEST_F(SheetFiles, SpritesAreCutFiledByNameAndLookedUpAsTheSameObject) {
    Write("assets/sheet.png", GridPng());
    const std::string atlas = Atlas(R"(<SubTexture name="dup" x="0" y="0" width="1" height="1"/>
<SubTexture name="corner" x="1" y="1" width="3" height="2"/>
<SubTexture name="dup" x="3" y="2" width="1" height="1"/>
<SubTexture name="none" x="100" y="100" width="0" height="5"/>
)");
    const auto sheet = LoadSpritesheet(atlas);
    ASSERT_TRUE(sheet) << sheet.error().Message();
    const Spritesheet& s = **sheet;
    EXPECT_EQ(s.Atlas.SubTextures.size(), 4u);
    // Four entries in the atlas but three sprites, because the second "dup" replaces the first by
    // name.
    EXPECT_EQ(s.Sprites.size(), 3u);

    const SpritePtr dup = *s.Sprite("dup");
    // The later "dup" rectangle at (3, 2) of GridPng holds (30, 20, 7, 255); the earlier one at
    // (0, 0) would give (0, 0, 7, 255).
    EXPECT_EQ(PixelOf(*dup, 0, 0), (RGBA{30, 20, 7, 255}));  // the later one
    EXPECT_EQ(*s.Sprite("dup"), dup);
    // Sprite and SubTexture look up the same map and return the same shared object.
    EXPECT_EQ(*s.SubTexture("dup"), dup);

    const SpritePtr corner = *s.Sprite("corner");
    EXPECT_EQ((std::tuple{corner->Name, corner->Width, corner->Height}), (std::tuple{"corner", 3, 2}));
    // The corner's origin is sheet pixel (1, 1), which holds (10, 10, 7). Its pixel (2, 1) is
    // sheet pixel (3, 2).
    EXPECT_EQ(PixelOf(*corner, 0, 0), (RGBA{10, 10, 7, 255}));
    EXPECT_EQ(PixelOf(*corner, 2, 1), (RGBA{30, 20, 7, 255}));

    const SpritePtr none = *s.Sprite("none");
    EXPECT_EQ(none->Height, 5);
    EXPECT_TRUE(none->Image.empty());
}

TEST_F(SheetFiles, ACacheReadsEachSheetOnceAndKeepsNoFailure) {
    const std::string atlas = Atlas(R"(<SubTexture name="px" width="1" height="1"/>)");
    SheetCache cache;
    EXPECT_EQ(cache.Loaded(atlas), nullptr);
    const auto missing = cache.Load(atlas);
    ASSERT_FALSE(missing) << "the image is not there yet";
    // The cache does not wrap or reword the loader's error.
    EXPECT_EQ(missing.error().Message(), LoadSpritesheet(atlas).error().Message()) << "passed on unchanged";
    EXPECT_TRUE(missing.error().Is(ErrorKind::NotFound));

    Write("assets/sheet.png", GridPng());
    const auto first = cache.Load(atlas);
    ASSERT_TRUE(first) << first.error().Message();
    // With the image deleted, a cache that reread the files would fail, so success here shows the
    // first result was kept.
    fs::remove(root_ / "assets" / "sheet.png");
    const auto again = cache.Load(atlas);
    ASSERT_TRUE(again) << "served without reading the files again";
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(cache.Loaded(atlas), *first);
}

TEST_F(SheetFiles, EveryLookupFailsOnASheetWithoutSubTextures) {
    Write("assets/sheet.png", GridPng());
    const auto sheet = LoadSpritesheet(Atlas(""));
    ASSERT_TRUE(sheet) << sheet.error().Message();
    EXPECT_TRUE((*sheet)->Sprites.empty());
    for (const char* name : {"x", "", "say \"hi\""}) {
        const auto found = (*sheet)->Sprite(name);
        ASSERT_FALSE(found);
        // Names are quoted with Quote, so quotes inside a name are escaped in the message the same
        // way.
        EXPECT_EQ(found.error().Message(), "sprite " + Quote(name) + " not found");
    }
    EXPECT_EQ((*sheet)->Sprite("x").error().Message(), "sprite \"x\" not found");
}

TEST_F(SheetFiles, RectanglesMustLieInsideTheImage) {
    Write("assets/sheet.png", GridPng());  // 4x3
    struct Case {
        const char* rect;
        bool accepted;
    };
    const Case cases[] = {
        {R"(x="0" y="0" width="4" height="3")", true},
        {R"(x="1" y="1" width="3" height="2")", true},
        {R"(x="1" y="1" width="4" height="2")", false},
        {R"(x="1" y="1" width="3" height="3")", false},
        {R"(x="-1" y="0" width="1" height="1")", false},
        {R"(x="9" y="9" width="0" height="0")", true},
        {R"(x="9223372036854775807" y="0" width="1" height="1")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect);
        // A good sprite first: a later failure must still fail the whole load.
        const std::string good = R"(<SubTexture name="ok" width="1" height="1"/>)";
        const auto sheet = LoadSpritesheet(Atlas(good + "<SubTexture name=\"r\" " + c.rect + "/>"));
        EXPECT_EQ(sheet.has_value(), c.accepted);
        // Checks the message only when the load failed as expected; an unexpected success has
        // already failed the EXPECT above.
        if (!c.accepted && !sheet) {
            EXPECT_EQ(sheet.error().Message(), (root_ / "assets/sheet.xml").string() + ": sprite \"r\" is outside spritesheet bounds");
        }
    }
}

std::uint32_t Crc32(const std::string& bytes) {
    // Bitwise CRC-32 with the reflected polynomial, the checksum PNG requires over each chunk's
    // type and data. The mask 0u - (crc & 1u) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is applied with no branch.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    // A PNG chunk is a big-endian length of the data only, the type and data, then the CRC of type
    // plus data.
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + body + BigEndian32(Crc32(body));
}

// A well-formed PNG header announcing width x height, an empty IDAT and IEND.
std::string ForgedPng(std::uint32_t width, std::uint32_t height) {
    // The five trailing IHDR bytes give bit depth 8, colour type 6 (RGBA), and compression, filter
    // and interlace method 0.
    const std::string ihdr = BigEndian32(width) + BigEndian32(height) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", "") +
           Chunk("IEND", "");
}

TEST_F(SheetFiles, BrokenFilesFailTheLoadWithAClearError) {
    const std::string good = GridPng();
    struct Case {
        const char* what;
        std::string atlasSubTextures;
        std::string image;  // "" leaves the image out
        std::string message;
    };
    const Case cases[] = {
        {"missing image", "", "", "open "},
        {"truncated PNG", "", good.substr(0, good.size() / 2), "png "},
        {"not a PNG", "", "hello, world", "not a PNG file"},
        {"huge declared size", "", ForgedPng(100000, 100000), "image size 100000x100000 is too large"},
        {"negative size", R"(<SubTexture name="neg" width="-2" height="1"/>)", good,
         "sprite \"neg\" has a negative size"},
        {"non-numeric number", R"(<SubTexture name="n" x="one"/>)", good, "not an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing first keeps one case's image from leaking into the next. fs::remove simply
        // returns false when the file is absent.
        fs::remove(root_ / "assets/sheet.png");
        if (!c.image.empty()) Write("assets/sheet.png", c.image);
        const auto sheet = LoadSpritesheet(Atlas(c.atlasSubTextures));
        ASSERT_FALSE(sheet);
        EXPECT_NE(sheet.error().Message().find(c.message), std::string::npos) << sheet.error().Message();
    }
}

TEST_F(SheetFiles, MissingFilesAreReportedAsNotFound) {
    const auto noAtlas = LoadSpritesheet((root_ / "assets/nothing.xml").string());
    ASSERT_FALSE(noAtlas);
    EXPECT_TRUE(noAtlas.error().Is(ErrorKind::NotFound));

    const auto noImage = LoadSpritesheet(Atlas(""));
    ASSERT_FALSE(noImage);
    EXPECT_TRUE(noImage.error().Is(ErrorKind::NotFound));
}

TEST_F(SheetFiles, WrongRootElementFailsTheLoad) {
    Write("assets/sheet.png", GridPng());
    // A root element other than TextureAtlas must fail even though the image beside it is valid.
    const auto sheet = LoadSpritesheet(Write("assets/sheet.xml", "<Atlas imagePath=\"sheet.png\"/>"));
    EXPECT_FALSE(sheet);
}

// The 57-byte file of the bug report: a 1x1 image whose tEXt chunk declares
// almost 1 GiB. libpng allocated and cleared that much before it found the
// file too short.
std::string DeclaresAGigabyte(const std::string& type) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x01\x03\0\0\0\x25\xdb\x56\xca"
                      "\x3f\xff\xff\xfftEXt\x96\x42\xc5\x85\0\0\0\0IEND\xae\x42\x60\x82", 57);
    // Byte 37 is the type field of the third chunk: an 8-byte signature, a 25-byte IHDR chunk,
    // then a 4-byte length. Only the type is swapped; the declared length and CRC stay as written.
    bytes.replace(37, 4, type);
    return bytes;
}

// A valid 1x1 image with a compressed chunk that inflates to 64 MiB.
std::string InflatesToManyMegabytes(const std::string& type) {
    // Compressed once per process at level 1 and reused. The zeros shrink to a small payload that
    // decompresses to 64 MiB.
    static const std::string packed = [] {
        const std::string zeros(64u << 20, '\0');
        uLongf size = compressBound(zeros.size());
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(zeros.data()),
                  zeros.size(), 1);
        out.resize(size);
        return out;
    }();
    // Each prefix is the fixed header its chunk type needs before the compressed data. iCCP takes
    // a profile name and method byte; iTXt takes a keyword, compression flag and method, and two
    // empty text fields; zTXt takes a keyword and method byte.
    const std::string keyword = type == "iCCP" ? std::string("icc\0\0", 5)
                                : type == "iTXt" ? std::string("Comment\0\x01\0\0\0", 12)
                                                 : std::string("Comment\0\0", 9);
    const std::string png = SolidPng(1, 1, {1, 2, 3, 255});
    // The first 33 bytes are the signature and IHDR, so the chunk goes straight after IHDR and
    // before the image data.
    return png.substr(0, 33) + Chunk(type, keyword + packed) + png.substr(33);
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Peak resident size as getrusage reports it. The test treats the figure as KiB and subtracts
    // an earlier reading from it.
    return usage.ru_maxrss;
}

// Each file is decoded in a child process of its own, whose peak memory
// shows what libpng allocated.
TEST(DecodePNG, DeclaredChunkSizesTakeNoMemory) {
    struct Case {
        std::string what;
        std::string bytes;
        bool decodes;
    };
    std::vector<Case> cases;
    // "abCd" is not a registered type. Its lowercase first letter marks it ancillary, so a decoder
    // may skip it, but the size it declares must still not be allocated.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "iCCP", "eXIf", "abCd"}) {
        cases.push_back({std::string(type) + " declaring 1 GiB", DeclaresAGigabyte(type), false});
    }
    for (const char* type : {"zTXt", "iTXt", "iCCP"}) {
        cases.push_back({std::string(type) + " inflating to 64 MiB", InflatesToManyMegabytes(type), true});
    }
    // Guards DeclaresAGigabyte against losing bytes at the embedded zeros.
    EXPECT_EQ(cases[0].bytes.size(), 57u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string report = testing_support::RunInChild([&] {
            // Peak usage only grows, so the difference before and after the decode is the extra
            // peak the decode caused.
            const long before = PeakResidentKiB();
            const auto started = std::chrono::steady_clock::now();
            const auto image = DecodePNGBytes(c.bytes, "bomb.png");
            const auto took = std::chrono::steady_clock::now() - started;
            // The report is three lines: the outcome, the KiB growth, and the elapsed
            // milliseconds.
            return std::string(image ? "decoded" : "refused: " + image.error().Message()) + "\n" +
                   std::to_string(PeakResidentKiB() - before) + "\n" +
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
        });
        std::istringstream lines(report);
        std::string outcome;
        // Starting at -1 means a report that fails to parse fails the EXPECT_GE check below
        // instead of passing silently.
        long grewKiB = -1, milliseconds = -1;
        std::getline(lines, outcome);
        lines >> grewKiB >> milliseconds;
        EXPECT_EQ(outcome == "decoded", c.decodes) << outcome;
        EXPECT_GE(grewKiB, 0) << report;
        // 16 MiB is far below both the 1 GiB declared and the 64 MiB inflated, so allocating
        // either would fail this check.
        EXPECT_LT(grewKiB, 16 * 1024) << "KiB more at the peak";
        EXPECT_LT(milliseconds, 500);
        if (!c.decodes) {
            EXPECT_NE(outcome.find("runs past the end of the file"), std::string::npos) << outcome;
        }
    }
}

// Sixteen-bit colour is premultiplied before it is cut to eight bits: here
// reducing first would give 0x40 and 0x30 for the first two pixels.
TEST(DecodePNG, SixteenBitColourIsPremultipliedBeforeReduction) {
    // Height keeps its default of 1 and colour type stays RGBA, so each pixel is eight bytes, with
    // red, green, blue and alpha as big-endian 16-bit values.
    const PngSpec spec{.width = 3, .bitDepth = 16,
                       .rows = {0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF,    // half grey, half covered
                                0x40, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0xFF,    // mixed, three-quarters
                                0xFF, 0xFF, 0x12, 0x34, 0x00, 0x00, 0xFF, 0xFF}};  // opaque
    const auto image = DecodePNGBytes(EncodePng(spec), "deep.png");
    ASSERT_TRUE(image) << image.error().Message();
    const SpritePtr s = NewSpriteFromSubTexture(*image, "deep", 0, 0, 3, 1);
    // 0x80FF times 0x80FF over 0xFFFF is about 0x4100, whose high byte is 0x41.
    EXPECT_EQ(PixelOf(*s, 0, 0), (RGBA{0x41, 0x41, 0x41, 0x80}));
    // 0x40FF times 0xC0FF over 0xFFFF is about 0x3100, giving 0x31. Full green stays at 0xC0, and
    // blue 0x0000 stays 0.
    EXPECT_EQ(PixelOf(*s, 1, 0), (RGBA{0x31, 0xC0, 0x00, 0xC0}));
    EXPECT_EQ(PixelOf(*s, 2, 0), (RGBA{0xFF, 0x12, 0x00, 0xFF}));
}

// A sprite as an artist drew it: 7x6 with a transparent margin around a 5x4
// picture at (1, 2), every pixel different, some of them see-through.
RGBA Drawn(int c, int r) {
    // The picture covers columns 1..5 and rows 2..5 of the 7x6 frame; everything outside is fully
    // transparent.
    if (c < 1 || c >= 6 || r < 2 || r >= 6) return {0, 0, 0, 0};
    // Column 3 is translucent, so any mismatch would also show up in the premultiplied values.
    return {40 * c, 50 * r, 7 * c * r, c == 3 ? 100 : 255};
}

// Atlas tools trim the margin, may turn the picture a quarter clockwise, and
// keep ".png" in the name; the sprite must come out as the artist drew it.
TEST_F(SheetFiles, TrimmedAndRotatedSpritesComeOutAsDrawn) {
    // The untrimmed sprite at (0, 0); the trimmed picture at (8, 0); the
    // trimmed picture turned clockwise (4x5) at (14, 1); the whole sprite
    // turned at (0, 7).
    Write("assets/sheet.png", RgbaPng(20, 14, [](int c, int r) -> RGBA {
        if (c < 7 && r < 6) return Drawn(c, r);
        if (c >= 8 && c < 13 && r < 4) return Drawn(c - 8 + 1, r + 2);
        // Stored pixel (14+i, 1+j) holds drawn pixel (j+1, 5-i). Turning this 4x5 block back
        // counter-clockwise gives the 5x4 picture at offset (1, 2).
        if (c >= 14 && c < 18 && r >= 1 && r < 6) return Drawn((r - 1) + 1, 3 - (c - 14) + 2);
        // The whole 7x6 sprite is stored turned as 6x7: stored (c, 7+j) holds drawn (j, 5-c).
        if (c < 6 && r >= 7) return Drawn(r - 7, 5 - c);
        // Opaque grey around every block, so a cut one pixel off would change the image.
        return {9, 9, 9, 255};  // neighbours that must not leak in
    }));
    const auto sheet = LoadSpritesheet(Atlas(R"(
<SubTexture name="plain" x="0" y="0" width="7" height="6"/>
<SubTexture name="trimmed.png" x="8" y="0" width="5" height="4" frameX="-1" frameY="-2" frameWidth="7" frameHeight="6"/>
<SubTexture name="both.PNG" x="14" y="1" width="4" height="5" rotated="true" frameX="-1" frameY="-2" frameWidth="7" frameHeight="6"/>
<SubTexture name="turned" x="0" y="7" width="6" height="7" rotated="true"/>
)"));
    ASSERT_TRUE(sheet) << sheet.error().Message();
    const SpritePtr plain = *(*sheet)->Sprite("plain");
    for (const char* name : {"trimmed", "both", "turned"}) {
        SCOPED_TRACE(name);
        const auto sprite = (*sheet)->Sprite(name);
        ASSERT_TRUE(sprite) << sprite.error().Message();
        EXPECT_EQ((*sprite)->Name, name);
        EXPECT_EQ((*sprite)->Width, 7);
        EXPECT_EQ((*sprite)->Height, 6);
        // Trimmed sprites are padded back to the 7x6 frame with transparency, and rotated ones are
        // turned back, so all must equal the untrimmed cut byte for byte.
        EXPECT_TRUE((*sprite)->Image == plain->Image);
    }
    // The ".png" suffix is removed in either case, so the name with the suffix is no longer found.
    EXPECT_FALSE((*sheet)->Sprite("trimmed.png"));
    // The atlas entry itself is renamed as well, not just the sprite key.
    EXPECT_EQ((*sheet)->Atlas.SubTextures[2].Name, "both");
}

TEST_F(SheetFiles, AtlasErrorsNameTheFileAndTheSprite) {
    Write("assets/sheet.png", GridPng());
    const std::string atlasPath = (root_ / "assets/sheet.xml").string();
    const std::pair<std::string, std::string> cases[] = {
        {R"(<SubTexture name="hero" x="one"/>)", "sprite \"hero\": SubTexture attribute x: \"one\" is not an integer"},
        {R"(<SubTexture name="hero" frameWidth="1e3"/>)",
         "sprite \"hero\": SubTexture attribute frameWidth: \"1e3\" is not an integer"},
        {R"(<SubTexture name="big" width="1" height="1" frameWidth="100000" frameHeight="2"/>)",
         "sprite \"big\": frame 100000x2 is too large"},
        {R"(<SubTexture name="neg" width="-2" height="1"/>)", "sprite \"neg\" has a negative size"},
        {R"(<SubTexture name="far" x="9" width="1" height="1"/>)", "sprite \"far\" is outside spritesheet bounds"},
    };
    for (const auto& [element, message] : cases) {
        SCOPED_TRACE(element);
        const auto sheet = LoadSpritesheet(Atlas(element));
        ASSERT_FALSE(sheet);
        // Each message is the atlas path, ": ", then the sprite-specific text.
        EXPECT_EQ(sheet.error().Message(), atlasPath + ": " + message);
    }
    const auto broken = LoadSpritesheet(Write("assets/sheet.xml", "<TextureAtlas><SubTexture"));
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().Message().starts_with(atlasPath + ": atlas XML: ")) << broken.error().Message();
}

// Every name the game asks for must be in the generated sheets.
TEST(ShippedSheets, HoldEverySpriteTheGameLooksUp) {
    struct Case {
        const char* sheet;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {"spritesheet-tiles-default.xml", {"hud_player_yellow", "sign_exit"}},
        {"spritesheet-characters-default.xml",
         {"character_green_idle", "character_green_walk_a", "character_green_walk_b",
          "character_green_duck", "character_green_climb_a", "character_green_climb_b",
          "character_green_jump"}},
        {"spritesheet-enemies-default.xml", {"frog_idle", "frog_jump"}},
        {"spritesheet-backgrounds-default.xml", {"background_clouds", "background_solid_cloud"}},
    };
    // Skips rather than fails when the first generated sheet is absent; the other three are
    // assumed to be generated with it.
    if (!fs::exists(AssetPath({cases[0].sheet}))) GTEST_SKIP() << "no generated sheets";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        // A relative path, unlike the fixture tests, so where it resolves depends on the working
        // directory or on how LoadSpritesheet handles relative asset paths.
        const auto sheet = LoadSpritesheet(std::string("assets/") + c.sheet);
        ASSERT_TRUE(sheet) << sheet.error().Message();
        for (const char* name : c.names) {
            const auto sprite = (*sheet)->Sprite(name);
            ASSERT_TRUE(sprite) << sprite.error().Message();
            EXPECT_GT((*sprite)->Width, 0) << name;
            EXPECT_GT((*sprite)->Height, 0) << name;
        }
    }
    // The editor's picker shows the first sprite of each group: for frogs
    // that must be the idle one.
    const auto enemies = LoadSpritesheet("assets/spritesheet-enemies-default.xml");
    ASSERT_TRUE(enemies);
    // Atlas order decides the picker's choice, so only the first "frog" entry is checked, and the
    // loop stops there.
    for (const SubTexture& sub : (*enemies)->Atlas.SubTextures) {
        if (SpriteGroupPrefix(sub.Name) != "frog") continue;
        EXPECT_EQ(sub.Name, "frog_idle");
        break;
    }
}

}  // namespace
}  // namespace cloudhop
