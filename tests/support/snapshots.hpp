#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "world/play/world.hpp"

namespace cloudhop::testing_support {

// Inputs that change often and reach every mask: `a * i / b` mod 16.
inline std::vector<PlayerInput> ChurningInputs(int count, int a, int b) {
    std::vector<PlayerInput> inputs;
    for (int i = 0; i < count; ++i) inputs.push_back(PlayerInput{static_cast<std::uint8_t>((i * a / b) % 16)});
    return inputs;
}

// Steps `world` through the first `split` inputs, copies it, then steps both
// through the rest: a copy is a snapshot, so they must agree bit for bit at
// every step. Returns the snapshot.
inline World ExpectSnapshotStepsAsOriginal(World& world, const std::vector<PlayerInput>& inputs, size_t split) {
    for (size_t i = 0; i < split; ++i) world.Step(inputs[i]);
    World snapshot = world;
    EXPECT_EQ(snapshot.Fingerprint(), world.Fingerprint());
    for (size_t i = split; i < inputs.size(); ++i) {
        world.Step(inputs[i]);
        snapshot.Step(inputs[i]);
        EXPECT_EQ(snapshot.Fingerprint(), world.Fingerprint()) << "step " << i;
        if (snapshot.Fingerprint() != world.Fingerprint()) break;
    }
    return snapshot;
}

}  // namespace cloudhop::testing_support
