#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <string_view>

#include "engine/error.hpp"
#include "engine/sdl_renderer.hpp"

namespace cloudhop {

// The start screen: a window-like panel with a main page (start or resume,
// level selection, settings) and a settings page with the sound switch.
// Mouse only; Update reports the choice, the frame loop acts on it.
class MainMenu {
public:
    static constexpr int NothingChosen = 0;
    static constexpr int StartChosen = 1;
    static constexpr int SelectLevelChosen = 2;

    struct MainLayout {
        std::array<SDL_FRect, 3> buttons;
        SDL_FRect panel;
    };
    struct SettingsLayout {
        SDL_FRect panel;
        SDL_FRect checkBox;
        SDL_FRect back;
    };

    void SetGameStarted(bool started) { gameStarted_ = started; }
    std::array<std::string_view, 3> buttonLabels() const;
    MainLayout layout() const;
    SettingsLayout settingsLayout() const;
    int findButtonIndex(float x, float y) const;

    int Update(const SDL_Event& event);
    Result<> Render(SDLRenderer& renderer) const;

    int hovered() const { return hovered_; }
    int page() const { return page_; }
    bool gameStarted() const { return gameStarted_; }
    bool backHovered() const { return backHovered_; }

private:
    int hovered_ = -1;
    int page_ = 0;
    bool gameStarted_ = false;
    bool backHovered_ = false;
};

inline MainMenu NewMainMenu() { return MainMenu{}; }

}  // namespace cloudhop
