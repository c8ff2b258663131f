#pragma once

#include <cstdint>
#include <string>

namespace cloudhop {

// A run's time as the HUD and the level page show it, m:ss.cc, counted from
// world steps of 1/60 s (never from a clock), hundredths rounded down.
std::string FormatRunTime(std::int64_t steps);

}  // namespace cloudhop
