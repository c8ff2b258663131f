/*
 * Deterministic random sources for asset generation. Rng is a seeded sequential generator with
 * helpers for floats and integer ranges. hash2 keeps no state: it maps a grid position and a seed
 * to a 32-bit value, so per-pixel noise does not depend on drawing order.
 */
#pragma once
#include <cstdint>

namespace cloudhop::assetgen {

// splitmix64: small, fixed and the same everywhere, so output never drifts.
struct Rng {
    std::uint64_t state;
    explicit Rng(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        // Each call moves state forward by a fixed step and then mixes it, so equal seeds give
        // equal sequences.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    float uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    // The result is lo plus next() modulo the span, so it lies in [lo, hi_inclusive]. Example:
    // irange(1, 6) adds next() % 6 to 1. The caller must keep hi_inclusive >= lo.
    int irange(int lo, int hi_inclusive) {
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi_inclusive - lo + 1));
    }
};

// The same (x, y, seed) always gives the same value, and changing the seed gives an unrelated
// pattern over the same grid.
inline std::uint32_t hash2(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

}  // namespace cloudhop::assetgen
