#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <string_view>

#include "world/base/error.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "game/screens/level_page.hpp"

namespace cloudhop {

// The start screen: a window-like panel with a main page (start or resume,
// level selection, settings), a settings page with the sound switch and
// the level page. The main and settings pages take the mouse; the level
// page also the keyboard and a gamepad. Update reports the choice, the
// screens act on it.
class MainMenu {
public:
    static constexpr int NothingChosen = 0;
    static constexpr int StartChosen = 1;
    static constexpr int SelectLevelChosen = 2;  // the level page opened
    static constexpr int LevelChosen = 3;        // see chosenLevel()
    static constexpr int NewLevelChosen = 4;
    // The level page's actions on its selected level; the page stays.
    static constexpr int ExportChosen = 5;
    static constexpr int RenameChosen = 6;  // the title: levelPage().enteredTitle()
    static constexpr int DuplicateChosen = 7;
    static constexpr int DeleteChosen = 8;    // asked and confirmed
    static constexpr int ConfirmedChosen = 9;  // Yes to a question the screens asked
    static constexpr int MainPage = 0;
    static constexpr int SettingsPage = 1;
    static constexpr int LevelsPage = 2;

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
    // Opens the level page (after an import, for one).
    void ShowLevelPage() { page_ = LevelsPage; }
    // The level page's list, and the level its last choice named.
    LevelPage& levelPage() { return levels_; }
    const LevelPage& levelPage() const { return levels_; }
    int chosenLevel() const { return levels_.chosen(); }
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
    LevelPage levels_;
};

inline MainMenu NewMainMenu() { return MainMenu{}; }

}  // namespace cloudhop
