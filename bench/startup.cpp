// Start-up time: runs the game as it starts for a player (the real window,
// frame loop and screens) and quits once the first frame has been
// presented, printing the seconds since the process was started.
#include <SDL3/SDL.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "game/platform/frame_loop.hpp"
#include "game/screens/screens.hpp"

namespace cloudhop {
namespace {

// Seconds since the kernel started this process (field 22 of
// /proc/self/stat, in clock ticks since boot).
double SecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it do not.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) startTicks = std::stoull(field);
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 -
           static_cast<double>(startTicks) / ticks;
}

// The game's screens, watched: the second drawing begins once the first
// drawn frame has been presented.
class FirstFrame final : public GamePoints {
public:
    Result<> Startup(SDL_Renderer* renderer) override { return screens_.Startup(renderer); }
    Result<> Event(const SDL_Event& event) override { return screens_.Event(event); }
    bool Step() override { return screens_.Step(); }
    Result<> Draw() override {
        if (drawn_ && presentedAt_ < 0) {
            presentedAt_ = SecondsSinceProcessStart();
            SDL_Event quit{};
            quit.type = SDL_EVENT_QUIT;
            SDL_PushEvent(&quit);
        }
        drawn_ = true;
        return screens_.Draw();
    }
    void Release() override { screens_.Release(); }

    double PresentedAt() const { return presentedAt_; }

private:
    Screens screens_;
    bool drawn_ = false;
    double presentedAt_ = -1;
};

}  // namespace
}  // namespace cloudhop

int main() {
    cloudhop::FirstFrame game;
    const int status = cloudhop::RunFrameLoop(game);
    if (status != 0 || game.PresentedAt() < 0) return status != 0 ? status : 1;
    std::printf("first frame presented %.3f s after process start\n", game.PresentedAt());
    return 0;
}
