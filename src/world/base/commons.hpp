#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace cloudhop {

inline constexpr int TileSize = 64;
inline constexpr int LogicalWidth = 1280;
inline constexpr int LogicalHeight = 720;
// The world advances in steps of exactly this many seconds, whatever the
// display's rate.
inline constexpr int StepsPerSecond = 60;
inline constexpr float StepSeconds = 1.0f / StepsPerSecond;

// Whether a canvas position lies on the drawn canvas rather than in the
// bars around it (or off the window).
inline bool OnCanvas(float x, float y) {
    return x >= 0 && x < LogicalWidth && y >= 0 && y < LogicalHeight;
}

// Process-wide values; each load and store is a sequentially consistent
// atomic operation.
void SetWindowSize(int width, int height);
int WindowWidth();
int WindowHeight();

bool DebugPhysics();
void ToggleDebugPhysics();

// The integer part of v, saturating at the int64 limits (NaN gives 0), so
// that absurd positions cannot overflow a conversion.
inline std::int64_t TruncToInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

}  // namespace cloudhop
