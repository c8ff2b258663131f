/*
 * Loads a sprite sheet by reading a TextureAtlas XML file, decoding the PNG it names, and cutting
 * each SubTexture into a premultiplied sprite. Atlas integers are parsed strictly. Each rectangle
 * is checked against the image, then turned back if it was stored rotated and put back into its
 * frame when the atlas gives one. Decoding runs libpng behind its own checks: chunk lengths are
 * checked against the file, the image size is capped before anything is allocated, and pixels are
 * converted to RGBA at 8 or 16 bits. Every libpng longjmp lands in a small function that holds no
 * C++ objects.
 */
#include "world/art/spritesheet.hpp"

#include <png.h>
#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <csetjmp>
#include <cstring>

#include "world/base/assets.hpp"
#include "world/base/files.hpp"

namespace cloudhop {
namespace {

// Anything larger is refused before a single pixel is allocated.
constexpr std::uint64_t MaxImagePixels = 16384ull * 16384ull;
// Frames come from the atlas alone, not from image bytes, so they get
// limits of their own: per sprite and for the whole sheet.
constexpr std::int64_t MaxFrameSide = 16384;
constexpr std::uint64_t MaxFramePixels = 4096ull * 4096ull;
// The sheet limit, four largest frames in all, is checked against a running total that CutSprite
// keeps over one sheet.
constexpr std::uint64_t MaxSheetFramePixels = 4 * MaxFramePixels;

// Like a Go integer field read from an XML attribute: surrounding spaces are
// ignored and an empty value is 0.
Result<std::int64_t> ParseInt64Attribute(const pugi::xml_node& node, const char* attribute) {
    // A missing attribute gives an empty value and so parses as 0.
    std::string_view text = node.attribute(attribute).value();
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (text.empty()) return 0;
    std::string_view digits = text;
    // The digit check runs on a copy that has lost one sign, so "+-5" is still refused. from_chars
    // does not take a leading '+', so the sign is also stripped from text itself. Example: " +12 "
    // gives 12, while "12px" and "-" fail.
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value too large for int64, such as a 20-digit number, sets ec and fails here.
    if (!allDigits || ec != std::errc() || end != text.data() + text.size()) {
        return Fail(Errorf("sprite %q: SubTexture attribute %s: %q is not an integer",
                           node.attribute("name").value(), attribute, node.attribute(attribute).value()));
    }
    return value;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Atlas tools name sprites after their files; the game asks without ".png".
std::string SpriteName(std::string_view name) {
    constexpr std::string_view suffix = ".png";
    // Only one suffix is removed, in any case: "Hero.PNG" becomes "Hero", and "a.png.png" becomes
    // "a.png".
    if (name.size() >= suffix.size() && EqualsIgnoringCase(name.substr(name.size() - suffix.size()), suffix)) {
        name.remove_suffix(suffix.size());
    }
    return std::string(name);
}

Result<cloudhop::SubTexture> ParseSubTexture(const pugi::xml_node& node) {
    cloudhop::SubTexture sub;
    sub.Name = SpriteName(node.attribute("name").value());
    // Missing attributes read as 0, so a SubTexture without frame attributes has no frame as far
    // as HasFrame is concerned.
    const std::pair<const char*, std::int64_t*> fields[] = {
        {"x", &sub.X},           {"y", &sub.Y},           {"width", &sub.Width},
        {"height", &sub.Height}, {"frameX", &sub.FrameX}, {"frameY", &sub.FrameY},
        {"frameWidth", &sub.FrameWidth}, {"frameHeight", &sub.FrameHeight}};
    for (const auto& [attribute, field] : fields) {
        auto value = ParseInt64Attribute(node, attribute);
        if (!value) return Fail(value.error());
        *field = *value;
    }
    const std::string_view rotated = node.attribute("rotated").value();
    // Rotated holds only for "true" in any case or for "1"; any other value, or no value, means
    // false.
    sub.Rotated = EqualsIgnoringCase(rotated, "true") || rotated == "1";
    return sub;
}

// A zero or negative frame size leaves the sprite exactly as it was cut.
bool HasFrame(const cloudhop::SubTexture& sub) { return sub.FrameWidth > 0 && sub.FrameHeight > 0; }

// The rectangle turned back a quarter turn counter-clockwise.
SpritePtr Unrotated(const Sprite& stored, std::string name) {
    auto sprite = std::make_shared<Sprite>();
    sprite->Name = std::move(name);
    // Width and height swap. For example, a stored sprite 3 wide and 2 tall becomes 2 wide and 3
    // tall, and its output pixel (0, 0) comes from the stored pixel (2, 0).
    sprite->Width = stored.Height;
    sprite->Height = stored.Width;
    sprite->Image.resize(stored.Image.size());
    for (std::int64_t r = 0; r < sprite->Height; ++r) {
        for (std::int64_t c = 0; c < sprite->Width; ++c) {
            // Turning clockwise took (c, r) to (storedWidth - 1 - r, c).
            const std::int64_t sc = stored.Width - 1 - r;
            const std::int64_t sr = c;
            std::copy_n(&stored.Image[static_cast<size_t>((sr * stored.Width + sc) * 4)], 4,
                        &sprite->Image[static_cast<size_t>((r * sprite->Width + c) * 4)]);
        }
    }
    return sprite;
}

// The trimmed sprite put back into its transparent frame.
SpritePtr Framed(const Sprite& trimmed, const cloudhop::SubTexture& sub) {
    auto sprite = std::make_shared<Sprite>();
    sprite->Name = trimmed.Name;
    sprite->Width = sub.FrameWidth;
    sprite->Height = sub.FrameHeight;
    // Zero bytes are transparent in premultiplied RGBA, so the frame around the trimmed pixels is
    // see-through.
    sprite->Image.assign(static_cast<size_t>(sub.FrameWidth * sub.FrameHeight * 4), 0);
    for (std::int64_t r = 0; r < trimmed.Height; ++r) {
        for (std::int64_t c = 0; c < trimmed.Width; ++c) {
            // Parts that a broken atlas puts outside the frame are cut off.
            const std::int64_t dc = c - sub.FrameX;
            const std::int64_t dr = r - sub.FrameY;
            if (dc < 0 || dr < 0 || dc >= sprite->Width || dr >= sprite->Height) continue;
            std::copy_n(&trimmed.Image[static_cast<size_t>((r * trimmed.Width + c) * 4)], 4,
                        &sprite->Image[static_cast<size_t>((dr * sprite->Width + dc) * 4)]);
        }
    }
    return sprite;
}

// The sprite as it was before the atlas tool trimmed and turned it.
Result<SpritePtr> CutSprite(const RGBAImage& image, const cloudhop::SubTexture& sub,
                            std::uint64_t& framePixels) {
    // LoadSpritesheet has already refused negative sizes and rectangles outside the image, so the
    // whole rectangle is read from the image.
    SpritePtr sprite = NewSpriteFromSubTexture(image, sub.Name, sub.X, sub.Y, sub.Width, sub.Height);
    if (sub.Rotated) sprite = Unrotated(*sprite, sub.Name);
    if (!HasFrame(sub)) return sprite;
    const auto pixels = static_cast<std::uint64_t>(sub.FrameWidth) * static_cast<std::uint64_t>(sub.FrameHeight);
    // Because of short-circuit order, the running total grows only for frames that pass the three
    // per-frame limits. The total is compared after each addition, so the sheet fails on the frame
    // that pushes it past the limit.
    if (sub.FrameWidth > MaxFrameSide || sub.FrameHeight > MaxFrameSide || pixels > MaxFramePixels ||
        (framePixels += pixels) > MaxSheetFramePixels) {
        return Fail(Errorf("sprite %q: frame %dx%d is too large", sub.Name, sub.FrameWidth, sub.FrameHeight));
    }
    return Framed(*sprite, sub);
}

// libpng reports failures by longjmp. Every setjmp sits in a function that
// holds no C++ objects of its own; all state lives in this struct, owned by
// the caller, so no destructor is ever skipped.
struct PngDecoder {
    // The view must stay valid for the whole decode, because PngRead copies straight out of it.
    std::string_view bytes;
    // The read offset into bytes; PngRead advances it and never moves it past the end.
    size_t position = 0;
    // PngError fills this buffer, and callers format it into their messages after a failed setjmp
    // section.
    char error[256] = {};
    png_structp png = nullptr;
    png_infop info = nullptr;
    int fileDepth = 0;  // as the file has it, before any conversion

    // This runs on every return from DecodePNGBytes, after a failure as well, once the reader
    // structs exist.
    ~PngDecoder() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// The error pointer is the PngDecoder that DecodePNGBytes registered. The message is cut to fit
// the buffer. png_longjmp goes back to the setjmp in ReadPngHeader or ReadPngRows, and that
// function then returns false.
void PngError(png_structp png, png_const_charp message) {
    auto* decoder = static_cast<PngDecoder*>(png_get_error_ptr(png));
    std::snprintf(decoder->error, sizeof decoder->error, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, so they never stop a decode.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* decoder = static_cast<PngDecoder*>(png_get_io_ptr(png));
    // Comparing size - position avoids adding to the offset. A short file goes through png_error
    // and then PngError.
    if (decoder->bytes.size() - decoder->position < length) png_error(png, "unexpected end of file");
    std::memcpy(out, decoder->bytes.data() + decoder->position, length);
    decoder->position += length;
}

// Reads the header and sets up the conversion to straight RGBA, 8 bits per
// channel, or 16 where the file has them.
bool ReadPngHeader(PngDecoder& d) {
    // setjmp returns nonzero only when PngError jumps back here.
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_read_info(d.png, d.info);
    const int colourType = png_get_color_type(d.png, d.info);
    const int bitDepth = png_get_bit_depth(d.png, d.info);
    d.fileDepth = bitDepth;
    // Palette and grey images, including those with 1, 2 or 4 bits per pixel, are widened to RGB,
    // and a tRNS chunk becomes a real alpha channel.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(d.png);
    const bool hasTrns = png_get_valid(d.png, d.info, PNG_INFO_tRNS) != 0;
    if (hasTrns) png_set_tRNS_to_alpha(d.png);
    // PNG stores 16-bit samples big-endian, so they are swapped on little-endian hosts to be read
    // as native uint16.
    if (bitDepth == 16 && std::endian::native == std::endian::little) png_set_swap(d.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(d.png);
    }
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTrns) {
        // Without alpha or tRNS, a fully opaque alpha channel is added after each pixel, so every
        // output pixel has four channels.
        png_set_filler(d.png, 0xFFFF, PNG_FILLER_AFTER);
    }
    // This lets png_read_image return interlaced images already de-interlaced.
    png_set_interlace_handling(d.png);
    // After this update, the row size and bit depth that DecodePNGBytes reads reflect the
    // conversions above.
    png_read_update_info(d.png, d.info);
    return true;
}

std::uint32_t BigEndian32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// libpng takes a chunk's declared length on trust and may allocate it
// before it finds the file too short; so every chunk must fit in the bytes
// that are there before libpng sees any.
Result<> CheckChunkLengths(std::string_view bytes, const std::string& path) {
    // The scan starts after the 8-byte signature.
    size_t at = 8;
    while (bytes.size() - at >= 8) {
        const std::uint32_t length = BigEndian32(bytes.data() + at);
        const std::string_view type = bytes.substr(at + 4, 4);
        const size_t left = bytes.size() - at - 8;
        // 0x7FFFFFFF is the largest chunk length PNG allows. Example: in a 100-byte file, a chunk
        // at offset 8 with length 80 leaves left = 84, and since 80 <= 84 - 4 it fits exactly.
        if (length > 0x7FFFFFFFu || left < 4 || length > left - 4) {
            return Fail(Errorf("png %s: chunk %q of %d bytes runs past the end of the file", path,
                               std::string(type), length));
        }
        // Each chunk takes 12 bytes beyond its data: 4 for the length, 4 for the type and 4 for
        // the CRC.
        at += 12 + size_t{length};
        // Bytes after IEND are not scanned. The loop also stops once fewer than 8 bytes remain.
        if (type == "IEND") break;
    }
    return {};
}

bool ReadPngRows(PngDecoder& d, png_bytepp rows) {
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_read_image(d.png, rows);
    // A null info struct means chunks after the image data are read past without being stored.
    png_read_end(d.png, nullptr);
    return true;
}

}  // namespace

Result<SpritePtr> Spritesheet::Sprite(std::string_view name) const {
    // An unknown name is an error, not a null sprite.
    const auto found = Sprites.find(std::string(name));
    if (found == Sprites.end()) return Fail(Errorf("sprite %q not found", name));
    return found->second;
}

Result<TextureAtlas> ParseTextureAtlas(std::string_view xml) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        return Fail(Errorf("atlas XML: %s at offset %d", parsed.description(), parsed.offset));
    }
    const pugi::xml_node root = doc.document_element();
    if (root.empty()) return Fail(Errorf("atlas XML: no root element"));
    if (std::string_view(root.name()) != "TextureAtlas") {
        return Fail(Errorf("expected element type <TextureAtlas> but have <%s>", root.name()));
    }
    TextureAtlas atlas;
    atlas.ImagePath = root.attribute("imagePath").value();
    // Only SubTexture children are read, in document order; other elements are ignored. A missing
    // imagePath reads as an empty string.
    for (const pugi::xml_node& node : root.children("SubTexture")) {
        auto sub = ParseSubTexture(node);
        if (!sub) return Fail(sub.error());
        atlas.SubTextures.push_back(std::move(*sub));
    }
    return atlas;
}

Result<RGBAImage> DecodePNGBytes(std::string_view bytes, const std::string& path, const PngHeaderCheck& check) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        return Fail(Errorf("png %s: not a PNG file", path));
    }
    // The chunk lengths are checked before libpng is created, so libpng never sees a declared
    // length longer than the file.
    if (auto fits = CheckChunkLengths(bytes, path); !fits) return Fail(fits.error());
    PngDecoder d;
    d.bytes = bytes;
    // &d becomes the error pointer that PngError reads to find the message buffer.
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, PngError, PngWarning);
    if (d.png == nullptr) return Fail(Errorf("png %s: cannot create reader", path));
    d.info = png_create_info_struct(d.png);
    if (d.info == nullptr) return Fail(Errorf("png %s: cannot create reader", path));
    png_set_read_fn(d.png, &d, PngRead);
    // Only the pixels matter here: text, colour profiles and the like are
    // skipped unread, and no chunk may make libpng allocate more than the
    // file holds.
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // The 64 KiB floor keeps normal chunk buffers allowed for very small files.
    png_set_chunk_malloc_max(d.png, std::max<size_t>(bytes.size(), 64 * 1024));

    if (!ReadPngHeader(d)) return Fail(Errorf("png %s: %s", path, std::string(d.error)));
    const std::uint64_t width = png_get_image_width(d.png, d.info);
    const std::uint64_t height = png_get_image_height(d.png, d.info);
    // Each side is at most 32 bits, so the product cannot overflow 64 bits. Images that are too
    // large are refused before any pixel buffer exists.
    if (width == 0 || height == 0 || width * height > MaxImagePixels) {
        return Fail(Errorf("png %s: image size %dx%d is too large", path, width, height));
    }
    if (check) {
        // The check sees the depth stored in the file, not the converted one, and can refuse the
        // image before pixels are allocated.
        const PngHeader header{static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), d.fileDepth};
        if (auto accepted = check(header); !accepted) return Fail(accepted.error());
    }
    const bool deep = png_get_bit_depth(d.png, d.info) == 16;
    // After conversion, a row must be exactly four channels of 1 or 2 bytes each. Anything else
    // would make the row pointers below wrong.
    if (png_get_rowbytes(d.png, d.info) != width * (deep ? 8 : 4)) {
        return Fail(Errorf("png %s: unexpected row size after conversion", path));
    }

    RGBAImage image;
    image.Width = static_cast<std::int64_t>(width);
    image.Height = static_cast<std::int64_t>(height);
    const size_t samples = static_cast<size_t>(width * height * 4);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    if (deep) {
        image.Pixels16.resize(samples);
        auto* base = reinterpret_cast<png_bytep>(image.Pixels16.data());
        // Rows point straight into the vector, so libpng writes in place. A 16-bit row is width *
        // 8 bytes long.
        for (size_t r = 0; r < rows.size(); ++r) rows[r] = base + r * width * 8;
    } else {
        image.Pixels.resize(samples);
        for (size_t r = 0; r < rows.size(); ++r) rows[r] = image.Pixels.data() + r * width * 4;
    }
    if (!ReadPngRows(d, rows.data())) return Fail(Errorf("png %s: %s", path, std::string(d.error)));
    if (deep) {
        image.Pixels.resize(samples);
        // Each 8-bit value is the high byte of its 16-bit sample; for example 0x80FF becomes 0x80.
        for (size_t i = 0; i < samples; ++i) image.Pixels[i] = static_cast<std::uint8_t>(image.Pixels16[i] >> 8);
    }
    return image;
}

Result<RGBAImage> DecodePNG(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return Fail(bytes.error());
    // No header check is passed here.
    return DecodePNGBytes(*bytes, path);
}

Result<> validateSubTexture(const RGBAImage& image, std::string_view name, std::int64_t x,
                            std::int64_t y, std::int64_t width, std::int64_t height) {
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    // Corners beyond the integer range are certainly outside the image.
    const bool overflow = __builtin_add_overflow(x, width, &right) ||
                          __builtin_add_overflow(y, height, &bottom);
    if (!overflow) {
        // A zero-sized rectangle is accepted at any position whose corner does not overflow.
        if (width == 0 || height == 0) return {};
        const std::int64_t minX = std::min(x, right), maxX = std::max(x, right);
        const std::int64_t minY = std::min(y, bottom), maxY = std::max(y, bottom);
        // The right and bottom edges are exclusive, so they may equal Width and Height. Example: x
        // = 10 with width = -4 spans 6 to 10.
        if (minX >= 0 && minY >= 0 && maxX <= image.Width && maxY <= image.Height) return {};
    }
    return Fail(Errorf("sprite %q is outside spritesheet bounds", name));
}

std::string SpriteGroupPrefix(std::string_view name) {
    // Example: "frog_idle_1" gives "frog"; a name with no underscore is returned whole.
    return std::string(name.substr(0, name.find('_')));
}

Result<SpritesheetPtr> LoadSpritesheet(const std::string& path) {
    const std::string atlasPath = resolveAssetPath(path);
    auto xml = ReadWholeFile(atlasPath);
    if (!xml) return Fail(xml.error());
    auto atlas = ParseTextureAtlas(*xml);
    if (!atlas) return Fail(Errorf("%s: %w", atlasPath, atlas.error()));

    // A relative image path is taken from the atlas file's directory.
    const std::string imagePath = atlas->ImagePath.starts_with("/")
                                      ? atlas->ImagePath
                                      : JoinPath({DirName(atlasPath), atlas->ImagePath});
    auto image = DecodePNG(imagePath);
    if (!image) return Fail(image.error());

    auto sheet = std::make_shared<Spritesheet>();
    sheet->Image = std::move(*image);
    sheet->Atlas = std::move(*atlas);
    // One running total covers every frame of this sheet; CutSprite adds to it and checks it.
    std::uint64_t framePixels = 0;
    for (const cloudhop::SubTexture& sub : sheet->Atlas.SubTextures) {
        // A negative size would make a sprite that nothing can draw or test.
        if (sub.Width < 0 || sub.Height < 0) {
            return Fail(Errorf("%s: sprite %q has a negative size", atlasPath, sub.Name));
        }
        auto valid = validateSubTexture(sheet->Image, sub.Name, sub.X, sub.Y, sub.Width, sub.Height);
        if (!valid) return Fail(Errorf("%s: %w", atlasPath, valid.error()));
        auto sprite = CutSprite(sheet->Image, sub, framePixels);
        if (!sprite) return Fail(Errorf("%s: %w", atlasPath, sprite.error()));
        // If two SubTextures share a name, the later one replaces the earlier one.
        sheet->Sprites[sub.Name] = std::move(*sprite);
    }
    // Decoding kept 16-bit pixels only for cutting.
    sheet->Image.Pixels16 = {};
    return SpritesheetPtr(std::move(sheet));
}

}  // namespace cloudhop
