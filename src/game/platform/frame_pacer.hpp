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
    // Presents are judged in runs of this many: when they come on average
    // faster than three quarters of a display period, vsync is not in
    // effect; when, once paced, they block on average for more than half a
    // period, it is again. Averages, so that a frame held up now and then
    // by a busy machine decides nothing.
    static constexpr int Evidence = 30;

    FramePacer(std::uint64_t periodNs, bool vsyncGranted);

    void SetPeriod(std::uint64_t periodNs) { period_ = periodNs; }
    std::uint64_t period() const { return period_; }
    bool pacing() const { return pacing_; }

    // Given when the present began and ended, returns how long to wait
    // before the next frame begins.
    std::uint64_t AfterPresent(std::uint64_t presentStart, std::uint64_t presentEnd);

private:
    void startRun(std::uint64_t presentEnd);

    std::uint64_t period_;
    bool vsyncGranted_;
    bool pacing_;
    int runLength_ = 0;
    std::uint64_t runStart_ = 0;    // end of the present before the run
    std::uint64_t runBlocked_ = 0;  // time spent inside presents in the run
    std::uint64_t nextFrame_ = 0;
};

// The display period for a refresh rate in hertz; 60 Hz when unknown.
std::uint64_t PeriodForRefreshRate(float hertz);

}  // namespace cloudhop
