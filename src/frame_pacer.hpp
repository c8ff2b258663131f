#pragma once

#include <cstdint>

namespace cloudhop {

// Keeps the frame loop from spinning when vertical sync does nothing: no
// vsync offered (software rendering, many VMs), or presents that come back
// at once although vsync was granted (Xvfb, some compositors, a minimised
// window). Then every frame waits for its turn at the display's rate; while
// presents really wait for the display, nothing changes. Times are
// nanoseconds of one steady clock.
class FramePacer {
public:
    // Presents faster than half a display period, this many in a row, mean
    // that vsync is not in effect; presents that block for more than half a
    // period, as many in a row, mean that it is again.
    static constexpr int Evidence = 30;

    FramePacer(std::uint64_t periodNs, bool vsyncGranted);

    void SetPeriod(std::uint64_t periodNs) { period_ = periodNs; }
    std::uint64_t period() const { return period_; }
    bool pacing() const { return pacing_; }

    // Given when the present began and ended, returns how long to wait
    // before the next frame begins.
    std::uint64_t AfterPresent(std::uint64_t presentStart, std::uint64_t presentEnd);

private:
    std::uint64_t period_;
    bool vsyncGranted_;
    bool pacing_;
    int fastPresents_ = 0;
    int blockingPresents_ = 0;
    std::uint64_t lastPresent_ = 0;
    std::uint64_t nextFrame_ = 0;
};

// The display period for a refresh rate in hertz; 60 Hz when unknown.
std::uint64_t PeriodForRefreshRate(float hertz);

}  // namespace cloudhop
