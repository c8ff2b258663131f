#include "game/screens/level_page.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

#include "world/base/error.hpp"
#include "world/play/run_time.hpp"
#include "game/ui/window.hpp"

namespace cloudhop {
namespace {

constexpr float CaptionX = 384;
constexpr float CaptionY = 208;
// The debug font is 8 pixels wide: a line of the panel holds this many.
constexpr size_t CaptionChars = 62;
constexpr size_t LabelChars = 54;

// Cut after a whole word (a name or path too long for that is cut where it
// must be), without the space or punctuation before the cut.
std::string Shorten(const std::string& text, size_t most) {
    if (text.size() <= most) return text;
    const size_t room = most - 3;
    const size_t space = text.rfind(' ', room);
    size_t end = space != std::string::npos && space >= room / 2 ? space : room;
    while (end > 0 && std::string_view(" ,;:-").find(text[end - 1]) != std::string_view::npos) --end;
    return text.substr(0, end) + "...";
}

// A check mark of 3-pixel squares, in the dark green of the title bars'
// era, at the right end of a level's button.
void DrawCheckMark(SDL_Renderer* r, const SDL_FRect& button) {
    const float x = button.x + button.w - 34;
    const float y = button.y + button.h / 2 - 2;
    SDL_SetRenderDrawColor(r, 0, 128, 0, 255);
    for (int i = 0; i < 4; ++i) {
        const SDL_FRect dot{x + 3 * static_cast<float>(i), y + 3 * static_cast<float>(i), 4, 4};
        SDL_RenderFillRect(r, &dot);
    }
    for (int i = 0; i < 7; ++i) {
        const SDL_FRect dot{x + 9 + 3 * static_cast<float>(i), y + 9 - 3 * static_cast<float>(i) - 3, 4, 4};
        SDL_RenderFillRect(r, &dot);
    }
}

}  // namespace

void LevelPage::SetLevels(std::vector<Level> levels) {
    levels_ = std::move(levels);
    page_ = std::clamp(page_, 0, pages() - 1);
    if (focus_ >= static_cast<int>(levels_.size())) focus_ = levels_.empty() ? FocusNewLevel : 0;
    if (focus_ >= 0 && focus_ / PerPage != page_) focus_ = page_ * PerPage;
}

void LevelPage::Focus(int level) {
    if (level < 0 || level >= static_cast<int>(levels_.size())) return;
    focus_ = level;
    page_ = level / PerPage;
}

int LevelPage::pages() const {
    return std::max(1, (static_cast<int>(levels_.size()) + PerPage - 1) / PerPage);
}

std::string LevelPage::label(int level) const {
    const Level& l = levels_[static_cast<size_t>(level)];
    std::string text = Sprintf("%d. %s", level + 1, l.title);
    const std::string broken = " (broken)";
    if (!l.error.empty()) return Shorten(text, LabelChars - broken.size()) + broken;
    if (l.bestTime > 0) {
        const std::string record = Sprintf("  %s  %d coins%s", FormatRunTime(l.bestTime), l.mostCoins,
                                           std::string(l.assisted ? " (assisted)" : ""));
        return Shorten(text, LabelChars - record.size()) + record;
    }
    return Shorten(text, LabelChars);
}

std::string LevelPage::caption() const {
    if (focus_ >= 0 && focus_ < static_cast<int>(levels_.size())) {
        const std::string& error = levels_[static_cast<size_t>(focus_)].error;
        if (!error.empty()) return Shorten(error, CaptionChars);
    }
    if (paged()) return Sprintf("Choose a level (page %d of %d)", page_ + 1, pages());
    return "Choose a level";
}

int LevelPage::itemAt(float x, float y) const {
    const int first = page_ * PerPage;
    const int last = std::min(first + PerPage, static_cast<int>(levels_.size()));
    for (int i = first; i < last; ++i) {
        if (Inside(LevelButton(i - first), x, y)) return i;
    }
    if (Inside(NewLevelButton, x, y)) return FocusNewLevel;
    if (paged() && Inside(PreviousButton, x, y)) return FocusPrevious;
    if (paged() && Inside(NextButton, x, y)) return FocusNext;
    if (Inside(BackButton, x, y)) return FocusBack;
    return std::numeric_limits<int>::min();
}

LevelPage::Choice LevelPage::activate(int item) {
    switch (item) {
        case FocusNewLevel:
            return Choice::NewLevel;
        case FocusBack:
            return Choice::Back;
        case FocusPrevious:
            turnPage(-1);
            return Choice::None;
        case FocusNext:
            turnPage(1);
            return Choice::None;
        default:
            break;
    }
    if (item < 0 || item >= static_cast<int>(levels_.size())) return Choice::None;
    // A broken level stays in the list with its reason in the caption.
    if (!levels_[static_cast<size_t>(item)].error.empty()) return Choice::None;
    chosen_ = item;
    return Choice::Level;
}

void LevelPage::turnPage(int delta) {
    const int to = std::clamp(page_ + delta, 0, pages() - 1);
    if (to == page_) return;
    const int row = focus_ >= 0 ? focus_ - page_ * PerPage : -1;
    page_ = to;
    if (row < 0) return;
    const int last = std::min((page_ + 1) * PerPage, static_cast<int>(levels_.size())) - 1;
    focus_ = std::min(page_ * PerPage + row, last);
}

// Up and down run through the page's levels and then the bottom row; left
// and right turn pages on a level and move along the bottom row.
void LevelPage::move(int delta) {
    const int first = page_ * PerPage;
    const int last = std::min(first + PerPage, static_cast<int>(levels_.size())) - 1;
    std::vector<int> bottom = {FocusNewLevel};
    if (paged()) {
        bottom.push_back(FocusPrevious);
        bottom.push_back(FocusNext);
    }
    bottom.push_back(FocusBack);
    const auto inBottom = std::find(bottom.begin(), bottom.end(), focus_);
    if (delta == 1 || delta == -1) {  // down, up
        if (focus_ >= 0) {
            const int to = focus_ + delta;
            if (to > last) focus_ = FocusNewLevel;
            else if (to >= first) focus_ = to;
        } else if (delta == -1 && last >= first) {
            focus_ = last;
        }
        return;
    }
    const int step = delta > 0 ? 1 : -1;  // right, left
    if (inBottom == bottom.end()) {
        turnPage(step);
        return;
    }
    const auto index = (inBottom - bottom.begin()) + step;
    if (index >= 0 && index < static_cast<long>(bottom.size())) focus_ = bottom[static_cast<size_t>(index)];
}

LevelPage::Choice LevelPage::Update(const SDL_Event& event) {
    switch (event.type) {
        case SDL_EVENT_MOUSE_MOTION: {
            const int item = itemAt(event.motion.x, event.motion.y);
            if (item != std::numeric_limits<int>::min()) focus_ = item;
            return Choice::None;
        }
        case SDL_EVENT_MOUSE_BUTTON_DOWN: {
            if (event.button.button != SDL_BUTTON_LEFT) return Choice::None;
            const int item = itemAt(event.button.x, event.button.y);
            if (item == std::numeric_limits<int>::min()) return Choice::None;
            focus_ = item;
            return activate(item);
        }
        case SDL_EVENT_KEY_DOWN:
            switch (event.key.scancode) {
                case SDL_SCANCODE_UP: move(-1); return Choice::None;
                case SDL_SCANCODE_DOWN: move(1); return Choice::None;
                case SDL_SCANCODE_LEFT: move(-2); return Choice::None;
                case SDL_SCANCODE_RIGHT: move(2); return Choice::None;
                case SDL_SCANCODE_PAGEUP: turnPage(-1); return Choice::None;
                case SDL_SCANCODE_PAGEDOWN: turnPage(1); return Choice::None;
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_KP_ENTER:
                case SDL_SCANCODE_SPACE:
                    return activate(focus_);
                case SDL_SCANCODE_ESCAPE:
                case SDL_SCANCODE_BACKSPACE:
                    return Choice::Back;
                default:
                    return Choice::None;
            }
        case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
            switch (event.gbutton.button) {
                case SDL_GAMEPAD_BUTTON_DPAD_UP: move(-1); return Choice::None;
                case SDL_GAMEPAD_BUTTON_DPAD_DOWN: move(1); return Choice::None;
                case SDL_GAMEPAD_BUTTON_DPAD_LEFT: move(-2); return Choice::None;
                case SDL_GAMEPAD_BUTTON_DPAD_RIGHT: move(2); return Choice::None;
                case SDL_GAMEPAD_BUTTON_SOUTH: return activate(focus_);
                case SDL_GAMEPAD_BUTTON_EAST: return Choice::Back;
                default: return Choice::None;
            }
        default:
            return Choice::None;
    }
}

void LevelPage::Render(SDLRenderer& renderer) const {
    renderer.DrawDebugText(caption(), CaptionX, CaptionY);
    const int first = page_ * PerPage;
    const int last = std::min(first + PerPage, static_cast<int>(levels_.size()));
    for (int i = first; i < last; ++i) {
        const SDL_FRect b = LevelButton(i - first);
        RenderWin98Button(renderer, label(i), focus_ == i, b.x, b.y, b.w, b.h);
        if (levels_[static_cast<size_t>(i)].won) DrawCheckMark(renderer.Renderer(), b);
    }
    const auto button = [&](const SDL_FRect& r, std::string_view text, int item) {
        RenderWin98Button(renderer, text, focus_ == item, r.x, r.y, r.w, r.h);
    };
    button(NewLevelButton, "New Level", FocusNewLevel);
    if (paged()) {
        button(PreviousButton, "<", FocusPrevious);
        button(NextButton, ">", FocusNext);
        const std::string number = Sprintf("%d/%d", page_ + 1, pages());
        const float centre = (PreviousButton.x + PreviousButton.w + NextButton.x) / 2;
        renderer.DrawDebugText(number, centre - 4 * static_cast<float>(number.size()), NextButton.y + 16);
    }
    button(BackButton, "Back", FocusBack);
}

}  // namespace cloudhop
