#pragma once
#include <string_view>

#include "image.hpp"

namespace cloudhop::assetgen {

constexpr int kGlyphW = 5, kGlyphH = 7;
// Adds the glyphs of text (digits, a few capitals, "x") to the mask, each
// pixel drawn as a scale × scale square, glyphs one unit apart.
void text_mask(Mask& m, std::string_view text, int x, int y, int scale);
int text_width(std::string_view text, int scale);

}  // namespace cloudhop::assetgen
