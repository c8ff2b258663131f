/*
 * Builds and searches the cell index: a table of slots keyed by cell, each naming a run of its
 * cell's tile indices in one shared array. Build first counts tiles per cell, then lays the runs
 * out back to back in slot order, then fills them in list order. When the used cells are dense
 * enough, mapGrid adds a direct grid from cell to slot + 1, and Find uses it before hashing.
 * AddToEmptyCell and Grow keep that grid in step or drop it.
 */
#include "world/level/cell_index.hpp"

#include <algorithm>

namespace cloudhop {
namespace {

// Mixes both coordinates so that neighbouring cells land in scattered slots.
size_t Mix(std::int64_t x, std::int64_t y) {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 32));
}

// Room for one and a half times the cells, at least 16: 10 cells get 16 slots, 100 cells get 151.
size_t CapacityFor(size_t cells) { return std::max<size_t>(16, cells + cells / 2 + 1); }

// More than two thirds used: with 16 slots, an eleventh cell crowds the table (33 > 32).
bool Crowded(size_t used, size_t capacity) { return 3 * used > 2 * capacity; }

// A grid of more cells than this per cell used costs more memory than it saves time.
constexpr std::int64_t GridCellsPerUsed = 8;
// Lets small sets of cells keep a grid even when sparse: 10 used cells allow up to 80 + 4096 grid
// cells.
constexpr std::int64_t GridSlack = 4096;

}  // namespace

size_t CellIndex::SlotOf(std::int64_t x, std::int64_t y) const {
    __extension__ typedef unsigned __int128 Wide;
    const size_t size = slots_.size();
    // The hash scaled to the table's size: no power of two needed.
    size_t i = static_cast<size_t>((static_cast<Wide>(Mix(x, y)) * size) >> 64);
    // Linear probing stops at the cell's own slot or the first empty one; it ends because the
    // table always keeps an empty slot.
    for (;;) {
        const Slot& s = slots_[i];
        if (s.count == 0 || (s.x == x && s.y == y)) return i;
        if (++i == size) i = 0;
    }
}

void CellIndex::Build(size_t count, const std::function<Entry(size_t)>& cellOf) {
    slots_.assign(CapacityFor(count), Slot{});
    used_ = 0;
    for (size_t i = 0; i < count; ++i) {
        const Entry c = cellOf(i);
        // First pass only counts tiles per cell, taking a slot for each cell not seen yet.
        Slot& s = slots_[SlotOf(c.x, c.y)];
        if (s.count == 0) {
            s.x = c.x;
            s.y = c.y;
            ++used_;
        }
        ++s.count;
    }
    // Each slot's start runs ahead as its indices are placed, and is set
    // back once all are.
    std::uint32_t next = 0;
    for (Slot& s : slots_) {
        // Running sums give each slot its run: counts 2, 0, 3 start at 0, 2, 2.
        s.start = next;
        next += s.count;
    }
    indices_.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const Entry c = cellOf(i);
        // Second pass in list order, so each cell's run holds its indices ascending.
        indices_[slots_[SlotOf(c.x, c.y)].start++] = static_cast<std::uint32_t>(i);
    }
    for (Slot& s : slots_) s.start -= s.count;
    mapGrid();
}

void CellIndex::mapGrid() {
    grid_.clear();
    gridColumns_ = gridRows_ = 0;
    bool first = true;
    std::int64_t left = 0, right = 0, top = 0, bottom = 0;
    for (const Slot& s : slots_) {
        if (s.count == 0) continue;
        // The bounding box of every used cell.
        left = first ? s.x : std::min(left, s.x);
        right = first ? s.x : std::max(right, s.x);
        top = first ? s.y : std::min(top, s.y);
        bottom = first ? s.y : std::max(bottom, s.y);
        first = false;
    }
    if (first) return;
    // Wide arithmetic: hostile cells may lie at the ends of the int64 range.
    __extension__ typedef __int128 Wide;
    const Wide columns = Wide{right} - left + 1;
    const Wide rows = Wide{bottom} - top + 1;
    const Wide most = Wide{GridCellsPerUsed} * static_cast<std::int64_t>(used_) + GridSlack;
    // The grid is made only when each side and the area stay within the limit; otherwise Find
    // hashes.
    if (columns > most || rows > most || columns * rows > most) return;
    gridLeft_ = left;
    gridTop_ = top;
    gridColumns_ = static_cast<std::int64_t>(columns);
    gridRows_ = static_cast<std::int64_t>(rows);
    grid_.assign(static_cast<size_t>(gridColumns_ * gridRows_), 0);
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.count == 0) continue;
        // Slot + 1, so that 0 marks a cell with no tiles.
        grid_[static_cast<size_t>((s.y - top) * gridColumns_ + (s.x - left))] = static_cast<std::uint32_t>(i + 1);
    }
}

bool CellIndex::inGrid(std::int64_t x, std::int64_t y, size_t& at) const {
    // Unsigned differences: one compare each side, and no overflow.
    const std::uint64_t dx = static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(gridLeft_);
    const std::uint64_t dy = static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(gridTop_);
    if (dx >= static_cast<std::uint64_t>(gridColumns_) || dy >= static_cast<std::uint64_t>(gridRows_)) return false;
    at = static_cast<size_t>(dy * static_cast<std::uint64_t>(gridColumns_) + dx);
    return true;
}

void CellIndex::Grow() {
    // Each used slot is rehashed into twice the room with its start and count unchanged, so
    // indices_ stays as it is.
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    for (const Slot& s : old) {
        if (s.count != 0) slots_[SlotOf(s.x, s.y)] = s;
    }
    // Slot numbers changed, so a grid in use is remapped; a dropped grid stays dropped.
    if (!grid_.empty()) mapGrid();
}

void CellIndex::AddToEmptyCell(std::int64_t x, std::int64_t y, size_t index) {
    if (slots_.empty()) slots_.assign(CapacityFor(1), Slot{});
    if (Crowded(used_ + 1, slots_.size())) Grow();
    const size_t slot = SlotOf(x, y);
    // The new cell's run is one index appended at the end of indices_, which only works while the
    // cell holds none yet.
    slots_[slot] = Slot{x, y, static_cast<std::uint32_t>(indices_.size()), 1};
    indices_.push_back(static_cast<std::uint32_t>(index));
    ++used_;
    if (grid_.empty()) return;
    size_t at = 0;
    if (inGrid(x, y, at)) {
        grid_[at] = static_cast<std::uint32_t>(slot + 1);
    } else {
        // A cell outside the grid drops the grid until the next Build; Find then hashes.
        grid_.clear();
        gridColumns_ = gridRows_ = 0;
    }
}

std::span<const std::uint32_t> CellIndex::Find(std::int64_t x, std::int64_t y) const {
    if (!grid_.empty()) {
        size_t at = 0;
        if (!inGrid(x, y, at) || grid_[at] == 0) return {};
        const Slot& s = slots_[grid_[at] - 1];
        return {indices_.data() + s.start, s.count};
    }
    // An index never built has no slots to probe.
    if (slots_.empty()) return {};
    const Slot& s = slots_[SlotOf(x, y)];
    if (s.count == 0) return {};
    return {indices_.data() + s.start, s.count};
}

}  // namespace cloudhop
