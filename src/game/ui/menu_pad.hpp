#pragma once

#include <SDL3/SDL.h>

#include <vector>

#include "game/platform/gamepad.hpp"
#include "game/screens/mainmenu.hpp"

namespace cloudhop {

// Lets a gamepad work the mouse-driven menu: the D-pad moves the pointer
// from control to control of the page shown (which highlights it, as the
// mouse does) and the south button clicks the one it is on. The result is
// the mouse events, in canvas positions, that the menu is then given.
class MenuPad {
public:
    std::vector<SDL_Event> Translate(PadAction action, const MainMenu& menu);

private:
    int focus_ = -1;
    MainMenu::Page page_ = MainMenu::Page::Main;
};

}  // namespace cloudhop
