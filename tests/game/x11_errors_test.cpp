#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "game/platform/x11_errors.hpp"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <SDL3/SDL.h>
#include <X11/Xlib.h>

// Run with SDL_VIDEO_DRIVER=x11 on an X display (window/x11_errors_window_test.sh
// does); elsewhere there is no X11 to test.
namespace cloudhop {
namespace {

bool OnX11() {
    const char* driver = std::getenv("SDL_VIDEO_DRIVER");
    return driver != nullptr && std::string_view(driver) == "x11";
}

// A window id no client holds: asking about it is a BadWindow error.
constexpr Window Gone = 0x1fffff;

Display* OpenGameDisplay() {
    if (!SDL_Init(SDL_INIT_VIDEO)) return nullptr;
    ForgiveX11WindowRaces();
    SDL_Window* window = SDL_CreateWindow("x11 errors", 64, 64, 0);
    if (window == nullptr) return nullptr;
    return static_cast<Display*>(
        SDL_GetPointerProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
}

// Opens the game's display, runs one request about the gone window and
// waits for the server's answer; exits 0 if the process is still there.
template <typename Request>
[[noreturn]] void AskAboutGoneWindow(Request request) {
    Display* display = OpenGameDisplay();
    if (display == nullptr) std::_Exit(3);
    request(display);
    XSync(display, False);
    std::_Exit(0);
}

void TranslateCoords(Display* display) {
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, Gone, DefaultRootWindow(display), 0, 0, &x, &y, &child);
}

void GetAttributes(Display* display) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, Gone, &attributes);
}

// The race SDL loses: it asks where a window is that the window manager
// has just destroyed. The game goes on.
TEST(X11Errors, AskingWhereAGoneWindowIsDoesNotEndTheGame) {
    if (!OnX11()) GTEST_SKIP() << "not on X11";
    EXPECT_EXIT(AskAboutGoneWindow(TranslateCoords), ::testing::ExitedWithCode(0), "");
}

// Any other error is left to the handler that was there before.
TEST(X11Errors, OtherErrorsAreLeftAsTheyWere) {
    if (!OnX11()) GTEST_SKIP() << "not on X11";
    EXPECT_EXIT(AskAboutGoneWindow(GetAttributes), ::testing::ExitedWithCode(1), "BadWindow");
}

}  // namespace
}  // namespace cloudhop
