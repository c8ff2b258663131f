#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace cloudhop::blocks {

// A special block that can still be bumped is named base + "_active".
// Returns the base and true for such a name, else "" and false.
std::pair<std::string, bool> ActiveSpecialBlockBase(std::string_view name);

// A bumped block dips and comes back over this many steps.
inline constexpr int BumpSteps = 12;

// A block dipping from a bump: its index in the tile list and the steps
// left of the dip.
struct BlockBump {
    std::int64_t Index = 0;
    int StepsLeft = 0;

    bool operator==(const BlockBump&) const = default;
};

}  // namespace cloudhop::blocks
