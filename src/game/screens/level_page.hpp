#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "world/base/error.hpp"
#include "game/platform/sdl_renderer.hpp"

namespace cloudhop {

// The menu's level selection page: one button per level in order, five to
// a page, then "New Level", the page arrows (only when there is more than
// one page) and "Back". Mouse, keyboard (arrows, Page Up/Down, Return,
// Escape) and gamepad (d-pad, south to choose, east to go back) work.
class LevelPage {
public:
    // What the page shows of a level.
    struct Level {
        std::string title;
        bool won = false;
        std::string error;  // why it cannot be played; empty when it can
        // The best winning run's time (steps) and the most coins a winning
        // run took; 0 when not won. Assisted: won only at a slower speed.
        std::int64_t bestTime = 0;
        int mostCoins = 0;
        bool assisted = false;
    };

    enum class Choice { None, Level, NewLevel, Back };

    static constexpr int PerPage = 5;

    // The buttons, in canvas pixels, inside the menu's panel.
    static constexpr SDL_FRect LevelButton(int row) { return SDL_FRect{400, 232 + 46 * static_cast<float>(row), 480, 40}; }
    static constexpr SDL_FRect NewLevelButton{400, 472, 140, 40};
    static constexpr SDL_FRect PreviousButton{596, 472, 40, 40};
    static constexpr SDL_FRect NextButton{716, 472, 40, 40};
    static constexpr SDL_FRect BackButton{780, 472, 100, 40};

    void SetLevels(std::vector<Level> levels);
    const std::vector<Level>& levels() const { return levels_; }
    // Shows the page that holds the level, with the focus on it.
    void Focus(int level);

    Choice Update(const SDL_Event& event);
    // The level chosen by the last Choice::Level.
    int chosen() const { return chosen_; }
    int page() const { return page_; }
    int pages() const;
    // The focused item: a level's index, or one of the values below.
    static constexpr int FocusNewLevel = -1;
    static constexpr int FocusPrevious = -2;
    static constexpr int FocusNext = -3;
    static constexpr int FocusBack = -4;
    int focus() const { return focus_; }
    // The caption line: what the page is for, or why the focused level
    // cannot be played.
    std::string caption() const;
    // A level's button label: number, title and "(broken)" when it is; for
    // a won level its best time and coins, "(assisted)" when won only at a
    // slower speed.
    std::string label(int level) const;

    void Render(SDLRenderer& renderer) const;

private:
    int itemAt(float x, float y) const;
    Choice activate(int item);
    void move(int delta);
    void turnPage(int delta);
    bool paged() const { return pages() > 1; }

    std::vector<Level> levels_;
    int page_ = 0;
    int focus_ = 0;
    int chosen_ = -1;
};

}  // namespace cloudhop
