// Processor use of the game when nobody plays: the real window, frame loop
// and screens, first left alone in the menu, then in play with the player
// standing. For each phase it prints the frames drawn per second and the
// processor time the whole process used (all its threads, from
// /proc/self/stat) per second of wall-clock time.
//   cloudhop-idle [SECONDS] [--no-vsync]   (per phase; 10 by default)
// --no-vsync turns vsync off after the window is made, as happens where the
// display does not hold presents back although vsync was granted.
#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game/platform/frame_loop.hpp"
#include "game/screens/screens.hpp"

namespace cloudhop {
namespace {

// utime + stime of this process, in seconds.
double ProcessCpuSeconds() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Now() { return static_cast<double>(SDL_GetTicksNS()) / 1e9; }

class Idle final : public GamePoints {
public:
    Idle(double seconds, bool noVsync) : seconds_(seconds), noVsync_(noVsync) {}

    Result<> Startup(SDL_Renderer* renderer) override {
        if (noVsync_) SDL_SetRenderVSync(renderer, 0);
        phaseStart_ = Now();
        return screens_.Startup(renderer);
    }
    Result<> Event(const SDL_Event& event) override { return screens_.Event(event); }
    bool Step() override {
        const double now = Now();
        switch (phase_) {
            case Phase::SettleMenu:
                if (now - phaseStart_ >= phaseLength()) begin(Phase::Menu, now);
                break;
            case Phase::Menu:
                if (now - phaseStart_ >= seconds_) {
                    report("menu", now);
                    SDL_Event click{};
                    click.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
                    click.button.button = SDL_BUTTON_LEFT;
                    click.button.down = true;
                    click.button.x = 640;  // "Start New"
                    click.button.y = 288;
                    if (!screens_.Event(click)) std::exit(1);
                    begin(Phase::SettlePlay, now);
                }
                break;
            case Phase::SettlePlay:
                if (now - phaseStart_ >= phaseLength()) begin(Phase::Play, now);
                break;
            case Phase::Play:
                if (now - phaseStart_ >= seconds_) {
                    report("play", now);
                    SDL_Event quit{};
                    quit.type = SDL_EVENT_QUIT;
                    SDL_PushEvent(&quit);
                    begin(Phase::Done, now);
                }
                break;
            case Phase::Done:
                break;
        }
        return screens_.Step();
    }
    Result<> Draw() override {
        ++frames_;
        return screens_.Draw();
    }
    void Release() override { screens_.Release(); }
    // The phases move on in Step, which a still picture does not get.
    bool Still() const override { return screens_.Still() && Now() - phaseStart_ < phaseLength(); }

private:
    enum class Phase { SettleMenu, Menu, SettlePlay, Play, Done };

    double phaseLength() const {
        return phase_ == Phase::Menu || phase_ == Phase::Play ? seconds_ : 2.0;
    }
    void begin(Phase phase, double now) {
        phase_ = phase;
        phaseStart_ = now;
        cpuStart_ = ProcessCpuSeconds();
        frames_ = 0;
    }
    void report(const char* what, double now) const {
        const double wall = now - phaseStart_;
        const double cpu = ProcessCpuSeconds() - cpuStart_;
        std::printf("%s: %.1f frames/s, %.3f CPU s per wall s, %.2f ms CPU per frame\n", what,
                    static_cast<double>(frames_) / wall, cpu / wall,
                    frames_ > 0 ? 1000.0 * cpu / static_cast<double>(frames_) : 0.0);
        std::fflush(stdout);
    }

    Screens screens_;
    double seconds_;
    bool noVsync_;
    Phase phase_ = Phase::SettleMenu;
    double phaseStart_ = 0;
    double cpuStart_ = 0;
    long frames_ = 0;
};

}  // namespace
}  // namespace cloudhop

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const bool noVsync = argc > 2 && std::string(argv[2]) == "--no-vsync";
    cloudhop::Idle game(seconds > 0 ? seconds : 10.0, noVsync);
    return cloudhop::RunFrameLoop(game);
}
