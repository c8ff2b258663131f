#include <algorithm>
#include <cmath>
#include <optional>

#include "world/play/blocks/special.hpp"
#include "world/base/commons.hpp"
#include "world/level/tile.hpp"

namespace cloudhop {
namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

constexpr float TileSizePx = static_cast<float>(TileSize);
constexpr float LogicalHeightPx = static_cast<float>(LogicalHeight);
constexpr std::uint8_t SolidAlpha = 10;  // alpha above this is solid

// Below this magnitude every cell edge 64 * g near a box is an exact float,
// so the cells a box can overlap follow from its edges.
constexpr float ExactCellLimit = 4194304.0f;  // 2^22

bool Exact(float v) { return std::fabs(v) < ExactCellLimit; }  // false for NaN

// A walk over the cells costs more than one over the list beyond this.
size_t CellWalkLimit(size_t tiles) { return std::max<size_t>(16, 2 * tiles); }

// Caches of solid masks for sprites that come and go (a body's changing
// frames) are dropped wholesale past this size.
constexpr size_t MaskCacheLimit = 4096;


// trunc(v) as an index into [0, limit), or false when it falls outside
// (NaN and huge values included).
bool PixelIndex(float v, std::int64_t limit, std::int64_t& index) {
    const double t = std::trunc(static_cast<double>(v));
    if (!(t >= 0 && t < static_cast<double>(limit))) return false;
    index = static_cast<std::int64_t>(t);
    return true;
}

bool SolidAt(const Sprite& sprite, std::int64_t column, std::int64_t row) {
    // Wide arithmetic: a hand-made sprite may claim any size.
    const UInt128 at = (static_cast<UInt128>(row) * static_cast<UInt128>(sprite.Width) + static_cast<UInt128>(column)) * 4 + 3;
    return at < sprite.Image.size() && sprite.Image[static_cast<size_t>(at)] > SolidAlpha;
}

// Steps a sample coordinate by one pixel; false once the float can no
// longer move, as every further sample would be this one again.
bool NextSample(float& v) {
    const float next = v + 1;
    if (next == v) return false;
    v = next;
    return true;
}

}  // namespace

bool PixelsCollide(float x, float y, float w, float h, const PlacedTile& tile, const Sprite& shape,
                   const Sprite* body) {
    const float left = GridToWorld(tile.GridX);
    const float top = GridToWorld(tile.GridY);
    const float x0 = std::max(x, left);
    const float x1 = std::min(left + TileSizePx, x + w);
    const float y0 = std::max(y, top);
    const float y1 = std::min(top + TileSizePx, y + h);
    for (float py = y0; py <= y1;) {
        for (float px = x0; px <= x1;) {
            std::int64_t column = 0;
            std::int64_t row = 0;
            if (PixelIndex(px - left, shape.Width, column) && PixelIndex(py - top, shape.Height, row)) {
                if (tile.FlippedH) column = shape.Width - column - 1;
                if (SolidAt(shape, column, row)) {
                    if (body == nullptr) return true;
                    std::int64_t bodyColumn = 0;
                    std::int64_t bodyRow = 0;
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

SolidMask MakeSolidMask(const Sprite& sprite) {
    SolidMask mask;
    mask.Width = sprite.Width;
    mask.Height = sprite.Height;
    if (sprite.Width <= 0 || sprite.Height <= 0) return mask;
    const auto pixels = static_cast<UInt128>(sprite.Width) * static_cast<UInt128>(sprite.Height);
    if (pixels * 4 != sprite.Image.size()) {
        mask.Complete = false;  // odd hand-made sprite: sample it pixel by pixel
        return mask;
    }
    mask.Words = static_cast<size_t>((sprite.Width + 63) / 64);
    mask.Rows.assign(mask.Words * static_cast<size_t>(sprite.Height), 0);
    mask.Mirrored.assign(mask.Rows.size(), 0);
    for (std::int64_t r = 0; r < sprite.Height; ++r) {
        std::uint64_t* row = mask.Rows.data() + static_cast<size_t>(r) * mask.Words;
        std::uint64_t* mirrored = mask.Mirrored.data() + static_cast<size_t>(r) * mask.Words;
        for (std::int64_t c = 0; c < sprite.Width; ++c) {
            if (!SolidAt(sprite, c, r)) continue;
            const std::int64_t m = sprite.Width - 1 - c;
            row[c / 64] |= std::uint64_t{1} << (c % 64);
            mirrored[m / 64] |= std::uint64_t{1} << (m % 64);
        }
    }
    return mask;
}

namespace {

// `length` (1 to 64) bits of a row from bit `start`, which lies inside the row.
std::uint64_t Bits(const std::uint64_t* row, size_t words, std::int64_t start, int length) {
    const auto word = static_cast<size_t>(start / 64);
    const int offset = static_cast<int>(start % 64);
    std::uint64_t v = row[word] >> offset;
    if (offset != 0 && word + 1 < words) v |= row[word + 1] << (64 - offset);
    return length == 64 ? v : v & ((std::uint64_t{1} << length) - 1);
}

// Samples along one axis, taken exactly as the pixel-by-pixel walk takes
// them (float steps, which may round), as tile and body pixel indices; -1
// marks an index outside its sprite.
struct Samples {
    static constexpr int Max = 256;
    int count = 0;
    std::int64_t tile[Max];
    std::int64_t body[Max];
};

// False when there are more samples than a 64-pixel cell can give (a step
// advances at least half a pixel or ends the walk).
bool TakeSamples(float from, float to, float cellStart, std::int64_t tileSize, float bodyStart,
                 std::int64_t bodySize, Samples& out) {
    // PixelIndex without the trip through trunc: for -1 < v < size the
    // conversion truncates, and only the size still needs checking.
    const auto index = [](float v, std::int64_t size) -> std::int64_t {
        if (!(v > -1.0f) || !(static_cast<double>(v) < static_cast<double>(size))) return -1;
        const auto t = static_cast<std::int64_t>(v);
        return t < size ? t : -1;
    };
    for (float p = from; p <= to;) {
        if (out.count == Samples::Max) return false;
        out.tile[out.count] = index(p - cellStart, tileSize);
        out.body[out.count] = index(p - bodyStart, bodySize);
        ++out.count;
        const float next = p + 1;
        if (next == p) break;
        p = next;
    }
    return true;
}

// A stretch of column samples whose tile and body columns both advance by
// one per sample; normally the whole row is one run.
struct Run {
    std::int64_t tile;
    std::int64_t body;
    int length;
};

}  // namespace

std::optional<bool> MasksCollide(float x, float y, float w, float h, const PlacedTile& tile,
                                 const SolidMask& shape, const SolidMask* body) {
    const float left = GridToWorld(tile.GridX);
    const float top = GridToWorld(tile.GridY);
    const float x0 = std::max(x, left);
    const float x1 = std::min(left + TileSizePx, x + w);
    const float y0 = std::max(y, top);
    const float y1 = std::min(top + TileSizePx, y + h);
    const std::int64_t bodyWidth = body ? body->Width : 0;
    const std::int64_t bodyHeight = body ? body->Height : 0;

    Samples columns;
    Samples rows;
    if (!TakeSamples(x0, x1, left, shape.Width, x, bodyWidth, columns) ||
        !TakeSamples(y0, y1, top, shape.Height, y, bodyHeight, rows)) {
        return std::nullopt;  // not seen with 64-pixel cells; the caller walks the pixels
    }

    Run runs[Samples::Max];
    int runCount = 0;
    for (int i = 0; i < columns.count; ++i) {
        const std::int64_t t = columns.tile[i];
        const std::int64_t b = columns.body[i];
        if (t < 0 || (body && b < 0)) continue;
        if (runCount > 0) {
            Run& last = runs[runCount - 1];
            if (last.tile + last.length == t && (!body || last.body + last.length == b)) {
                ++last.length;
                continue;
            }
        }
        runs[runCount++] = Run{t, b, 1};
    }
    if (runCount == 0) return false;

    for (int j = 0; j < rows.count; ++j) {
        const std::int64_t tr = rows.tile[j];
        const std::int64_t br = rows.body[j];
        if (tr < 0 || (body && br < 0)) continue;
        const std::uint64_t* tileRow = shape.Row(tr, tile.FlippedH);
        const std::uint64_t* bodyRow = body ? body->Row(br, false) : nullptr;
        for (int k = 0; k < runCount; ++k) {
            const Run& run = runs[k];
            for (int done = 0; done < run.length; done += 64) {
                const int length = std::min(64, run.length - done);
                std::uint64_t hit = Bits(tileRow, shape.Words, run.tile + done, length);
                if (bodyRow) hit &= Bits(bodyRow, body->Words, run.body + done, length);
                if (hit != 0) return true;
            }
        }
    }
    return false;
}

std::shared_ptr<const SolidMask> TileMap::maskOf(const SpritePtr& sprite) const {
    if (auto it = masks_.find(sprite.get()); it != masks_.end()) return it->second.mask;
    if (masks_.size() >= MaskCacheLimit) masks_.clear();
    auto mask = std::make_shared<const SolidMask>(MakeSolidMask(*sprite));
    masks_.emplace(sprite.get(), MaskEntry{sprite, mask});
    return mask;
}

std::optional<TileMap::CellRange> TileMap::cellRange(float x, float y, float w, float h) const {
    const float right = x + w;
    const float bottom = y + h;
    if (!Exact(x) || !Exact(y) || !Exact(right) || !Exact(bottom)) return std::nullopt;
    // With exact cell edges, a cell g passes the strict test only if
    // x < 64g + 64 and 64g < right, so floor(x/64) <= g <= floor(right/64).
    // Dividing by 64 in double is exact, even for the tiniest floats.
    const auto cell = [](float v) { return static_cast<std::int64_t>(std::floor(static_cast<double>(v) / 64.0)); };
    CellRange r{cell(x), cell(right), cell(y), cell(bottom)};
    if (r.x1 < r.x0 || r.y1 < r.y0) return r;
    const auto cells = static_cast<std::uint64_t>(r.x1 - r.x0 + 1) * static_cast<std::uint64_t>(r.y1 - r.y0 + 1);
    if (cells > CellWalkLimit(Tiles.size())) return std::nullopt;
    return r;
}

template <typename Visit>
bool TileMap::anyOverlapping(float x, float y, float w, float h, Visit visit) const {
    const auto range = cellRange(x, y, w, h);
    if (!range) {
        for (size_t i = 0; i < Tiles.size(); ++i) {
            if (BoxOverlapsCell(x, y, w, h, Tiles[i]) && visit(i)) return true;
        }
        return false;
    }
    for (std::int64_t gy = range->y0; gy <= range->y1; ++gy) {
        for (std::int64_t gx = range->x0; gx <= range->x1; ++gx) {
            for (size_t i : cells_->Find(gx, gy)) {
                if (BoxOverlapsCell(x, y, w, h, Tiles[i]) && visit(i)) return true;
            }
        }
    }
    return false;
}

bool TileMap::OverlapsLadder(float x, float y, float w, float h) const {
    return anyOverlapping(x, y, w, h, [&](size_t i) { return (*info_)[i].ladder; });
}

bool TileMap::OverlapsTileName(std::string_view name, float x, float y, float w, float h) const {
    return anyOverlapping(x, y, w, h, [&](size_t i) { return Tiles[i].Name == name; });
}

std::pair<bool, float> TileMap::OverlapsWaterX(float x, float y, float w, float h) const {
    // The cells are not visited in list order, so keep the earliest.
    size_t first = Tiles.size();
    anyOverlapping(x, y, w, h, [&](size_t i) {
        if ((*info_)[i].water && i < first) first = i;
        return false;
    });
    if (first == Tiles.size()) return {false, 0.0f};
    const float left = GridToWorld(Tiles[first].GridX);
    if (x + w / 2 < left + TileSizePx / 2) return {true, left - w};
    return {true, left + TileSizePx};
}

bool TileMap::HasWaterInColumn(std::int64_t col, std::int64_t fromRow, std::int64_t toRow) const {
    if (fromRow > toRow) return false;
    const Int128 rows = static_cast<Int128>(toRow) - fromRow + 1;
    if (rows > static_cast<Int128>(CellWalkLimit(Tiles.size()))) {
        for (size_t i = 0; i < Tiles.size(); ++i) {
            const PlacedTile& t = Tiles[i];
            if ((*info_)[i].water && t.GridX == col && t.GridY >= fromRow && t.GridY <= toRow) return true;
        }
        return false;
    }
    for (std::int64_t row = fromRow;; ++row) {
        for (size_t i : cells_->Find(col, row)) {
            if ((*info_)[i].water) return true;
        }
        if (row == toRow) return false;
    }
}

std::pair<float, float> TileMap::WorldBounds() const {
    if (Tiles.empty()) return {0.0f, 0.0f};
    return {GridToWorld(minGridX_), GridEndToWorld(maxGridX_)};
}

float TileMap::BottomBound() const {
    if (Tiles.empty()) return LogicalHeightPx;
    return GridEndToWorld(maxGridY_);
}

bool TileMap::Collides(float x, float y, float w, float h, const SpritePtr& body) const {
    const std::shared_ptr<const SolidMask> bodyMask = body ? maskOf(body) : nullptr;
    return anyOverlapping(x, y, w, h, [&](size_t i) {
        const TileInfo& info = (*info_)[i];
        if (!info.solid) return false;
        if (!info.shape) return true;
        if (info.shape->Complete && (!bodyMask || bodyMask->Complete)) {
            if (auto hit = MasksCollide(x, y, w, h, Tiles[i], *info.shape, bodyMask.get())) return *hit;
        }
        const SpritePtr& shape = physicsSheet_->Sprites.at(Tiles[i].Name);
        return PixelsCollide(x, y, w, h, Tiles[i], *shape, body.get());
    });
}

bool TileMap::CollidesAlike(std::int64_t index, const TileMap& other) const {
    if (index < 0 || static_cast<std::uint64_t>(index) >= Tiles.size() ||
        static_cast<std::uint64_t>(index) >= other.Tiles.size()) {
        return false;
    }
    const auto i = static_cast<size_t>(index);
    const PlacedTile& a = Tiles[i];
    const PlacedTile& b = other.Tiles[i];
    if (a.GridX != b.GridX || a.GridY != b.GridY || a.FlippedH != b.FlippedH) return false;
    const TileInfo& p = (*info_)[i];
    const TileInfo& q = (*other.info_)[i];
    if (p.solid != q.solid || p.water != q.water || p.ladder != q.ladder) return false;
    if (!p.solid) return true;
    if (p.shape == nullptr || q.shape == nullptr) return p.shape == q.shape;
    // An odd sprite is sampled pixel by pixel, by name: not compared here.
    return p.shape->Complete && q.shape->Complete && p.shape->Width == q.shape->Width &&
           p.shape->Height == q.shape->Height && p.shape->Rows == q.shape->Rows;
}

std::vector<std::int64_t> TileMap::SpecialBlocksHit(float x, float y, float w, float h) const {
    std::vector<std::int64_t> hit;
    if (specialBlockTiles_.empty()) return hit;
    anyOverlapping(x, y, w, h, [&](size_t i) {
        const auto [base, active] = blocks::ActiveSpecialBlockBase(Tiles[i].Name);
        if (active && specialBlockTiles_.contains(base)) hit.push_back(static_cast<std::int64_t>(i));
        return false;
    });
    // The cells are not visited in list order.
    std::sort(hit.begin(), hit.end());
    return hit;
}

}  // namespace cloudhop
