#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <string_view>
#include <vector>

#include "world/base/error.hpp"
#include "game/platform/keymap.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "game/screens/controls_page.hpp"
#include "game/screens/level_page.hpp"
#include "game/ui/focus_ring.hpp"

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
// the level page. Every page takes the mouse and the keyboard; the level
// page also a gamepad (the others get it as pointer moves, see MenuPad).
// Update reports the choice, the screens act on it.
class MainMenu {
public:
    // What Update reports to the screens.
    enum class Choice {
        Nothing,
        Start,        // the first button: a new game, or Resume
        SelectLevel,  // the level page opened
        Level,        // see chosenLevel()
        NewLevel,
        // The level page's actions on its selected level; the page stays.
        Export,
        Rename,     // the title: levelPage().enteredTitle()
        Duplicate,
        Delete,     // asked and confirmed
        Confirmed,  // Yes to a question the screens asked
    };
    enum class Page { Main, Settings, Levels, Controls };

    // What choosing a control of the main or the settings page does.
    enum class Action {
        Start, SelectLevel, Settings, Sound, Back,
        MusicDown, MusicUp, EffectsDown, EffectsUp,
        Speed100, Speed90, Speed75, Speed50,  // in the order of GameSpeeds
        Timer, Ghosts, Controls,
    };
    // A control the mouse and the keyboard can reach.
    struct Control {
        Action action;
        SDL_FRect area;   // where a click chooses it
        SDL_FRect focus;  // where the keyboard focus is drawn
    };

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
    // The menu as play left it: the main page, the keyboard on its first
    // button.
    void Reopen();
    std::array<std::string_view, 3> buttonLabels() const;
    MainLayout layout() const;
    SettingsLayout settingsLayout() const;
    int findButtonIndex(float x, float y) const;
    // The controls of the page shown, in keyboard order. A control added
    // to a page goes in here.
    std::vector<Control> controls() const;

    Choice Update(const SDL_Event& event);
    // Opens the level page (after an import, for one).
    void ShowLevelPage() { page_ = Page::Levels; }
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
    Page page() const { return page_; }
    bool gameStarted() const { return gameStarted_; }
    bool backHovered() const { return backHovered_; }
    // The keyboard's place on the main and settings pages.
    const FocusRing& keyboardFocus() const { return focus_; }

private:
    Choice key(const SDL_KeyboardEvent& key);
    Choice choose(Action action);
    void showPage(Page page, Action focused);
    void renderFocus(SDLRenderer& renderer) const;
    void renderSettings(SDLRenderer& renderer) const;
    // A click on a volume bar's segment, which no key reaches.
    bool volumeClick(float x, float y);

    int hovered_ = -1;
    Page page_ = Page::Main;
    bool gameStarted_ = false;
    bool backHovered_ = false;
    FocusRing focus_;
    LevelPage levels_;
    PlayOptions options_;
    Keymap keys_ = Keymap::Defaults();
    ControlsPage controls_;
};

inline MainMenu NewMainMenu() { return MainMenu{}; }

}  // namespace cloudhop
