/*
 * Encodes an RGBA image as PNG bytes in memory with libpng's simplified writer, after checking
 * that the buffer holds exactly four bytes per pixel.
 */
#include "world/art/png_write.hpp"

#include <png.h>

#include <cstring>

namespace cloudhop {

Result<std::string> EncodePNG(const RGBAImage& image) {
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<size_t>(image.Width * image.Height * 4)) {
        return Fail(Errorf("png: %dx%d image with %d bytes of pixels", image.Width, image.Height, image.Pixels.size()));
    }
    // libpng's simplified writer: no longjmp through our frames.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the byte count it needs in size; the second call
    // fills a string of that length.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.Pixels.data(), 0, nullptr)) {
        return Fail(Errorf("png: %s", png.message));
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.Pixels.data(), 0, nullptr)) {
        return Fail(Errorf("png: %s", png.message));
    }
    out.resize(size);
    return out;
}

}  // namespace cloudhop
