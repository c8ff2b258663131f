#include "world/base/commons.hpp"

#include <atomic>

namespace cloudhop {
namespace {
std::atomic<int> windowWidth{LogicalWidth};
std::atomic<int> windowHeight{LogicalHeight};
std::atomic<bool> debugPhysics{false};
}  // namespace

void SetWindowSize(int width, int height) {
    windowWidth.store(width);
    windowHeight.store(height);
}

int WindowWidth() { return windowWidth.load(); }
int WindowHeight() { return windowHeight.load(); }

bool DebugPhysics() { return debugPhysics.load(); }

// A load then a store, not one read-modify-write: only the main thread toggles.
void ToggleDebugPhysics() { debugPhysics.store(!debugPhysics.load()); }

}  // namespace cloudhop
