#include "game/platform/frame_pacer.hpp"

namespace cloudhop {

FramePacer::FramePacer(std::uint64_t periodNs, bool vsyncGranted)
    : period_(periodNs), vsyncGranted_(vsyncGranted), pacing_(!vsyncGranted) {}

void FramePacer::startRun(std::uint64_t presentEnd) {
    runLength_ = 0;
    runStart_ = presentEnd;
    runBlocked_ = 0;
}

std::uint64_t FramePacer::AfterPresent(std::uint64_t presentStart, std::uint64_t presentEnd) {
    if (runStart_ == 0) {
        startRun(presentEnd);
        if (!pacing_) return 0;
    } else {
        ++runLength_;
        // Our own wait lies outside the present, so time inside it is time
        // spent waiting for the display (or drawing).
        runBlocked_ += presentEnd - presentStart;
    }
    if (runLength_ == Evidence) {
        const std::uint64_t n = Evidence;
        if (!pacing_ && presentEnd - runStart_ < n * period_ * 3 / 4) {
            pacing_ = true;
            nextFrame_ = presentEnd;
        } else if (pacing_ && vsyncGranted_ && runBlocked_ > n * period_ / 2) {
            pacing_ = false;
        }
        startRun(presentEnd);
    }
    if (!pacing_) return 0;
    nextFrame_ += period_;
    // Far behind (a stall, a slow frame): start afresh rather than rush
    // through the frames missed.
    if (presentEnd > nextFrame_ + period_) nextFrame_ = presentEnd;
    return nextFrame_ > presentEnd ? nextFrame_ - presentEnd : 0;
}

std::uint64_t PeriodForRefreshRate(float hertz) {
    if (!(hertz >= 1.0f)) hertz = 60.0f;
    return static_cast<std::uint64_t>(1e9 / static_cast<double>(hertz));
}

}  // namespace cloudhop
