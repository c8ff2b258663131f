#include <cmath>
#include <vector>

#include "generate.hpp"
#include "rng.hpp"

namespace cloudhop::assetgen {

namespace {

constexpr int kStripW = 1024, kStripH = 480;
const Rgba kSkyTop = rgb(100, 150, 200);
const Rgba kSkyLow = rgb(182, 214, 240);
// The colour of the cloud sea; the plain fill below the strip uses it too.
const Rgba kCloudSea = rgb(236, 244, 252);

struct Layer {
    float top, bottom;  // puff centres lie between these heights
    float r_min, r_max;
    Rgba body, rim;
    std::uint64_t seed;
};

int wrap_x(int x) { return ((x % kStripW) + kStripW) % kStripW; }

// Each puff reaches down to the bottom of the strip, so a layer is one
// lumpy bank; puffs are stamped one strip width to each side so it wraps.
void cloud_layer(Image& img, const Layer& l) {
    Rng rng(l.seed);
    Mask m(img.w, img.h);
    for (float x = 0; x < kStripW; x += l.r_min * 1.1f) {
        const float r = rng.range(l.r_min, l.r_max);
        const float y = rng.range(l.top, l.bottom);
        for (int k = -1; k <= 1; ++k) {
            const float cx = x + static_cast<float>(k * kStripW);
            m.circle(cx, y, r);
            m.rect(static_cast<int>(cx - r * 0.7f), static_cast<int>(y), static_cast<int>(cx + r * 0.7f), img.h);
        }
    }
    auto in = [&](int x, int y) { return m.get(wrap_x(x), y); };
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            if (!in(x, y)) continue;
            const bool rim = !in(x, y - 3) || !in(x - 1, y - 2) || !in(x + 1, y - 2);
            img.set(x, y, rim ? l.rim : l.body);
        }
}

// A few small clouds drifting high in the open sky.
void wisps(Image& img, std::uint64_t seed) {
    Rng rng(seed);
    Mask m(img.w, img.h);
    for (int i = 0; i < 5; ++i) {
        const float x = 100.0f + 200.0f * static_cast<float>(i) + rng.range(-40, 40);
        const float y = rng.range(70, 190);
        const float w = rng.range(26, 44);
        for (int k = -1; k <= 1; ++k) {
            const float cx = x + static_cast<float>(k * kStripW);
            m.ellipse(cx, y, w, w * 0.32f);
            m.circle(cx - w * 0.3f, y - w * 0.12f, w * 0.3f);
            m.circle(cx + w * 0.2f, y - w * 0.18f, w * 0.38f);
        }
    }
    auto in = [&](int x, int y) { return m.get(wrap_x(x), y); };
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            if (!in(x, y)) continue;
            Rgba c = rgb(244, 249, 255);
            if (!in(x, y - 2)) c = rgb(255, 255, 255);
            else if (!in(x, y + 3)) c = rgb(208, 226, 246);
            img.set(x, y, c);
        }
}

}  // namespace

std::vector<Sprite> make_backgrounds() {
    Image strip(kStripW, kStripH);
    for (int y = 0; y < kStripH; ++y) {
        // Banded gradient for a crisp, pixel-art sky.
        const int band = y / 16;
        const float t = std::min(1.0f, static_cast<float>(band * 16) / 320.0f);
        strip.fill_rect(0, y, kStripW, y + 1, mix(kSkyTop, kSkyLow, t));
    }
    wisps(strip, 3);
    cloud_layer(strip, {250, 300, 34, 60, rgb(198, 220, 244), rgb(220, 234, 250), 5});
    cloud_layer(strip, {330, 370, 26, 46, rgb(216, 231, 248), rgb(240, 246, 253), 9});
    cloud_layer(strip, {400, 430, 20, 34, kCloudSea, rgb(255, 255, 255), 13});
    // The last rows are exactly the sea colour, so the plain fill joins without a seam.
    strip.fill_rect(0, kStripH - 8, kStripW, kStripH, kCloudSea);
    return {{"background_clouds", strip}, {"background_solid_cloud", Image(64, 64, kCloudSea)}};
}

}  // namespace cloudhop::assetgen
