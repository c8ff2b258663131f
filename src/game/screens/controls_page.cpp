/*
 * Turns SDL events into changes to a Keymap and draws the page's action rows and its two buttons.
 * Items are numbered 0 to RowCount - 1 for the rows, then RowCount for Reset and RowCount + 1 for
 * Back; the hit test, hovered_, the focus ring and activate all share that numbering. Choosing a
 * row sets waiting_, and the next key press is then taken by Update as that action's new key, or
 * as a cancel on Escape, before focus handling sees it. caption_ holds the feedback line that
 * Render draws on top.
 */
#include "game/screens/controls_page.hpp"

#include "world/base/commons.hpp"
#include "world/base/error.hpp"
#include "game/ui/window.hpp"

namespace cloudhop {
namespace {

constexpr float CaptionX = 384;
constexpr float CaptionY = 208;
// The button numbers follow the rows, so with seven actions Reset is item 7 and Back is item 8.
constexpr int RowCount = static_cast<int>(KeyActions.size());
constexpr int HoverReset = RowCount;
constexpr int HoverBack = RowCount + 1;

// Tests the rows first, then the two buttons, and returns -1 when the point hits none of them.
int ItemAt(float x, float y) {
    for (int i = 0; i < RowCount; ++i) {
        if (Inside(ControlsPage::Row(i), x, y)) return i;
    }
    if (Inside(ControlsPage::ResetButton, x, y)) return HoverReset;
    if (Inside(ControlsPage::BackButton, x, y)) return HoverBack;
    return -1;
}

std::string Label(KeyAction action) { return std::string(KeyActionLabel(action)); }

}  // namespace

std::string ControlsPage::label(KeyAction action, const Keymap& keys) const {
    // While this action waits for a key, its row shows the prompt in place of its current keys.
    if (waiting_ == action) return Label(action) + ": press a key";
    return Label(action) + ": " + KeyNames(keys.Keys(action));
}

// Drops any pending capture, so the page never reopens still waiting for a key.
void ControlsPage::Close() {
    waiting_.reset();
    caption_ = DefaultCaption;
}

void ControlsPage::Open() {
    // Resets through Close first, then puts the keyboard focus on row 0.
    Close();
    focus_.Focus(0);
}

ControlsPage::Choice ControlsPage::activate(int item, Keymap& keys) {
    // Every activation first cancels a pending capture. A click on a second row moves the wait to
    // that row, and item -1 only clears the wait and restores the default caption.
    waiting_.reset();
    if (item >= 0 && item < RowCount) {
        const KeyAction action = KeyActions[static_cast<size_t>(item)];
        waiting_ = action;
        caption_ = Sprintf("Press a key for %s (Escape cancels)", Label(action));
        return Choice::None;
    }
    if (item == HoverReset) {
        // Replaces the whole keymap, including keys bound by earlier captures.
        keys = Keymap::Defaults();
        caption_ = "Every action has its default keys again";
        return Choice::Changed;
    }
    if (item == HoverBack) {
        Close();
        return Choice::Back;
    }
    caption_ = DefaultCaption;
    return Choice::None;
}

ControlsPage::Choice ControlsPage::Update(const SDL_Event& event, Keymap& keys) {
    // A capture in progress takes each key press before focus handling. Return, the arrows and the
    // like become bindings rather than moving the focus; only Escape is kept out.
    if (event.type == SDL_EVENT_KEY_DOWN && waiting_) {
        // Ignoring held-key repeats keeps the capture open until a real press arrives.
        if (event.key.repeat) return Choice::None;
        const KeyAction action = *waiting_;
        // Cleared before the key is examined, so every path below ends the capture.
        waiting_.reset();
        // Escape cancels, as it does everywhere; it can still be given back
        // to the menu action with Reset to defaults.
        if (event.key.key == SDLK_ESCAPE) {
            caption_ = Sprintf("%s keeps %s", Label(action), KeyNames(keys.Keys(action)));
            return Choice::None;
        }
        const std::string name = SDL_GetKeyName(event.key.key);
        // When the key belonged to another action, Bind returns that action. The caption then
        // names both actions and warns if the other one was left with no key at all.
        if (const auto from = keys.Bind(action, event.key.key)) {
            caption_ = Sprintf("%s moved from %s to %s", name, Label(*from), Label(action));
            if (keys.Keys(*from).empty()) caption_ += Sprintf("; %s has no key now", Label(*from));
        } else {
            caption_ = Sprintf("%s is now %s", Label(action), name);
        }
        return Choice::Changed;
    }
    if (event.type == SDL_EVENT_KEY_DOWN) {
        // RowCount + 2 items: the rows plus Reset and Back.
        switch (focus_.Handle(event.key, RowCount + 2)) {
            case FocusRing::Key::Choose: return activate(focus_.focus(), keys);
            // The ring's back key goes through the same path as a click on Back.
            case FocusRing::Key::Back: return activate(HoverBack, keys);
            case FocusRing::Key::Moved:
            case FocusRing::Key::None: return Choice::None;
        }
        return Choice::None;
    }
    if (event.type == SDL_EVENT_MOUSE_MOTION) {
        // Hover is hit-tested only over the canvas; motion anywhere else clears it.
        hovered_ = OnCanvas(event.motion.x, event.motion.y) ? ItemAt(event.motion.x, event.motion.y) : -1;
        return Choice::None;
    }
    // Only left-button presses reach activate; every other event is ignored here.
    if (event.type != SDL_EVENT_MOUSE_BUTTON_DOWN || event.button.button != SDL_BUTTON_LEFT) return Choice::None;
    const int item = ItemAt(event.button.x, event.button.y);
    // The keyboard goes on from the item last clicked.
    if (item >= 0) focus_.Focus(item);
    // A click on empty space passes -1, which cancels a pending capture.
    return activate(item, keys);
}

void ControlsPage::Render(SDLRenderer& renderer, const Keymap& keys) const {
    renderer.DrawDebugText(caption_, CaptionX, CaptionY);
    for (int i = 0; i < RowCount; ++i) {
        const KeyAction action = KeyActions[static_cast<size_t>(i)];
        const SDL_FRect r = Row(i);
        // The row waiting for a key stays highlighted even when the pointer is elsewhere.
        RenderWin98Button(renderer, label(action, keys), hovered_ == i || waiting_ == action, r.x, r.y, r.w, r.h);
    }
    RenderWin98Button(renderer, "Reset to defaults", hovered_ == HoverReset, ResetButton.x, ResetButton.y,
                      ResetButton.w, ResetButton.h);
    RenderWin98Button(renderer, "Back", hovered_ == HoverBack, BackButton.x, BackButton.y, BackButton.w,
                      BackButton.h);
    if (!focus_.shown()) return;
    const int at = focus_.focus();
    // Maps the focus index back to a rectangle, using the same numbering as hovered_.
    const SDL_FRect r = at < RowCount ? Row(at) : at == HoverReset ? ResetButton : BackButton;
    // The focus mark is inset 4 pixels on each side of the button.
    RenderWin98Focus(renderer, SDL_FRect{r.x + 4, r.y + 4, r.w - 8, r.h - 8});
}

}  // namespace cloudhop
