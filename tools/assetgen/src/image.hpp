#pragma once
#include <cstdint>
#include <vector>

namespace cloudhop::assetgen {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

constexpr Rgba rgb(int r, int g, int b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 255};
}
constexpr Rgba hex(std::uint32_t v) { return rgb((v >> 16) & 255, (v >> 8) & 255, v & 255); }
// Linear blend from a (t = 0) to b (t = 1); alpha stays that of a.
Rgba mix(Rgba a, Rgba b, float t);
Rgba lighten(Rgba c, float t);
Rgba darken(Rgba c, float t);

struct Image {
    int w = 0, h = 0;
    std::vector<Rgba> px;

    Image() = default;
    Image(int width, int height, Rgba fill = {});
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Rgba get(int x, int y) const { return inside(x, y) ? px[idx(x, y)] : Rgba{}; }
    void set(int x, int y, Rgba c) {
        if (inside(x, y)) px[idx(x, y)] = c;
    }
    void fill_rect(int x0, int y0, int x1, int y1, Rgba c);
    // Copies opaque pixels of src with its top-left at (dx, dy).
    void blit(const Image& src, int dx, int dy);
    Image crop(int x, int y, int width, int height) const;
    Image flipped_h() const;

    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };
    Box opaque_box() const;

private:
    std::size_t idx(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); }
};

struct P {
    float x, y;
};

// A set of pixels, sampled at pixel centres; shapes add into it.
struct Mask {
    int w = 0, h = 0;
    std::vector<std::uint8_t> m;

    Mask() = default;
    Mask(int width, int height) : w(width), h(height), m(static_cast<std::size_t>(width * height), 0) {}
    bool get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && m[static_cast<std::size_t>(y * w + x)]; }
    void set(int x, int y, bool v = true) {
        if (x >= 0 && y >= 0 && x < w && y < h) m[static_cast<std::size_t>(y * w + x)] = v ? 1 : 0;
    }

    Mask& rect(int x0, int y0, int x1, int y1);
    Mask& circle(float cx, float cy, float r);
    Mask& ellipse(float cx, float cy, float rx, float ry);
    Mask& rrect(float x0, float y0, float x1, float y1, float r);
    Mask& poly(const std::vector<P>& pts);
    Mask& capsule(float x0, float y0, float x1, float y1, float r);
    Mask& add(const Mask& o);
    Mask& sub(const Mask& o);
    Mask& intersect(const Mask& o);
    Mask dilated(int r) const;
    Mask shifted(int dx, int dy) const;
    bool empty() const;
};

void fill(Image& img, const Mask& mask, Rgba c);

struct Material {
    Rgba outline, base, light, dark;
};
// Builds a material from one colour: darker rim shade, brighter highlight.
Material material(Rgba base, Rgba outline);

// A cartoon part: an outline ring around the mask, then the mask filled with a
// highlight towards the top-left and a shadow towards the bottom-right.
void part(Image& img, const Mask& mask, const Material& mat, int outline = 2, int light = 3, int shadow = 4);
void shade_fill(Image& img, const Mask& mask, const Material& mat, int light = 3, int shadow = 4);

}  // namespace cloudhop::assetgen
