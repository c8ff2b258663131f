#pragma once

#include <string_view>

#include "game/platform/sdl_renderer.hpp"

namespace cloudhop {

// Classic desktop-window look for the menu and the editor's picker, drawn
// with plain rectangles and the built-in 8x8 debug font. The draw colour is
// left at the last colour set.
void RenderWin98Window(SDLRenderer& renderer, float x, float y, float w, float h);
void RenderWin98WindowTitle(SDLRenderer& renderer, std::string_view title, float x, float y,
                            float w, float h);
void RenderWin98Button(SDLRenderer& renderer, std::string_view label, bool highlighted, float x,
                       float y, float w, float h);
// A notice over the play: a window of the given size with a title bar, a
// message in letters twice the font's size and a line of small print
// under it, both centred.
void RenderWin98Notice(SDLRenderer& renderer, std::string_view title, std::string_view message,
                       std::string_view detail, float x, float y, float w, float h);
// A short line over the play in letters three times the font's size,
// centred on `centreX`: white on a dark shadow, to read over sky and
// ground alike.
void RenderHudText(SDLRenderer& renderer, std::string_view text, float centreX, float y);

}  // namespace cloudhop
