#pragma once

#include <string_view>

#include "game/platform/sdl_renderer.hpp"

namespace cloudhop {

// Whether a canvas point is over a rectangle: its right and bottom edges
// are outside, so rectangles side by side never share a point.
inline bool Inside(const SDL_FRect& r, float x, float y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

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
// The dotted outline a classic desktop draws inside the control that has
// the keyboard focus: every other pixel black along the rectangle's edges.
void RenderWin98Focus(SDLRenderer& renderer, const SDL_FRect& rect);
// Black text centred on x = `middle`, its top at `y`, in letters `scale`
// times the font's size.
void RenderCentredText(SDLRenderer& renderer, std::string_view text, float middle, float y, float scale = 1);

}  // namespace cloudhop
