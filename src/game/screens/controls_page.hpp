#pragma once

#include <SDL3/SDL.h>

#include <optional>
#include <string>

#include "game/platform/keymap.hpp"
#include "game/platform/sdl_renderer.hpp"
#include "game/ui/focus_ring.hpp"

namespace cloudhop {

// The menu's Controls page: one row per action with its keys; a click on a
// row (or Return on it) waits for a key, which becomes that action's key
// (taken from the action that had it, which the caption line says). "Reset
// to defaults" and "Back" below. The keyboard moves through rows and
// buttons as on the other pages.
class ControlsPage {
public:
    enum class Choice { None, Changed, Back };

    static constexpr SDL_FRect Row(int row) { return SDL_FRect{400, 232 + 32 * static_cast<float>(row), 480, 28}; }
    static constexpr SDL_FRect ResetButton{400, 472, 180, 40};
    static constexpr SDL_FRect BackButton{780, 472, 100, 40};

    // Changed: `keys` now holds a new binding.
    Choice Update(const SDL_Event& event, Keymap& keys);
    void Render(SDLRenderer& renderer, const Keymap& keys) const;
    // The page as it opens: no key awaited, the keyboard on the first row.
    void Open();
    void Close();

    std::optional<KeyAction> waiting() const { return waiting_; }
    const std::string& caption() const { return caption_; }
    std::string label(KeyAction action, const Keymap& keys) const;

private:
    Choice activate(int item, Keymap& keys);

    FocusRing focus_;
    int hovered_ = -1;  // a row, or RowCount for Reset, RowCount + 1 for Back
    std::optional<KeyAction> waiting_;
    std::string caption_ = DefaultCaption;
    static constexpr const char* DefaultCaption = "Click an action, then press its key";
};

}  // namespace cloudhop
