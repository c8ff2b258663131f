/*
 * Tests a box against the map's solid tiles. Collides walks the tile list and skips tiles whose
 * cell the box does not strictly overlap, along with water, ladder and no-collision classes. A
 * tile with no physics sheet, or no shape for its name, counts as a full block; otherwise
 * PixelsCollide samples the overlap region. Each sample is a world float, turned into a column and
 * row of the tile's shape (mirrored when flipped) and, when a body is given, of the body's shape.
 */
#include <algorithm>
#include <cmath>

#include "engine/commons.hpp"
#include "engine/tile.hpp"

namespace cloudhop {
namespace {

constexpr float TileSizePx = static_cast<float>(TileSize);
// Strictly greater, so an alpha of exactly 10 reads as empty.
constexpr std::uint8_t SolidAlpha = 10;  // alpha above this is solid

// trunc(v) as an index into [0, limit), or false when it falls outside
// (NaN and huge values included).
bool PixelIndex(float v, std::int64_t limit, std::int64_t& index) {
    // The truncation runs in double, and trunc(-0.5) is -0, which passes the test below as index
    // 0. So a sample up to a pixel before the origin still lands on the first column or row.
    const double t = std::trunc(static_cast<double>(v));
    // Written negated so that NaN, for which every comparison is false, is refused.
    if (!(t >= 0 && t < static_cast<double>(limit))) return false;
    index = static_cast<std::int64_t>(t);
    return true;
}

bool SolidAt(const Sprite& sprite, std::int64_t column, std::int64_t row) {
    // Offset of the alpha byte of a 4-byte pixel: column 2, row 1 of a 64-wide image gives (64 +
    // 2) * 4 + 3 = 267. An image shorter than that reads as empty there.
    const auto at = static_cast<std::uint64_t>((row * sprite.Width + column) * 4 + 3);
    return at < sprite.Image.size() && sprite.Image[at] > SolidAlpha;
}

// Steps a sample coordinate by one pixel; false once the float can no
// longer move, as every further sample would be this one again.
bool NextSample(float& v) {
    const float next = v + 1;
    // Near 2^24 and beyond, v + 1 rounds back to v, and the loop would never end.
    if (next == v) return false;
    v = next;
    return true;
}

}  // namespace

bool PixelsCollide(float x, float y, float w, float h, const PlacedTile& tile, const Sprite& shape,
                   const Sprite* body) {
    const float left = GridToWorld(tile.GridX);
    const float top = GridToWorld(tile.GridY);
    // Clips the box to the cell. With the cell at 0 and a box at x 10, w 20, the samples run 10,
    // 11, ... 30, both ends included.
    const float x0 = std::max(x, left);
    const float x1 = std::min(left + TileSizePx, x + w);
    const float y0 = std::max(y, top);
    const float y1 = std::min(top + TileSizePx, y + h);
    for (float py = y0; py <= y1;) {
        for (float px = x0; px <= x1;) {
            std::int64_t column = 0;
            std::int64_t row = 0;
            if (PixelIndex(px - left, shape.Width, column) && PixelIndex(py - top, shape.Height, row)) {
                // Column 0 of a flipped tile reads column Width - 1.
                if (tile.FlippedH) column = shape.Width - column - 1;
                if (SolidAt(shape, column, row)) {
                    // Without a body, any solid tile pixel in the overlap is a hit.
                    if (body == nullptr) return true;
                    std::int64_t bodyColumn = 0;
                    std::int64_t bodyRow = 0;
                    // Body coordinates are taken from the box's own top-left corner.
                    if (PixelIndex(px - x, body->Width, bodyColumn) &&
                        PixelIndex(py - y, body->Height, bodyRow) && SolidAt(*body, bodyColumn, bodyRow)) {
                        return true;
                    }
                }
            }
            if (!NextSample(px)) break;
        }
        if (!NextSample(py)) break;
    }
    return false;
}

bool TileMap::Collides(float x, float y, float w, float h, const Sprite* body) const {
    for (const PlacedTile& t : Tiles) {
        if (!BoxOverlapsCell(x, y, w, h, t)) continue;
        if (IsWaterTile(t.Name) || IsLadderTile(t.Name) || IsNoCollisionTile(t.Name)) continue;
        // With no physics sheet, every overlapped tile of a solid class blocks.
        if (!physicsSheet_) return true;
        const auto it = physicsSheet_->Sprites.find(t.Name);
        // A name the sheet lacks, or a null sprite, blocks the whole cell.
        if (it == physicsSheet_->Sprites.end() || !it->second) return true;
        if (PixelsCollide(x, y, w, h, t, *it->second, body)) return true;
    }
    return false;
}

}  // namespace cloudhop
