// Start-up time: runs the game as it starts for a player (the real window,
// frame loop and screens) and quits once the first frame has been
// presented, printing the seconds since the process was started. With a
// folder, the game starts on that level as with --level DIR.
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

// The game's screens, watched: the next drawing begins once the last
// frame has been presented. A big level shows its loading notice first;
// the time counted is that of the first frame after it.
class FirstFrame final : public GamePoints {
public:
    explicit FirstFrame(LevelFiles files) : screens_(SystemInput(), std::move(files)) {}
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
        if (noticeDrawn_ && noticeAt_ < 0) noticeAt_ = SecondsSinceProcessStart();
        auto drawn = screens_.Draw();
        noticeDrawn_ = noticeDrawn_ || screens_.loading();
        drawn_ = !screens_.loading();
        return drawn;
    }
    void Release() override { screens_.Release(); }

    double PresentedAt() const { return presentedAt_; }
    // When the loading notice was on screen; negative when none was shown.
    double NoticeAt() const { return noticeAt_; }

private:
    Screens screens_;
    bool drawn_ = false;
    double presentedAt_ = -1;
    bool noticeDrawn_ = false;
    double noticeAt_ = -1;
};

}  // namespace
}  // namespace cloudhop

int main(int argc, char** argv) {
    cloudhop::FirstFrame game(argc > 1 ? cloudhop::LevelFiles::In(argv[1]) : cloudhop::LevelFiles{});
    const int status = cloudhop::RunFrameLoop(game);
    if (status != 0 || game.PresentedAt() < 0) return status != 0 ? status : 1;
    if (game.NoticeAt() >= 0) std::printf("loading notice presented %.3f s after process start\n", game.NoticeAt());
    std::printf("first frame presented %.3f s after process start\n", game.PresentedAt());
    return 0;
}
