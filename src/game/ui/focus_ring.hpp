#pragma once

#include <SDL3/SDL.h>

namespace cloudhop {

// The keyboard's place among the controls of a page, taken in the order
// the page lists them: Down and Tab go on, Up and Shift+Tab go back, both
// round the ends; Return and Space choose. The first key press only shows
// where the focus is, so a mouse-only player sees the page as it always
// was and a keyboard player never moves blind.
class FocusRing {
public:
    enum class Key { None, Moved, Choose, Back };

    // Reads a key press on a page of `count` controls.
    Key Handle(const SDL_KeyboardEvent& key, int count);

    int focus() const { return focus_; }
    void Focus(int index) { focus_ = index; }
    bool shown() const { return shown_; }
    // Shows the focus without waiting for a key: where a choice is expected.
    void Show() { shown_ = true; }
    // Whether the control at `index` is drawn with the focus.
    bool On(int index) const { return shown_ && focus_ == index; }

private:
    int focus_ = 0;
    bool shown_ = false;
};

}  // namespace cloudhop
