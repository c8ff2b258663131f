#include <algorithm>
#include <cmath>

#include "generate.hpp"
#include "png_io.hpp"

namespace cloudhop::assetgen {

namespace {

const Rgba kSkyTop = rgb(100, 150, 200);
const Rgba kSkyLow = rgb(182, 214, 240);
const Rgba kFrame = hex(0x2c3e5c);
const Rgba kCloud = rgb(248, 251, 255);
const Rgba kCloudShade = rgb(206, 224, 244);

// Sizes of the hicolor theme's fixed-size directories that desktops look
// in for application icons.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

Image app_icon() {
    constexpr int n = 64;
    Image img(n, n);
    Mask tile(n, n);
    tile.rrect(2, 2, 62, 62, 11);
    fill(img, tile.dilated(1), kFrame);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (tile.get(x, y)) img.set(x, y, mix(kSkyTop, kSkyLow, static_cast<float>(y) / n));

    // A cloud bank along the bottom, with a darker belly.
    Mask cloud(n, n);
    cloud.circle(14, 52, 11).circle(30, 47, 13).circle(48, 51, 12).rect(0, 53, n, n);
    cloud.intersect(tile);
    Mask belly = cloud;
    belly.sub(cloud.shifted(0, -3));
    fill(img, cloud, kCloud);
    fill(img, belly, kCloudShade);

    // The player's head hopping over it, its shadow on the cloud.
    Mask shadow(n, n);
    shadow.ellipse(32, 46, 10, 2.5f);
    shadow.intersect(cloud);
    fill(img, shadow, kCloudShade);
    character_head(img, 32, 25, 15, "green");
    return img;
}

Image resize_icon(const Image& img, int size) {
    Image out(size, size);
    if (size % img.w == 0) {
        const int k = size / img.w;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) out.set(x, y, img.get(x / k, y / k));
        return out;
    }
    // Each output pixel covers a square of the source; every source pixel
    // counts by the area it shares with it, colours weighted by alpha.
    const double scale = static_cast<double>(img.w) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double x0 = x * scale, x1 = (x + 1) * scale, y0 = y * scale, y1 = (y + 1) * scale;
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = static_cast<int>(y0); sy < static_cast<int>(std::ceil(y1)); ++sy)
                for (int sx = static_cast<int>(x0); sx < static_cast<int>(std::ceil(x1)); ++sx) {
                    const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                    const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                    const Rgba c = img.get(sx, sy);
                    const double w = wx * wy * c.a;
                    r += c.r * w;
                    g += c.g * w;
                    b += c.b * w;
                    a += w;
                }
            const double area = scale * scale;
            auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
            if (a > 0) out.set(x, y, {byte(r / a), byte(g / a), byte(b / a), byte(a / area)});
        }
    return out;
}

FileList icon_files(const std::string& app_id) {
    const Image icon = app_icon();
    FileList files;
    for (int size : kSizes) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        files.emplace_back("hicolor/" + dir + "/apps/" + app_id + ".png", encode_png(resize_icon(icon, size)));
    }
    return files;
}

}  // namespace cloudhop::assetgen
