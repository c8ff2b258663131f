#pragma once

namespace cloudhop {

inline constexpr int TileSize = 64;
inline constexpr int LogicalWidth = 1280;
inline constexpr int LogicalHeight = 720;

// Process-wide values; each load and store is a sequentially consistent
// atomic operation.
void SetWindowSize(int width, int height);
int WindowWidth();
int WindowHeight();

bool DebugPhysics();
void ToggleDebugPhysics();

bool IsEditorActive();
void SetEditorActive(bool active);

}  // namespace cloudhop
