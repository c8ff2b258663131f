#include "world/level/cell_index.hpp"

#include <algorithm>

namespace cloudhop {
namespace {

size_t Mix(std::int64_t x, std::int64_t y) {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 32));
}

size_t CapacityFor(size_t cells) { return std::max<size_t>(16, cells + cells / 2 + 1); }

bool Crowded(size_t used, size_t capacity) { return 3 * used > 2 * capacity; }

}  // namespace

size_t CellIndex::SlotOf(std::int64_t x, std::int64_t y) const {
    __extension__ typedef unsigned __int128 Wide;
    const size_t size = slots_.size();
    // The hash scaled to the table's size: no power of two needed.
    size_t i = static_cast<size_t>((static_cast<Wide>(Mix(x, y)) * size) >> 64);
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
        s.start = next;
        next += s.count;
    }
    indices_.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const Entry c = cellOf(i);
        indices_[slots_[SlotOf(c.x, c.y)].start++] = static_cast<std::uint32_t>(i);
    }
    for (Slot& s : slots_) s.start -= s.count;
}

void CellIndex::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    for (const Slot& s : old) {
        if (s.count != 0) slots_[SlotOf(s.x, s.y)] = s;
    }
}

void CellIndex::AddToEmptyCell(std::int64_t x, std::int64_t y, size_t index) {
    if (slots_.empty()) slots_.assign(CapacityFor(1), Slot{});
    if (Crowded(used_ + 1, slots_.size())) Grow();
    Slot& s = slots_[SlotOf(x, y)];
    s = Slot{x, y, static_cast<std::uint32_t>(indices_.size()), 1};
    indices_.push_back(static_cast<std::uint32_t>(index));
    ++used_;
}

std::span<const std::uint32_t> CellIndex::Find(std::int64_t x, std::int64_t y) const {
    if (slots_.empty()) return {};
    const Slot& s = slots_[SlotOf(x, y)];
    if (s.count == 0) return {};
    return {indices_.data() + s.start, s.count};
}

}  // namespace cloudhop
