/*
 * Formats a step count as m:ss.cc; negative counts clamp to zero, and each integer division
 * truncates, so fractions round down.
 */
#include "world/play/run_time.hpp"

#include <fmt/format.h>

#include "world/base/commons.hpp"

namespace cloudhop {

std::string FormatRunTime(std::int64_t steps) {
    if (steps < 0) steps = 0;
    const std::int64_t hundredths = steps * 100 / StepsPerSecond;
    const std::int64_t seconds = hundredths / 100;
    return fmt::format("{}:{:02}.{:02}", seconds / 60, seconds % 60, hundredths % 100);
}

}  // namespace cloudhop
