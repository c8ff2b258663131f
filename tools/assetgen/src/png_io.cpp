/*
 * Wraps libpng to encode an Image as 8-bit RGBA PNG bytes in memory, and to decode PNG bytes back
 * into an Image. Both directions replace libpng's file I/O with callbacks. Writing appends to a
 * byte vector. Reading moves a Reader cursor over the input and raises a libpng error if it would
 * run past the end. Errors inside libpng jump back to the setjmp in each function, which frees the
 * libpng structs and returns an empty vector or nullopt.
 */
#include "png_io.hpp"

#include <png.h>

#include <cstring>

namespace cloudhop::assetgen {

namespace {
// Write callback. The io pointer is the output vector registered by png_set_write_fn in
// encode_png.
void append_bytes(png_structp png, png_bytep data, png_size_t len) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + len);
}
void no_flush(png_structp) {}

struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos = 0;
};
// png_error jumps back to decode_png's setjmp, so a short input ends decoding instead of reading
// past the buffer.
void read_bytes(png_structp png, png_bytep data, png_size_t len) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (r->pos + len > r->bytes->size()) png_error(png, "truncated PNG");
    std::memcpy(data, r->bytes->data() + r->pos, len);
    r->pos += len;
}
}  // namespace

std::vector<std::uint8_t> encode_png(const Image& img) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The jump target must be set before any libpng call that can fail. On failure the partial
    // output is thrown away and an empty vector is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append_bytes, no_flush);
    // The highest zlib level trades encode time for smaller files.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.w), static_cast<png_uint_32>(img.h), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row buffer, 4 bytes per pixel, is reused for every line. Each pixel's Rgba is copied
    // into it as its 4 bytes.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(img.w) * 4);
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            // Fully transparent pixels carry no colour, which also compresses better.
            const Rgba c = img.get(x, y);
            const Rgba v = c.a == 0 ? Rgba{} : c;
            std::memcpy(&row[static_cast<std::size_t>(x) * 4], &v, 4);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::optional<Image> decode_png(const std::vector<std::uint8_t>& bytes, std::string* error) {
    // The 8-byte signature check rejects non-PNG input before any libpng struct is created. This
    // also covers inputs shorter than 8 bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        if (error) *error = "not a PNG file";
        return std::nullopt;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Reader reader{&bytes};
    Image img;
    // From here on, any libpng error frees both structs and reports a corrupt file. img is
    // declared before setjmp so that the jump does not skip its construction.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error) *error = "corrupt PNG file";
        return std::nullopt;
    }
    png_set_read_fn(png, &reader, read_bytes);
    png_read_info(png, info);
    // These transforms make every input arrive as 8-bit RGBA. Palette and low-bit-depth data are
    // expanded, 16-bit channels are cut to 8 bits, grey becomes RGB, and an opaque alpha of 0xff
    // is added after the colour when the file has none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Updating the info after the transforms makes rowbytes report the transformed
    // 4-byte-per-pixel width. The loop below indexes the row with that width.
    png_read_update_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    img = Image(w, h);
    std::vector<std::uint8_t> row(png_get_rowbytes(png, info));
    for (int y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &row[static_cast<std::size_t>(x) * 4];
            img.set(x, y, Rgba{p[0], p[1], p[2], p[3]});
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return img;
}

}  // namespace cloudhop::assetgen
