/*
 * Caches where one world's foes stand at each step when only the tiles move them, and works out
 * steps only when they are asked for. The constructor records which blocks the foes could notice
 * being bumped, and caps the number of entries by memory. At turns a step into an index; for an
 * index past what is known, extend simulates each missing step from the one before it, under the
 * mutex. known_ is stored with release after the entries are written, so a reader that loads it
 * with acquire sees those entries complete.
 */
#include "world/play/foe_timeline.hpp"

#include <algorithm>

namespace cloudhop {

FoeTimeline::FoeTimeline(const TileMap& tiles, std::int64_t step, Foes foes) : first_(step), tiles_(tiles) {
    // Using a block renames that tile alone, so every block is tried at once.
    TileMap used = tiles;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(tiles.Tiles.size()); ++i) {
        // Indices are tried in ascending order, which keeps unlike_ sorted for the binary search
        // in Fits.
        if (used.BumpSpecialBlock(i) && !used.CollidesAlike(i, tiles)) unlike_.push_back(i);
    }
    const std::size_t bytes = 5 * sizeof(std::vector<int>) + foes.frogs.size() * sizeof(enemies::Frog) +
                              foes.snails.size() * sizeof(enemies::Snail) + foes.bees.size() * sizeof(enemies::Bee) +
                              foes.slimes.size() * sizeof(enemies::Slime) + foes.fish.size() * sizeof(enemies::Fish);
    // Example: 16 MiB over 2 KiB per entry allows 8192 entries, below the 16384 that 16 chunks can
    // hold.
    horizon_ = std::min<std::int64_t>(ChunkSteps * MaxChunks, static_cast<std::int64_t>(MaxBytes / bytes));
    if (horizon_ <= 0) return;
    chunks_[0] = std::make_unique<Foes[]>(ChunkSteps);
    chunks_[0][0] = std::move(foes);
    known_.store(1, std::memory_order_release);
}

bool FoeTimeline::Fits(const std::vector<std::int64_t>& bumped) const {
    return std::ranges::none_of(bumped, [&](std::int64_t i) { return std::ranges::binary_search(unlike_, i); });
}

FoeTimeline::Foes& FoeTimeline::entry(std::int64_t index) const {
    return chunks_[static_cast<std::size_t>(index / ChunkSteps)][static_cast<std::size_t>(index % ChunkSteps)];
}

const FoeTimeline::Foes* FoeTimeline::At(std::int64_t step) const {
    const std::int64_t index = step - first_;
    if (index < 0 || index >= horizon_) return nullptr;
    if (index >= known_.load(std::memory_order_acquire)) extend(index);
    return &entry(index);
}

void FoeTimeline::extend(std::int64_t index) const {
    const std::lock_guard lock(mutex_);
    // Another thread may already have extended past index, so this loop can run zero times.
    std::int64_t known = known_.load(std::memory_order_relaxed);
    for (; known <= index; ++known) {
        auto& chunk = chunks_[static_cast<std::size_t>(known / ChunkSteps)];
        if (!chunk) chunk = std::make_unique<Foes[]>(ChunkSteps);
        Foes& next = entry(known);
        next = entry(known - 1);
        // As the world steps them: each on its own, over the tiles alone.
        // Dead ones stay listed, so that a step's foes keep their places.
        for (auto& foe : next.frogs) foe.Update(tiles_);
        for (auto& foe : next.snails) foe.Update(tiles_);
        for (auto& foe : next.bees) foe.Update(tiles_);
        for (auto& foe : next.slimes) foe.Update(tiles_);
        for (auto& foe : next.fish) foe.Update(tiles_);
    }
    known_.store(known, std::memory_order_release);
}

}  // namespace cloudhop
