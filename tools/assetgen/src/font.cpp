/*
 * Rasterises text into a Mask with a built-in 5×7 bitmap font and measures its width. Each glyph
 * is seven row strings in which '#' marks a lit cell. text_mask draws each cell as a scale-sized
 * square and moves right by a per-character step, and text_width adds up those same steps.
 */
#include "font.hpp"

#include <array>

namespace cloudhop::assetgen {

namespace {
struct Glyph {
    char c;
    std::array<const char*, kGlyphH> rows;
};

constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'I', {"###..", ".#...", ".#...", ".#...", ".#...", ".#...", "###.."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
};

// Linear lookup; a character missing from kGlyphs returns null, so nothing is drawn for it.
const Glyph* glyph(char c) {
    for (const auto& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// 'I' is three cells wide, so it steps 4; every other character steps 6, five cells plus a
// one-cell gap.
int advance(char c) { return c == 'I' ? 4 : kGlyphW + 1; }
}  // namespace

void text_mask(Mask& m, std::string_view text, int x, int y, int scale) {
    for (char c : text) {
        if (const Glyph* g = glyph(c))
            for (int row = 0; row < kGlyphH; ++row)
                for (int col = 0; col < kGlyphW; ++col)
                    if (g->rows[static_cast<std::size_t>(row)][col] == '#')
                        m.rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale);
        // The step applies even to characters without a glyph, so a space leaves a blank of
        // 6·scale.
        x += advance(c) * scale;
    }
}

int text_width(std::string_view text, int scale) {
    int w = 0;
    for (char c : text) w += advance(c) * scale;
    // Drops the gap after the last character, e.g. "10" at scale 2 is 12 + 12 − 2 = 22; empty text
    // is 0.
    return text.empty() ? 0 : w - scale;
}

}  // namespace cloudhop::assetgen
