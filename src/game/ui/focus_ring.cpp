/*
 * Turns one key press into a move, a choice or a going back among `count` controls. The focused
 * index and whether the focus has been shown are kept between calls.
 */
#include "game/ui/focus_ring.hpp"

namespace cloudhop {

FocusRing::Key FocusRing::Handle(const SDL_KeyboardEvent& key, int count) {
    if (count <= 0) return Key::None;
    // A focus out of range for this page falls back to the first control.
    if (focus_ < 0 || focus_ >= count) focus_ = 0;
    int step = 0;
    switch (key.scancode) {
        case SDL_SCANCODE_DOWN: step = 1; break;
        case SDL_SCANCODE_UP: step = -1; break;
        case SDL_SCANCODE_TAB: step = (key.mod & SDL_KMOD_SHIFT) != 0 ? -1 : 1; break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_SPACE:
            // A held key would go on choosing on every page it opens.
            if (key.repeat) return Key::None;
            shown_ = true;
            return Key::Choose;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_BACKSPACE:
            return key.repeat ? Key::None : Key::Back;
        default:
            return Key::None;
    }
    // Adding `count` keeps the sum non-negative when the step is -1: with 3 controls at focus 0,
    // Up gives (0 - 1 + 3) % 3 = 2. Before the focus is shown, a move key only shows it.
    if (shown_) focus_ = (focus_ + step + count) % count;
    shown_ = true;
    return Key::Moved;
}

}  // namespace cloudhop
