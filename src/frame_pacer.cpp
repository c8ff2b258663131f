#include "frame_pacer.hpp"

namespace cloudhop {

FramePacer::FramePacer(std::uint64_t periodNs, bool vsyncGranted)
    : period_(periodNs), vsyncGranted_(vsyncGranted), pacing_(!vsyncGranted) {}

std::uint64_t FramePacer::AfterPresent(std::uint64_t presentStart, std::uint64_t presentEnd) {
    if (!pacing_) {
        const bool fast = lastPresent_ != 0 && presentEnd - lastPresent_ < period_ / 2;
        fastPresents_ = fast ? fastPresents_ + 1 : 0;
        lastPresent_ = presentEnd;
        if (fastPresents_ < Evidence) return 0;
        pacing_ = true;
        blockingPresents_ = 0;
        nextFrame_ = presentEnd;
    } else if (vsyncGranted_) {
        // Our own wait is outside the present, so a present that blocks
        // this long is waiting for the display.
        const bool blocking = presentEnd - presentStart > period_ / 2;
        blockingPresents_ = blocking ? blockingPresents_ + 1 : 0;
        if (blockingPresents_ >= Evidence) {
            pacing_ = false;
            fastPresents_ = 0;
            lastPresent_ = presentEnd;
            return 0;
        }
    }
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
