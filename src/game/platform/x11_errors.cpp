#include "game/platform/x11_errors.hpp"

#include <SDL3/SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <string_view>

namespace cloudhop {

namespace {

// Xlib takes a bare function, so the handler it replaced has to live here.
XErrorHandler previousHandler = nullptr;

// While a window manager reparents the window (going fullscreen, or a
// fullscreen window closing), SDL 3.4.16 asks where the window is and the
// window asked about may already be gone. Xlib's default answer to that
// BadWindow is to exit the process; newer SDL ignores exactly this error.
int forgiveTranslateCoords(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_TranslateCoords) return 0;
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void ForgiveX11WindowRaces() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string_view(driver) != "x11" || previousHandler != nullptr) return;
    // The Xlib that SDL already loaded, if it did: never a second one.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler")); set != nullptr) {
        previousHandler = set(forgiveTranslateCoords);
    }
    dlclose(xlib);
}

}  // namespace cloudhop
