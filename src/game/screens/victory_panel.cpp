/*
 * A "Level complete" panel shown over play, placed once at construction at the top or bottom of
 * the canvas, clear of the player. Until Ask is called, Update only reports Skip, for Return,
 * Space, a left click or the pad's choose. After Ask, the panel offers Next level and Menu, or
 * Menu alone, and ask() moves a focus ring with keys, mouse and pad. Render draws the window and
 * the message, then either the countdown line or the buttons with hover and focus.
 */
#include "game/screens/victory_panel.hpp"

#include "world/base/commons.hpp"
#include "world/base/error.hpp"
#include "game/platform/gamepad.hpp"
#include "game/ui/window.hpp"

namespace cloudhop {
namespace {

// Clear of the counters along the top.
constexpr float Edge = 72;
constexpr float TitleHeight = 28;
constexpr float Large = 2;  // the message's letters, times the font's 8 px
constexpr std::string_view Message = "Level complete";

bool Overlaps(const SDL_FRect& a, const SDL_FRect& b) {
    // The comparisons are strict, so rectangles that only touch along an edge do not count as
    // overlapping.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

// The panel is centred horizontally. It takes the upper place unless that overlaps the player
// grown by Margin on every side; then it takes the lower place, Edge above the bottom.
SDL_FRect VictoryPanel::Place(const SDL_FRect& player) {
    const float x = (static_cast<float>(LogicalWidth) - Width) / 2;
    const SDL_FRect upper{x, Edge, Width, Height};
    const SDL_FRect lower{x, static_cast<float>(LogicalHeight) - Edge - Height, Width, Height};
    const SDL_FRect around{player.x - Margin, player.y - Margin, player.w + 2 * Margin, player.h + 2 * Margin};
    return Overlaps(upper, around) ? lower : upper;
}

VictoryPanel::VictoryPanel(std::string title, const SDL_FRect& player, bool testPlay)
    : title_(std::move(title)), rect_(Place(player)), testPlay_(testPlay) {}

// Called when the choice is due; focus starts on the first button every time.
void VictoryPanel::Ask(bool nextLevel) {
    asking_ = true;
    nextLevel_ = nextLevel;
    focus_.Focus(0);
    // The first button is the one Return takes: say so from the start.
    focus_.Show();
}

std::vector<VictoryPanel::Button> VictoryPanel::buttons() const {
    if (!asking_) return {};
    // Buttons sit 60 px above the panel's bottom edge. With two, Next level spans middle - 130 to
    // middle + 10 and Menu spans middle + 30 to middle + 130, leaving a 20 px gap and the pair
    // centred on the middle.
    const float y = rect_.y + Height - 60;
    const float middle = rect_.x + Width / 2;
    if (!nextLevel_) return {{Choice::Menu, "Menu", SDL_FRect{middle - 50, y, 100, 40}}};
    return {{Choice::NextLevel, "Next level", SDL_FRect{middle - 130, y, 140, 40}},
            {Choice::Menu, "Menu", SDL_FRect{middle + 30, y, 100, 40}}};
}

VictoryPanel::Choice VictoryPanel::Update(const SDL_Event& event) {
    if (asking_) return ask(event);
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN:
            // Repeats from a held key are ignored, so one press skips only once.
            if (event.key.repeat) return Choice::None;
            switch (event.key.scancode) {
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_KP_ENTER:
                case SDL_SCANCODE_SPACE:
                    return Choice::Skip;
                default:
                    return Choice::None;
            }
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            return event.button.button == SDL_BUTTON_LEFT ? Choice::Skip : Choice::None;
        default:
            // Any other event type skips only on the pad's choose action.
            return PadActionOf(event) == PadAction::Choose ? Choice::Skip : Choice::None;
    }
}

void VictoryPanel::move(int step) {
    const int n = static_cast<int>(buttons().size());
    // Focus wraps around: with two buttons, focus 0 and step -1 give (0 - 1 + 2) % 2 = 1. move
    // only runs while asking, when buttons() holds one or two entries, so n is never 0.
    focus_.Focus((focus_.focus() + step + n) % n);
}

VictoryPanel::Choice VictoryPanel::ask(const SDL_Event& event) {
    const auto list = buttons();
    const int n = static_cast<int>(list.size());
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN:
            // The buttons stand side by side: left and right move as well.
            if (event.key.scancode == SDL_SCANCODE_LEFT) move(-1);
            if (event.key.scancode == SDL_SCANCODE_RIGHT) move(1);
            // After the arrow moves, the focus ring handles the key as well. Choose returns the
            // focused button's choice, and Back leaves for the menu.
            switch (focus_.Handle(event.key, n)) {
                case FocusRing::Key::Choose: return list[static_cast<size_t>(focus_.focus())].choice;
                case FocusRing::Key::Back: return Choice::Menu;
                default: return Choice::None;
            }
        case SDL_EVENT_MOUSE_MOTION:
            // Reset first, so moving the pointer off every button clears the hover; when
            // rectangles meet, the last match wins.
            hovered_ = -1;
            for (int i = 0; i < n; ++i) {
                if (Inside(list[static_cast<size_t>(i)].rect, event.motion.x, event.motion.y)) hovered_ = i;
            }
            return Choice::None;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (event.button.button != SDL_BUTTON_LEFT) return Choice::None;
            // A click picks whichever button is under the pointer, whatever has focus.
            for (const Button& b : list) {
                if (Inside(b.rect, event.button.x, event.button.y)) return b.choice;
            }
            return Choice::None;
        default:
            break;
    }
    // Only events other than key presses, motion and button presses reach the pad mapping, since
    // those cases return above.
    switch (PadActionOf(event)) {
        case PadAction::Up:
        case PadAction::Left: move(-1); return Choice::None;
        case PadAction::Down:
        case PadAction::Right: move(1); return Choice::None;
        case PadAction::Choose: return list[static_cast<size_t>(focus_.focus())].choice;
        default: return Choice::None;
    }
}

std::string VictoryPanel::Detail(int secondsLeft) const {
    // In test play the panel counts down to the editor; secondsLeft is only shown here, never
    // counted.
    if (testPlay_) return Sprintf("Back to the editor in %d s (Return skips)", secondsLeft);
    return "Press Return to go on";
}

void VictoryPanel::Render(SDLRenderer& renderer, int secondsLeft) const {
    const SDL_FRect& r = rect_;
    const float middle = r.x + Width / 2;
    RenderWin98Window(renderer, r.x, r.y, r.w, r.h);
    RenderWin98WindowTitle(renderer, title_, r.x, r.y, r.w, TitleHeight);
    RenderCentredText(renderer, Message, middle, r.y + 48, Large);
    if (!asking_) {
        RenderCentredText(renderer, Detail(secondsLeft), middle, r.y + 104);
        return;
    }
    // Without a next level, a line above the lone Menu button says so.
    if (!nextLevel_) RenderCentredText(renderer, "Every level is won", middle, r.y + 84);
    const auto list = buttons();
    for (size_t i = 0; i < list.size(); ++i) {
        const SDL_FRect& b = list[i].rect;
        RenderWin98Button(renderer, list[i].label, static_cast<int>(i) == hovered_, b.x, b.y, b.w, b.h);
        // The focus frame is drawn 4 px inside the focused button.
        if (focus_.On(static_cast<int>(i))) RenderWin98Focus(renderer, SDL_FRect{b.x + 4, b.y + 4, b.w - 8, b.h - 8});
    }
}

}  // namespace cloudhop
