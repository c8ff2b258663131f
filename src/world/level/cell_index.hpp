#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace cloudhop {

// Tile indices by grid cell: a flat open-addressed table over one array of
// indices, each cell's indices ascending (list order). At most two thirds
// of the table are used, at any size rather than the next power of two:
// with a million tiles the index is a third of a level's memory.
class CellIndex {
public:
    struct Entry {
        std::int64_t x, y;
    };

    // Indexes cellOf(i) for every i below count: asked for twice each, so
    // that no list of a million cells is made to build from.
    void Build(size_t count, const std::function<Entry(size_t)>& cellOf);
    // Adds a tile in a cell that holds none yet.
    void AddToEmptyCell(std::int64_t x, std::int64_t y, size_t index);
    std::span<const std::uint32_t> Find(std::int64_t x, std::int64_t y) const;

private:
    struct Slot {
        std::int64_t x = 0, y = 0;
        std::uint32_t start = 0;
        std::uint32_t count = 0;  // 0: empty slot
    };

    size_t SlotOf(std::int64_t x, std::int64_t y) const;
    void Grow();
    // The searches ask for cells millions of times: where the tiles' cells
    // fill most of the rectangle round them, a plain grid of slots answers
    // without hashing. Dropped once a cell outside it is added.
    void mapGrid();
    bool inGrid(std::int64_t x, std::int64_t y, size_t& at) const;

    std::vector<Slot> slots_;  // at most two thirds full
    size_t used_ = 0;
    std::vector<std::uint32_t> indices_;
    std::vector<std::uint32_t> grid_;  // by cell row by row: its slot + 1, or 0
    std::int64_t gridLeft_ = 0, gridTop_ = 0, gridColumns_ = 0, gridRows_ = 0;
};

}  // namespace cloudhop
