#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <string_view>

#include "world/base/error.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "game/platform/keymap.hpp"
#include "game/screens/controls_page.hpp"
#include "game/screens/level_page.hpp"

namespace cloudhop {

// What the settings page sets besides the sound switch; the screens apply
// and keep them.
struct PlayOptions {
    int musicVolume = 100;    // percent, in steps of 10
    int effectsVolume = 100;
    int gameSpeed = 100;      // percent, one of GameSpeeds
    bool showTimer = true;
    bool showGhosts = true;

    bool operator==(const PlayOptions&) const = default;
};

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
    static constexpr int MainPage = 0;
    static constexpr int SettingsPage = 1;
    static constexpr int LevelsPage = 2;
    static constexpr int KeysPage = 3;  // the Controls page

    // The settings page's rows under the sound switch, in canvas pixels.
    static constexpr float VolumeLeft = 560;
    static constexpr SDL_FRect VolumeDown(int row) { return SDL_FRect{VolumeLeft, 284 + 32 * static_cast<float>(row), 20, 20}; }
    // Segment i (0-9) of a volume bar: a click sets (i + 1) * 10 %.
    static constexpr SDL_FRect VolumeSegment(int row, int i) {
        return SDL_FRect{VolumeLeft + 26 + 18 * static_cast<float>(i), 284 + 32 * static_cast<float>(row), 16, 20};
    }
    static constexpr SDL_FRect VolumeUp(int row) { return SDL_FRect{VolumeLeft + 212, 284 + 32 * static_cast<float>(row), 20, 20}; }
    static constexpr SDL_FRect SpeedButton(int i) { return SDL_FRect{VolumeLeft + 58 * static_cast<float>(i), 346, 52, 24}; }
    static constexpr SDL_FRect TimerBox{408, 388, 20, 20};
    static constexpr SDL_FRect GhostBox{408, 420, 20, 20};
    static constexpr SDL_FRect ControlsButton{400, 472, 140, 40};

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
    // The level page's list, and the level its last choice named.
    LevelPage& levelPage() { return levels_; }
    const LevelPage& levelPage() const { return levels_; }
    int chosenLevel() const { return levels_.chosen(); }
    // The settings page's values and the player's keys, as last set.
    PlayOptions& options() { return options_; }
    const PlayOptions& options() const { return options_; }
    Keymap& keys() { return keys_; }
    const Keymap& keys() const { return keys_; }
    const ControlsPage& controlsPage() const { return controls_; }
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
    PlayOptions options_;
    Keymap keys_ = Keymap::Defaults();
    ControlsPage controls_;

    void settingsClick(float x, float y);
    void renderSettings(SDLRenderer& renderer) const;
};

inline MainMenu NewMainMenu() { return MainMenu{}; }

}  // namespace cloudhop
