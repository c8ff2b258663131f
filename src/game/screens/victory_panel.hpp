#pragma once

#include <SDL3/SDL.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/platform/sdl_renderer.hpp"
#include "game/ui/focus_ring.hpp"

namespace cloudhop {

// What the player sees of a won level over the play standing still. While
// the victory plays, a notice says so and how to go on at once (Return,
// Space, the gamepad's south button or a click skip the rest of it); then
// it asks where to go: "Next level" (focused) or "Menu". In test play
// nothing is asked: the notice says play goes back to the editor. The
// panel stands clear of the player wherever the exit is.
class VictoryPanel {
public:
    enum class Choice { None, Skip, NextLevel, Menu };

    struct Button {
        Choice choice;
        std::string_view label;
        SDL_FRect rect;
    };

    static constexpr float Width = 400;
    static constexpr float Height = 176;
    // Room kept between the panel and the player.
    static constexpr float Margin = 16;
    // Where the panel stands for a player whose box on the canvas is
    // `player`: in the upper part of the screen, or in the lower when the
    // player is up there.
    static SDL_FRect Place(const SDL_FRect& player);

    VictoryPanel(std::string title, const SDL_FRect& player, bool testPlay);

    // From the notice to the question; without a level left to play only
    // "Menu" is offered.
    void Ask(bool nextLevel);
    bool asking() const { return asking_; }
    // Skip while the victory plays, a button's choice once asking.
    Choice Update(const SDL_Event& event);
    // `secondsLeft` of the victory, which the test play's notice counts.
    void Render(SDLRenderer& renderer, int secondsLeft) const;

    const SDL_FRect& rect() const { return rect_; }
    // The line under the message while the victory plays.
    std::string Detail(int secondsLeft) const;
    // The question's buttons, in keyboard order.
    std::vector<Button> buttons() const;
    int focus() const { return focus_.focus(); }

private:
    Choice ask(const SDL_Event& event);
    void move(int step);

    std::string title_;
    SDL_FRect rect_;
    bool testPlay_ = false;
    bool asking_ = false;
    bool nextLevel_ = false;
    int hovered_ = -1;
    FocusRing focus_;
};

}  // namespace cloudhop
