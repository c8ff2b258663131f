#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "world/level/tile.hpp"
#include "world/play/enemies/bee.hpp"
#include "world/play/enemies/fish.hpp"
#include "world/play/enemies/frog.hpp"
#include "world/play/enemies/slime.hpp"
#include "world/play/enemies/snail.hpp"

namespace cloudhop {

// The foes of one world step by step as they go when nothing but the tiles
// moves them. A search steps many copies of one world, and in most of them
// the foes stand just where they would stand in any other at that step:
// a foe that does, to the bit, takes its next state from here instead of
// working it out again. Made as far as it is asked for, under a lock, and
// read without one: a step once made never changes, so copies of a world
// on other threads may share it.
class FoeTimeline {
public:
    struct Foes {
        std::vector<enemies::Frog> frogs;
        std::vector<enemies::Snail> snails;
        std::vector<enemies::Bee> bees;
        std::vector<enemies::Slime> slimes;
        std::vector<enemies::Fish> fish;
    };

    // The foes of a world at `step`, whose tiles are `tiles`; the timeline
    // keeps a copy of the tiles of its own.
    FoeTimeline(const TileMap& tiles, std::int64_t step, Foes foes);

    // The foes after `step`, or none before the first step or past the
    // last one the timeline may hold.
    const Foes* At(std::int64_t step) const;
    // Whether tiles with these blocks used (list indices, ascending) are
    // the same to the foes as the timeline's: each one used already, or
    // one whose use changes nothing the foes can meet.
    bool Fits(const std::vector<std::int64_t>& bumped) const;

private:
    static constexpr std::int64_t ChunkSteps = 1024;
    static constexpr std::int64_t MaxChunks = 16;
    // What the steps kept may take in all, so that many foes keep fewer.
    static constexpr std::size_t MaxBytes = std::size_t{16} << 20;

    Foes& entry(std::int64_t index) const;
    void extend(std::int64_t index) const;

    std::int64_t first_;
    std::vector<std::int64_t> unlike_;  // blocks whose use the foes can tell, ascending
    std::int64_t horizon_;              // entries it may hold
    mutable std::mutex mutex_;
    TileMap tiles_;
    mutable std::atomic<std::int64_t> known_{0};
    mutable std::array<std::unique_ptr<Foes[]>, MaxChunks> chunks_;
};

}  // namespace cloudhop
