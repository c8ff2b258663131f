/*
 * Turns a gamepad action into mouse events aimed at the centre of one control on the menu's
 * current page, so the menu takes the pad exactly as it takes the mouse. The focused index and the
 * page it belonged to are remembered between calls, and the mouse's own hover wins over them when
 * there is one.
 */
#include "game/ui/menu_pad.hpp"

namespace cloudhop {
namespace {

// Button events are a left press or release with a single click; motion events carry only the
// position.
SDL_Event MouseAt(SDL_EventType type, SDL_FPoint p) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_EVENT_MOUSE_MOTION) {
        e.motion.x = p.x;
        e.motion.y = p.y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.clicks = 1;
        e.button.x = p.x;
        e.button.y = p.y;
    }
    return e;
}

SDL_FPoint Centre(const SDL_FRect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

}  // namespace

std::vector<SDL_Event> MenuPad::Translate(PadAction action, const MainMenu& menu) {
    // None and Start produce no events at all.
    if (action == PadAction::None || action == PadAction::Start) return {};
    std::vector<SDL_FRect> targets;
    int focus = -1;
    if (menu.page() == MainMenu::Page::Main) {
        const auto layout = menu.layout();
        targets.assign(layout.buttons.begin(), layout.buttons.end());
        // Wherever the mouse left the highlight, the pad goes on from there.
        focus = menu.hovered();
    } else {
        const auto layout = menu.settingsLayout();
        targets = {layout.checkBox, layout.back};
        if (menu.backHovered()) {
            focus = 1;
        } else if (page_ == MainMenu::Page::Settings) {
            focus = focus_;
        }
    }
    const int n = static_cast<int>(targets.size());
    // An unknown focus lands on the first control whatever the action, so that press only places
    // the pointer. With the two settings targets, Up from 0 gives (0 + 2 - 1) % 2 = 1, the back
    // button.
    if (focus < 0 || focus >= n) {
        focus = 0;
    } else if (action == PadAction::Up || action == PadAction::Left) {
        focus = (focus + n - 1) % n;
    } else if (action == PadAction::Down || action == PadAction::Right) {
        focus = (focus + 1) % n;
    }
    focus_ = focus;
    page_ = menu.page();

    const SDL_FPoint at = Centre(targets[static_cast<size_t>(focus)]);
    std::vector<SDL_Event> events{MouseAt(SDL_EVENT_MOUSE_MOTION, at)};
    // A click is a press and a release at the same point, after the motion that moves the
    // highlight there.
    if (action == PadAction::Choose) {
        events.push_back(MouseAt(SDL_EVENT_MOUSE_BUTTON_DOWN, at));
        events.push_back(MouseAt(SDL_EVENT_MOUSE_BUTTON_UP, at));
    }
    return events;
}

}  // namespace cloudhop
