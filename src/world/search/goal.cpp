/*
 * Estimates how many steps the player still needs to reach an exit, and which key heads that way.
 * The constructor scans the tiles once for the level's bounds and exit boxes. If the grid is not
 * too large, it fills a distance map by searching outward from every exit cell over open cells.
 * From adds travel through open space to the map's nearby values. Without a usable map, it
 * measures straight to the nearest exit box.
 */
#include "world/search/goal.hpp"

#include <algorithm>
#include <cmath>
#include <queue>
#include <utility>

#include "world/base/commons.hpp"
#include "world/play/player.hpp"
#include "world/play/world.hpp"

namespace cloudhop {
namespace {

constexpr std::uint8_t L = PlayerInput::Left;
constexpr std::uint8_t R = PlayerInput::Right;

// Steps as the larger of the sideways time at walking speed and the vertical time at the jump's
// speed, not their sum, since both can happen at once.
double Travel(double dx, double dy) {
    constexpr double walk = Player::WalkSpeed * StepSeconds;
    constexpr double rise = -Player::JumpVelocity * StepSeconds;
    return std::max(std::abs(dx) / walk, std::abs(dy) / rise);
}
// A dead zone of a quarter tile on each side yields no key, so a player already near the target's
// centre is not sent back and forth.
std::uint8_t Toward(double dx) {
    if (dx > TileSize / 4.0) return R;
    if (dx < -TileSize / 4.0) return L;
    return 0;
}

}  // namespace

Goal::Goal(const TileMap& tiles, const PhysicsBody& start) {
    std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (const PlacedTile& tile : tiles.Tiles) {
        if (first) {
            minX = maxX = tile.GridX;
            minY = maxY = tile.GridY;
            first = false;
        }
        minX = std::min(minX, tile.GridX);
        maxX = std::max(maxX, tile.GridX);
        minY = std::min(minY, tile.GridY);
        maxY = std::max(maxY, tile.GridY);
        if (tile.Name == World::ExitTileName) {
            exits_.push_back({GridToWorld(tile.GridX), GridToWorld(tile.GridY), GridEndToWorld(tile.GridX),
                              GridEndToWorld(tile.GridY)});
        }
    }
    // With no exit, Exists is false and From returns an infinite estimate with no key.
    if (exits_.empty()) return;
    // The top row is raised to at least the player's starting row, then Headroom more rows, so the
    // open sky his jumps pass through is part of the map.
    minY = std::min<std::int64_t>(minY, TruncToInt64(std::floor(start.Y / TileSize))) - Headroom;
    const std::int64_t columns = maxX - minX + 1;
    const std::int64_t rows = maxY - minY + 1;
    // Levels spread over absurd coordinates get the plain distance.
    if (columns <= 0 || rows <= 0 || columns > MaxCells || rows > MaxCells || columns * rows > MaxCells) return;
    left_ = minX;
    top_ = minY;
    columns_ = columns;
    rows_ = rows;
    mapDistances(tiles);
}

Goal::Estimate Goal::From(const PhysicsBody& p) const {
    const double cx = double{p.X} + p.W / 2;
    const double cy = double{p.Y} + p.H / 2;
    Estimate best;
    if (!distance_.empty()) {
        // These can fall outside the map; at returns infinity there, so such cells are skipped.
        const std::int64_t column = TruncToInt64(std::floor(cx / TileSize)) - left_;
        const std::int64_t row = TruncToInt64(std::floor(cy / TileSize)) - top_;
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                const double d = at(column + dx, row + dy);
                if (!std::isfinite(d)) continue;
                const double centreX = (static_cast<double>(column + dx + left_) + 0.5) * TileSize;
                const double centreY = (static_cast<double>(row + dy + top_) + 0.5) * TileSize;
                // Checking all nine cells around the centre lets a player whose centre sits in a
                // closed cell still be guided by an open neighbour.
                const double steps = d + Travel(centreX - cx, centreY - cy);
                if (steps < best.steps) best = {steps, Toward(centreX - cx)};
            }
        }
    }
    // Falls back to straight travel when the map is empty or no nearby cell has a finite distance.
    if (std::isfinite(best.steps)) return best;
    for (const Box& e : exits_) {
        // The gaps are positive only when the player lies wholly to one side of the box, and up
        // only when his top is below its bottom; overlap or being above costs nothing.
        const double right = double{e.x0} - (double{p.X} + p.W);
        const double left = double{p.X} - e.x1;
        const double up = std::max(0.0, double{p.Y} - e.y1);
        const double steps = Travel(std::max({0.0, right, left}), up);
        if (steps < best.steps) best = {steps, right > 0 ? R : (left > 0 ? L : std::uint8_t{0})};
    }
    return best;
}

double Goal::at(std::int64_t column, std::int64_t row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) {
        return std::numeric_limits<double>::infinity();
    }
    return distance_[static_cast<size_t>(row * columns_ + column)];
}

void Goal::mapDistances(const TileMap& tiles) {
    const auto cells = static_cast<size_t>(columns_ * rows_);
    std::vector<bool> open(cells);
    distance_.assign(cells, std::numeric_limits<double>::infinity());
    using Item = std::pair<double, size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    for (std::int64_t row = 0; row < rows_; ++row) {
        for (std::int64_t column = 0; column < columns_; ++column) {
            const float x = GridToWorld(column + left_);
            const float y = GridToWorld(row + top_);
            const auto i = static_cast<size_t>(row * columns_ + column);
            bool clear = false;
            // The cell counts as clear if a 24 by 24 probe at any of the four offsets is free, so
            // partly solid tiles stay passable.
            for (const float qy : {4.0f, 36.0f}) {
                for (const float qx : {4.0f, 36.0f}) clear = clear || !tiles.Collides(x + qx, y + qy, 24, 24, nullptr);
            }
            // The water probe is inset by one pixel on each side, so water merely touching the
            // cell's edge does not close it.
            open[i] = clear && !tiles.OverlapsWaterX(x + 1, y + 1, TileSize - 2, TileSize - 2).first;
        }
    }
    for (const Box& e : exits_) {
        const std::int64_t column = TruncToInt64(std::floor(e.x0 / TileSize)) - left_;
        const std::int64_t row = TruncToInt64(std::floor(e.y0 / TileSize)) - top_;
        const auto i = static_cast<size_t>(row * columns_ + column);
        // Exit cells are forced open and seeded at zero even when their tile collides, so every
        // search starts from them.
        open[i] = true;
        distance_[i] = 0;
        queue.push({0, i});
    }
    const double across = Travel(TileSize, 0);
    const double upDown = Travel(0, TileSize);
    while (!queue.empty()) {
        const auto [d, i] = queue.top();
        queue.pop();
        // A cell pushed again with a smaller distance leaves an older, larger entry in the queue,
        // which is skipped here.
        if (d > distance_[i]) continue;
        const auto column = static_cast<std::int64_t>(i) % columns_;
        const auto row = static_cast<std::int64_t>(i) / columns_;
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                const std::int64_t c = column + dx;
                const std::int64_t r = row + dy;
                if (c < 0 || r < 0 || c >= columns_ || r >= rows_) continue;
                const auto j = static_cast<size_t>(r * columns_ + c);
                if (!open[j]) continue;
                // No cutting corners between two closed cells.
                if (dx != 0 && dy != 0 &&
                    (!open[static_cast<size_t>(row * columns_ + c)] ||
                     !open[static_cast<size_t>(r * columns_ + column)])) {
                    continue;
                }
                // A diagonal step costs the same as a sideways one, matching Travel's max. For
                // example, with a walk of w per step, one tile across or diagonally costs TileSize
                // / w.
                const double next = d + (dx != 0 ? across : upDown);
                if (next < distance_[j]) {
                    distance_[j] = next;
                    queue.push({next, j});
                }
            }
        }
    }
}

}  // namespace cloudhop
