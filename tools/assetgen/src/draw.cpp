/*
 * Builds the shapes shared by tiles, icons and characters: star and heart masks, plus a sparkle,
 * coin, heart and key painted straight into an image. The draw functions combine masks by adding
 * and subtracting shapes, then paint them with part or fill, so each later layer covers the
 * earlier ones.
 */
#include "draw.hpp"

#include <cmath>
#include <numbers>

namespace cloudhop::assetgen {

Mask star_mask(int w, int h, float cx, float cy, float r_out, float r_in, float rot) {
    std::vector<P> pts;
    // Ten points, 36° apart, alternate between the outer and inner radius, starting straight up
    // (−π/2 plus rot) so point 0 is the top tip.
    for (int i = 0; i < 10; ++i) {
        const float a = rot - std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
        const float r = i % 2 == 0 ? r_out : r_in;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    Mask m(w, h);
    m.poly(pts);
    return m;
}

Mask heart_mask(int w, int h, float cx, float cy, float s) {
    Mask m(w, h);
    m.circle(cx - s * 0.5f, cy - s * 0.25f, s * 0.55f);
    m.circle(cx + s * 0.5f, cy - s * 0.25f, s * 0.55f);
    // A triangle from just outside both lobes down to a point 1.05·size below the centre joins the
    // two circles into a heart.
    m.poly({{cx - s * 1.02f, cy - s * 0.1f}, {cx + s * 1.02f, cy - s * 0.1f}, {cx, cy + s * 1.05f}});
    return m;
}

void sparkle(Image& img, int cx, int cy, int arm, Rgba c) {
    // Lights arm pixels on each side of the centre on both axes, so each bar is 2·arm + 1 long;
    // the centre pixel is written twice.
    for (int i = -arm; i <= arm; ++i) {
        img.set(cx + i, cy, c);
        img.set(cx, cy + i, c);
    }
}

void draw_coin(Image& img, float cx, float cy, float r, Rgba base, Rgba outline) {
    Mask m(img.w, img.h);
    m.circle(cx, cy, r);
    part(img, m, material(base, outline), 2, 3, 3);
    Mask ring(img.w, img.h);
    ring.circle(cx, cy, r * 0.68f);
    Mask hole(img.w, img.h);
    // The hole is 2 px smaller than the ring's circle, which leaves a band about 2 px wide at 0.68
    // r.
    hole.circle(cx, cy, r * 0.68f - 2.0f);
    ring.sub(hole);
    fill(img, ring, darken(base, 0.22f));
    Mask bar(img.w, img.h);
    bar.rrect(cx - r * 0.14f, cy - r * 0.42f, cx + r * 0.14f, cy + r * 0.42f, r * 0.1f);
    fill(img, bar, darken(base, 0.22f));
    // A single bright pixel toward the upper left acts as the shine.
    img.set(static_cast<int>(cx - r * 0.45f), static_cast<int>(cy - r * 0.45f), lighten(base, 0.8f));
}

void draw_heart(Image& img, float cx, float cy, float size, Rgba base, Rgba outline) {
    part(img, heart_mask(img.w, img.h, cx, cy, size), material(base, outline), 2, 3, 3);
    Mask shine(img.w, img.h);
    shine.ellipse(cx - size * 0.55f, cy - size * 0.35f, size * 0.18f, size * 0.13f);
    fill(img, shine, lighten(base, 0.7f));
}

void draw_key(Image& img, float cx, float cy, Rgba base, Rgba outline) {
    Mask m(img.w, img.h);
    // The bow is a circle of radius 9 left of centre, with a radius-4 hole cut later; the shaft
    // runs right to cx + 16, and two rects of different depth form the teeth.
    m.circle(cx - 12, cy, 9);
    m.rrect(cx - 6, cy - 3, cx + 16, cy + 3, 1);
    m.rect(static_cast<int>(cx + 8), static_cast<int>(cy + 2), static_cast<int>(cx + 12), static_cast<int>(cy + 9));
    m.rect(static_cast<int>(cx + 13), static_cast<int>(cy + 2), static_cast<int>(cx + 16), static_cast<int>(cy + 7));
    Mask hole(img.w, img.h);
    hole.circle(cx - 12, cy, 4);
    m.sub(hole);
    part(img, m, material(base, outline), 2, 2, 2);
}

}  // namespace cloudhop::assetgen
