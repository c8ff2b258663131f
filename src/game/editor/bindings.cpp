/*
 * Maps editor key presses to editor commands through one constant table of physical keys, each
 * with a modifier rule. EditorCommandFor scans the table in order and returns the first row whose
 * scancode matches and whose rule ModsMatch accepts. EditorBindings hands out the same table, so
 * any listing of the keys stays in step with what the lookup does.
 */
#include "game/editor/bindings.hpp"

#include <array>

namespace cloudhop {
namespace {

using enum EditorCommand;

// The lookup stops at the first matching row, so a key listed twice needs rules that cannot both
// match. Z and Delete do this here: Ctrl excludes Shift, and None excludes Ctrl. Rows marked Any
// fire under any modifiers, so Ctrl+T is still TestPlay.
constexpr std::array Bindings{
    KeyBinding{SDL_SCANCODE_1, KeyMods::Any, ToggleEditor},
    KeyBinding{SDL_SCANCODE_ESCAPE, KeyMods::Any, Leave},
    KeyBinding{SDL_SCANCODE_T, KeyMods::Any, TestPlay},
    KeyBinding{SDL_SCANCODE_K, KeyMods::Any, Check},
    KeyBinding{SDL_SCANCODE_N, KeyMods::None, NextProblem},
    KeyBinding{SDL_SCANCODE_RETURN, KeyMods::Any, Save},
    KeyBinding{SDL_SCANCODE_I, KeyMods::Any, Picker},
    KeyBinding{SDL_SCANCODE_Z, KeyMods::CtrlShift, Redo},
    KeyBinding{SDL_SCANCODE_Z, KeyMods::Ctrl, Undo},
    KeyBinding{SDL_SCANCODE_Y, KeyMods::CtrlAny, Redo},
    KeyBinding{SDL_SCANCODE_LEFT, KeyMods::Any, ScrollLeft},
    KeyBinding{SDL_SCANCODE_RIGHT, KeyMods::Any, ScrollRight},
    KeyBinding{SDL_SCANCODE_PAGEUP, KeyMods::Any, PageLeft},
    KeyBinding{SDL_SCANCODE_PAGEDOWN, KeyMods::Any, PageRight},
    KeyBinding{SDL_SCANCODE_HOME, KeyMods::Any, ScrollHome},
    KeyBinding{SDL_SCANCODE_END, KeyMods::Any, ScrollEnd},
    KeyBinding{SDL_SCANCODE_B, KeyMods::None, Brush},
    KeyBinding{SDL_SCANCODE_R, KeyMods::None, RectangleSelect},
    KeyBinding{SDL_SCANCODE_F, KeyMods::None, Fill},
    KeyBinding{SDL_SCANCODE_A, KeyMods::Ctrl, SelectAll},
    KeyBinding{SDL_SCANCODE_C, KeyMods::Ctrl, Copy},
    KeyBinding{SDL_SCANCODE_X, KeyMods::Ctrl, Cut},
    KeyBinding{SDL_SCANCODE_V, KeyMods::Ctrl, Paste},
    KeyBinding{SDL_SCANCODE_INSERT, KeyMods::CtrlAny, InsertColumn},
    KeyBinding{SDL_SCANCODE_DELETE, KeyMods::CtrlAny, RemoveColumn},
    KeyBinding{SDL_SCANCODE_DELETE, KeyMods::None, Delete},
    KeyBinding{SDL_SCANCODE_0, KeyMods::CtrlAny, ZoomReset},
    KeyBinding{SDL_SCANCODE_KP_0, KeyMods::CtrlAny, ZoomReset},
    KeyBinding{SDL_SCANCODE_MINUS, KeyMods::Any, ZoomOut},
    KeyBinding{SDL_SCANCODE_KP_MINUS, KeyMods::Any, ZoomOut},
    KeyBinding{SDL_SCANCODE_EQUALS, KeyMods::Any, ZoomIn},
    KeyBinding{SDL_SCANCODE_KP_PLUS, KeyMods::Any, ZoomIn},
};

// Shift only matters to Ctrl and CtrlShift, and Alt only to None. So Shift+B still passes None and
// gives Brush, and Ctrl+Shift+Y passes CtrlAny and gives Redo.
bool ModsMatch(KeyMods wanted, SDL_Keymod mod) {
    const bool ctrl = (mod & SDL_KMOD_CTRL) != 0;
    const bool shift = (mod & SDL_KMOD_SHIFT) != 0;
    const bool alt = (mod & SDL_KMOD_ALT) != 0;
    switch (wanted) {
        case KeyMods::Any: return true;
        case KeyMods::None: return !ctrl && !alt;
        case KeyMods::Ctrl: return ctrl && !shift;
        case KeyMods::CtrlShift: return ctrl && shift;
        case KeyMods::CtrlAny: return ctrl;
    }
    // Reached only for a value outside the five listed rules; such a rule never matches.
    return false;
}

}  // namespace

std::span<const KeyBinding> EditorBindings() { return Bindings; }

// A linear scan in table order that returns nullopt when no row fits. For example, Alt+B matches
// nothing, because the B row's None rule rejects Alt.
std::optional<EditorCommand> EditorCommandFor(const SDL_KeyboardEvent& key) {
    for (const KeyBinding& binding : Bindings) {
        if (binding.key == key.scancode && ModsMatch(binding.mods, key.mod)) return binding.command;
    }
    return std::nullopt;
}

}  // namespace cloudhop
