/*
 * Draws pixel art in memory. Colours blend by rounding 8-bit channel interpolation. Image holds a
 * row-major RGBA buffer whose get and set clip to its bounds. Mask holds a same-shaped
 * one-byte-per-pixel coverage set: shape methods test pixel centres and return the mask so calls
 * can be chained, and the set operations combine masks. fill or shade_fill turns a mask into
 * paint, and part paints a dilated outline before shading the mask itself.
 */
#include "image.hpp"

#include <algorithm>
#include <cmath>

namespace cloudhop::assetgen {

namespace {
// Rounds a + (b - a) * t and clamps it to 0..255, so a t outside 0..1 extrapolates without
// wrapping; a = 100, b = 200, t = 0.25 gives 125.
std::uint8_t lerp8(std::uint8_t a, std::uint8_t b, float t) {
    const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}
}  // namespace

Rgba mix(Rgba a, Rgba b, float t) { return {lerp8(a.r, b.r, t), lerp8(a.g, b.g, t), lerp8(a.b, b.b, t), a.a}; }
Rgba lighten(Rgba c, float t) { return mix(c, Rgba{255, 255, 255, c.a}, t); }
Rgba darken(Rgba c, float t) { return mix(c, Rgba{20, 16, 40, c.a}, t); }

Image::Image(int width, int height, Rgba fillc)
    : w(width), h(height), px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fillc) {}

// Fills the half-open rectangle [x0, x1) by [y0, y1) clipped to the image, so oversized bounds are
// clipped and an inverted rectangle paints nothing.
void Image::fill_rect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x1); ++x) px[idx(x, y)] = c;
}

void Image::blit(const Image& src, int dx, int dy) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            const Rgba c = src.get(x, y);
            // Any nonzero alpha replaces the destination outright, with no blending, and set drops
            // pixels that land outside this image.
            if (c.a > 0) set(x + dx, y + dy, c);
        }
}

Image Image::crop(int x, int y, int width, int height) const {
    Image out(width, height);
    for (int yy = 0; yy < height; ++yy)
        for (int xx = 0; xx < width; ++xx) out.set(xx, yy, get(x + xx, y + yy));
    return out;
}

Image Image::flipped_h() const {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.set(w - 1 - x, y, get(x, y));
    return out;
}

Image::Box Image::opaque_box() const {
    // Starts inverted so the first pixel with alpha above 10 sets all four edges; if no pixel
    // qualifies the box stays empty and a zero box is returned.
    Box b{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[idx(x, y)].a > 10) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    if (b.empty()) return {};
    return b;
}

Mask& Mask::rect(int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x1); ++x) set(x, y);
    return *this;
}

Mask& Mask::circle(float cx, float cy, float r) { return ellipse(cx, cy, r, r); }

Mask& Mask::ellipse(float cx, float cy, float rx, float ry) {
    if (rx <= 0 || ry <= 0) return *this;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / rx;
            const float dy = (static_cast<float>(y) + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) set(x, y);
        }
    return *this;
}

Mask& Mask::rrect(float x0, float y0, float x1, float y1, float r) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            if (px < x0 || px > x1 || py < y0 || py > y1) continue;
            // Nearest point of the rectangle shrunk by r on every side; keeping pixels within r of
            // it rounds the corners and leaves the edges straight, and r = 0 gives the plain
            // rectangle.
            const float qx = std::clamp(px, x0 + r, x1 - r), qy = std::clamp(py, y0 + r, y1 - r);
            if ((px - qx) * (px - qx) + (py - qy) * (py - qy) <= r * r) set(x, y);
        }
    return *this;
}

Mask& Mask::poly(const std::vector<P>& pts) {
    const std::size_t n = pts.size();
    if (n < 3) return *this;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            bool in = false;
            // Even-odd ray cast: each edge straddling row py that crosses it to the right of px
            // toggles in. The straddle test also guarantees b.y != a.y before the division.
            for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                const P a = pts[i], b = pts[j];
                if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) in = !in;
            }
            if (in) set(x, y);
        }
    return *this;
}

Mask& Mask::capsule(float x0, float y0, float x1, float y1, float r) {
    const float vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float px = static_cast<float>(x) + 0.5f - x0, py = static_cast<float>(y) + 0.5f - y0;
            // Projects the pixel onto the segment, clamped to its ends, so the shape is all points
            // within r of it; a zero-length segment gives a circle around (x0, y0).
            const float t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0f, 1.0f) : 0.0f;
            const float dx = px - t * vx, dy = py - t * vy;
            if (dx * dx + dy * dy <= r * r) set(x, y);
        }
    return *this;
}

Mask& Mask::add(const Mask& o) {
    for (std::size_t i = 0; i < m.size() && i < o.m.size(); ++i) m[i] = m[i] | o.m[i];
    return *this;
}
Mask& Mask::sub(const Mask& o) {
    for (std::size_t i = 0; i < m.size() && i < o.m.size(); ++i)
        if (o.m[i]) m[i] = 0;
    return *this;
}
Mask& Mask::intersect(const Mask& o) {
    for (std::size_t i = 0; i < m.size() && i < o.m.size(); ++i) m[i] = m[i] & o.m[i];
    return *this;
}

Mask Mask::dilated(int r) const {
    Mask out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!get(x, y)) continue;
            // The + 1 rounds the disc outward: with r = 1 all nine cells of the 3 by 3 square pass
            // (corner 2 <= 2); with r = 2 the (1, 2) offsets pass (5 <= 5) but (2, 2) does not
            // (8).
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    if (dx * dx + dy * dy <= r * r + 1) out.set(x + dx, y + dy);
        }
    return out;
}

Mask Mask::shifted(int dx, int dy) const {
    Mask out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (get(x, y)) out.set(x + dx, y + dy);
    return out;
}

bool Mask::empty() const {
    return std::none_of(m.begin(), m.end(), [](std::uint8_t v) { return v != 0; });
}

void fill(Image& img, const Mask& mask, Rgba c) {
    for (int y = 0; y < mask.h; ++y)
        for (int x = 0; x < mask.w; ++x)
            if (mask.get(x, y)) img.set(x, y, c);
}

Material material(Rgba base, Rgba outline) { return {outline, base, lighten(base, 0.35f), darken(base, 0.25f)}; }

void shade_fill(Image& img, const Mask& mask, const Material& mat, int light, int shadow) {
    for (int y = 0; y < mask.h; ++y)
        for (int x = 0; x < mask.w; ++x) {
            if (!mask.get(x, y)) continue;
            Rgba c = mat.base;
            // A pixel is shadow when the probe shadow rows down and shadow / 2 columns right
            // leaves the mask; with 4 that probe is (x + 2, y + 4). Otherwise the probe up-left,
            // (x - 1, y - 3) for 3, picks the highlight. Shadow wins where both apply, and 0 turns
            // either off.
            if (shadow > 0 && !mask.get(x + shadow / 2, y + shadow)) c = mat.dark;
            else if (light > 0 && !mask.get(x - light / 2, y - light)) c = mat.light;
            img.set(x, y, c);
        }
}

void part(Image& img, const Mask& mask, const Material& mat, int outline, int light, int shadow) {
    if (outline > 0) fill(img, mask.dilated(outline), mat.outline);
    shade_fill(img, mask, mat, light, shadow);
}

}  // namespace cloudhop::assetgen
