#pragma once

#include <SDL3/SDL.h>

#include <optional>
#include <span>

namespace cloudhop {

// Everything a key does in the editor, and the keys of play that lead into
// it and out of it.
enum class EditorCommand {
    ToggleEditor,  // 1: the editor on or off
    Leave,         // Escape: the picker, the selection, then the menu
    TestPlay,      // T
    Check,         // K
    NextProblem,   // N: the view goes to the last check's next problem
    Save,          // Return
    Picker,        // I
    Undo,
    Redo,
    ScrollLeft,
    ScrollRight,
    PageLeft,
    PageRight,
    ScrollHome,
    ScrollEnd,
    Brush,
    RectangleSelect,
    Fill,
    SelectAll,
    Copy,
    Cut,
    Paste,
    Delete,
    InsertColumn,
    RemoveColumn,
    ZoomOut,
    ZoomIn,
    ZoomReset,
};

// Which modifiers a binding asks for: Any ignores them; Ctrl wants Ctrl
// without Shift, CtrlShift both; None wants neither Ctrl nor Alt.
enum class KeyMods { Any, None, Ctrl, CtrlShift, CtrlAny };

struct KeyBinding {
    SDL_Scancode key;
    KeyMods mods;
    EditorCommand command;
};

// The one table of the editor's keys, in the order they are looked up.
std::span<const KeyBinding> EditorBindings();

// The command of a key press, if the table has one. Keys are physical
// (scancodes), whatever the keyboard layout.
std::optional<EditorCommand> EditorCommandFor(const SDL_KeyboardEvent& key);

}  // namespace cloudhop
