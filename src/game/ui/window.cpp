/*
 * Draws a classic desktop-window look from filled and outlined rectangles and SDL's debug text:
 * window frames, title bars, buttons, notices, dotted focus outlines, and centred and HUD text.
 * Each helper sets the draw colour itself before drawing and none restores it. Larger text works
 * by multiplying the renderer's current scale for one draw and dividing the coordinates by the
 * same factor, so callers give every position in canvas units.
 */
#include "game/ui/window.hpp"

#include <string>
#include <vector>

namespace cloudhop {
namespace {

struct Colour {
    Uint8 r, g, b, a;
};

constexpr Colour Black{0, 0, 0, 255};
constexpr Colour White{255, 255, 255, 255};
constexpr Colour Grey{128, 128, 128, 255};
constexpr Colour Face{192, 192, 192, 255};
constexpr Colour ButtonFace{214, 212, 200, 255};
constexpr Colour TitleBlue{0, 0, 128, 255};

void Fill(SDL_Renderer* r, Colour c, float x, float y, float w, float h) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    const SDL_FRect rect{x, y, w, h};
    SDL_RenderFillRect(r, &rect);
}

void Outline(SDL_Renderer* r, Colour c, float x, float y, float w, float h) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    const SDL_FRect rect{x, y, w, h};
    SDL_RenderRect(r, &rect);
}

void Text(SDL_Renderer* r, Colour c, std::string_view text, float x, float y) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    // SDL_RenderDebugText takes a C string, and a string_view need not end in a null, so the text
    // is copied first.
    const std::string terminated(text);
    SDL_RenderDebugText(r, x, y, terminated.c_str());
}

// The debug font is 8 px a letter; `scale` draws it larger.
float TextWidth(std::string_view text, float scale) { return 8 * scale * static_cast<float>(text.size()); }

void ScaledText(SDL_Renderer* r, Colour c, std::string_view text, float x, float y, float scale) {
    float sx = 1;
    float sy = 1;
    // The current scale is read so the text's scale goes on top of it and the old scale is put
    // back afterwards: with a render scale of 2 and `scale` 3, letters draw at 6.
    SDL_GetRenderScale(r, &sx, &sy);
    SDL_SetRenderScale(r, sx * scale, sy * scale);
    // The renderer multiplies coordinates back by `scale`, so x = 300 at scale 2 is passed as 150.
    Text(r, c, text, x / scale, y / scale);
    SDL_SetRenderScale(r, sx, sy);
}

}  // namespace

void RenderWin98Window(SDLRenderer& renderer, float x, float y, float w, float h) {
    SDL_Renderer* r = renderer.Renderer();
    Fill(r, Face, x, y, w, h);
    Outline(r, Black, x, y, w, h);
    // White lines along the inner top and left edges and grey along the bottom and right give the
    // raised bevel inside the black outline.
    Fill(r, White, x + 1, y + 1, w - 2, 1);
    Fill(r, White, x + 1, y + 1, 1, h - 2);
    Fill(r, Grey, x + 1, y + h - 2, w - 2, 1);
    Fill(r, Grey, x + w - 2, y + 1, 1, h - 2);
}

void RenderWin98WindowTitle(SDLRenderer& renderer, std::string_view title, float x, float y,
                            float w, float h) {
    SDL_Renderer* r = renderer.Renderer();
    Fill(r, TitleBlue, x, y, w, h);
    Text(r, White, title, x + 8, y + 0.5f * h - 4);
}

void RenderWin98Button(SDLRenderer& renderer, std::string_view label, bool highlighted, float x,
                       float y, float w, float h) {
    SDL_Renderer* r = renderer.Renderer();
    Fill(r, ButtonFace, x, y, w, h);
    Fill(r, White, x, y, w - 1, 1);
    Fill(r, White, x, y, 1, h - 1);
    Fill(r, Grey, x, y + h - 1, w, 1);
    Fill(r, Grey, x + w - 1, y, 1, h);
    // The highlight fills the inside two pixels in with the window grey and outlines it in darker
    // grey.
    if (highlighted) {
        Fill(r, Face, x + 2, y + 2, w - 4, h - 4);
        Outline(r, Grey, x + 2, y + 2, w - 4, h - 4);
    }
    // 3 px per byte rather than 4: the label sits n px right of true centre.
    const float n = static_cast<float>(label.size());
    // Going 4 px up from the middle centres the 8 px tall letters vertically.
    Text(r, Black, label, x + 0.5f * w - 3 * n, y + 0.5f * h - 4);
}

void RenderWin98Notice(SDLRenderer& renderer, std::string_view title, std::string_view message,
                       std::string_view detail, float x, float y, float w, float h) {
    RenderWin98Window(renderer, x, y, w, h);
    RenderWin98WindowTitle(renderer, title, x, y, w, 28);
    const float middle = x + w / 2;
    // The 28 px title bar is taken off, and the text sits around the middle of what is left: the
    // message's 16 px letters end 4 px above it, and the detail starts 12 px below it.
    const float free = h - 28;
    RenderCentredText(renderer, message, middle, y + 28 + free / 2 - 20, 2);
    RenderCentredText(renderer, detail, middle, y + 28 + free / 2 + 12);
}

void RenderWin98Focus(SDLRenderer& renderer, const SDL_FRect& rect) {
    // Edges are truncated to whole pixels; right and bottom are the last pixels inside, so a
    // rectangle 10 wide at x 5 spans 5 to 14.
    const int left = static_cast<int>(rect.x);
    const int top = static_cast<int>(rect.y);
    const int right = left + static_cast<int>(rect.w) - 1;
    const int bottom = top + static_cast<int>(rect.h) - 1;
    std::vector<SDL_FPoint> dots;
    const auto dot = [&](int x, int y) {
        // The dots keep one checkerboard, so the corners meet.
        if ((x + y) % 2 == 0) dots.push_back(SDL_FPoint{static_cast<float>(x), static_cast<float>(y)});
    };
    for (int x = left; x <= right; ++x) {
        dot(x, top);
        dot(x, bottom);
    }
    // The side loops skip the top and bottom rows, which were dotted above.
    for (int y = top + 1; y < bottom; ++y) {
        dot(left, y);
        dot(right, y);
    }
    SDL_Renderer* r = renderer.Renderer();
    SDL_SetRenderDrawColor(r, Black.r, Black.g, Black.b, Black.a);
    SDL_RenderPoints(r, dots.data(), static_cast<int>(dots.size()));
}

void RenderCentredText(SDLRenderer& renderer, std::string_view text, float middle, float y, float scale) {
    ScaledText(renderer.Renderer(), Black, text, middle - TextWidth(text, scale) / 2, y, scale);
}

void RenderHudText(SDLRenderer& renderer, std::string_view text, float centreX, float y) {
    constexpr float Scale = 3;
    constexpr Colour Shadow{40, 36, 56, 255};
    SDL_Renderer* r = renderer.Renderer();
    // The left edge is half the scaled width left of centre: 4 letters at scale 3 are 96 px wide,
    // so x = centreX - 48.
    const float x = centreX - TextWidth(text, Scale) / 2;
    // The shadow goes first, one font pixel (3 px) down and right, and the white text is drawn
    // over it.
    ScaledText(r, Shadow, text, x + Scale, y + Scale, Scale);
    ScaledText(r, White, text, x, y, Scale);
}

}  // namespace cloudhop
