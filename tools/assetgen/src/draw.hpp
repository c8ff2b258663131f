#pragma once
#include <vector>

#include "image.hpp"

namespace cloudhop::assetgen {

// Shared shapes for tiles, icons and characters.
Mask star_mask(int w, int h, float cx, float cy, float r_out, float r_in, float rot = 0.0f);
Mask heart_mask(int w, int h, float cx, float cy, float size);
// Small four-point twinkle of light.
void sparkle(Image& img, int cx, int cy, int arm, Rgba c);
// A coin seen face on, centred at (cx, cy).
void draw_coin(Image& img, float cx, float cy, float r, Rgba base, Rgba outline);
void draw_heart(Image& img, float cx, float cy, float size, Rgba base, Rgba outline);
void draw_key(Image& img, float cx, float cy, Rgba base, Rgba outline);

}  // namespace cloudhop::assetgen
