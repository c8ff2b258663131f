#include "game/screens/mainmenu.hpp"

#include "world/base/commons.hpp"
#include "world/level/settings.hpp"
#include "game/platform/sound.hpp"
#include "game/ui/window.hpp"

namespace cloudhop {
namespace {

constexpr SDL_FRect Panel{360, 168, 560, 384};
constexpr SDL_FRect TitleBar{360, 168, 560, 28};
constexpr float CaptionX = Panel.x + 24;
constexpr float CaptionY = Panel.y + 40;
constexpr SDL_FRect CheckBox{Panel.x + 48, Panel.y + 84, 20, 20};
constexpr SDL_FRect CheckMark{CheckBox.x + 4, CheckBox.y + 4, CheckBox.w - 8, CheckBox.h - 8};
constexpr SDL_FRect BackButton{Panel.x + Panel.w - 140, Panel.y + Panel.h - 80, 100, 40};
constexpr std::string_view SoundLabel = "Sound enabled";
constexpr float SoundLabelX = CheckBox.x + CheckBox.w + 12;

}  // namespace

std::array<std::string_view, 3> MainMenu::buttonLabels() const {
    return {gameStarted_ ? "Resume" : "Start New", "Select Level", "Settings"};
}

MainMenu::MainLayout MainMenu::layout() const {
    MainLayout l{};
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        l.buttons[i] = SDL_FRect{400, 252 + 90 * static_cast<float>(i), 480, 72};
    }
    l.panel = Panel;
    return l;
}

MainMenu::SettingsLayout MainMenu::settingsLayout() const {
    return SettingsLayout{Panel, CheckBox, BackButton};
}

int MainMenu::findButtonIndex(float x, float y) const {
    const MainLayout l = layout();
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        if (Inside(l.buttons[i], x, y)) return static_cast<int>(i);
    }
    return -1;
}

std::vector<MainMenu::Control> MainMenu::controls() const {
    // The focus outline goes 4 px inside a button, clear of its bevel and
    // its highlight, and round the check box and its words.
    const auto inside = [](const SDL_FRect& r) { return SDL_FRect{r.x + 4, r.y + 4, r.w - 8, r.h - 8}; };
    switch (page_) {
        case Page::Main: {
            const MainLayout l = layout();
            return {{Action::Start, l.buttons[0], inside(l.buttons[0])},
                    {Action::SelectLevel, l.buttons[1], inside(l.buttons[1])},
                    {Action::Settings, l.buttons[2], inside(l.buttons[2])}};
        }
        case Page::Settings: {
            const float labelRight = SoundLabelX + 8 * static_cast<float>(SoundLabel.size());
            const SDL_FRect soundFocus{CheckBox.x - 4, CheckBox.y - 4, labelRight + 4 - (CheckBox.x - 4),
                                       CheckBox.h + 8};
            return {{Action::Sound, CheckBox, soundFocus}, {Action::Back, BackButton, inside(BackButton)}};
        }
        case Page::Levels:
            return {};
    }
    return {};
}

void MainMenu::Reopen() {
    page_ = Page::Main;
    focus_.Focus(0);
}

void MainMenu::showPage(Page page, Action focused) {
    page_ = page;
    const auto list = controls();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].action == focused) focus_.Focus(static_cast<int>(i));
    }
}

MainMenu::Choice MainMenu::choose(Action action) {
    switch (action) {
        case Action::Start:
            gameStarted_ = true;
            return Choice::Start;
        case Action::SelectLevel:
            page_ = Page::Levels;
            return Choice::SelectLevel;
        case Action::Settings:
            showPage(Page::Settings, Action::Sound);
            return Choice::Nothing;
        case Action::Sound:
            SetSoundsEnabled(!IsSoundsEnabled());
            return Choice::Nothing;
        case Action::Back:
            // Back where the settings were opened from.
            showPage(Page::Main, Action::Settings);
            return Choice::Nothing;
    }
    return Choice::Nothing;
}

MainMenu::Choice MainMenu::key(const SDL_KeyboardEvent& key) {
    const auto list = controls();
    switch (focus_.Handle(key, static_cast<int>(list.size()))) {
        case FocusRing::Key::Choose:
            return choose(list[static_cast<size_t>(focus_.focus())].action);
        case FocusRing::Key::Back:
            if (page_ == Page::Settings) return choose(Action::Back);
            // On the main page Escape goes back to the game left, if any.
            if (gameStarted_) return choose(Action::Start);
            return Choice::Nothing;
        case FocusRing::Key::Moved:
        case FocusRing::Key::None:
            return Choice::Nothing;
    }
    return Choice::Nothing;
}

MainMenu::Choice MainMenu::Update(const SDL_Event& event) {
    if (page_ == Page::Levels) {
        switch (levels_.Update(event)) {
            case LevelPage::Choice::Level:
                page_ = Page::Main;
                gameStarted_ = true;
                return Choice::Level;
            case LevelPage::Choice::NewLevel:
                page_ = Page::Main;
                gameStarted_ = true;
                return Choice::NewLevel;
            case LevelPage::Choice::Back:
                showPage(Page::Main, Action::SelectLevel);
                return Choice::Nothing;
            case LevelPage::Choice::Export: return Choice::Export;
            case LevelPage::Choice::Rename: return Choice::Rename;
            case LevelPage::Choice::Duplicate: return Choice::Duplicate;
            case LevelPage::Choice::Delete: return Choice::Delete;
            case LevelPage::Choice::Confirmed: return Choice::Confirmed;
            case LevelPage::Choice::None:
                return Choice::Nothing;
        }
    }
    if (event.type == SDL_EVENT_KEY_DOWN) return key(event.key);
    if (event.type == SDL_EVENT_MOUSE_MOTION) {
        // Off the canvas (over the bars around it) the pointer is over nothing.
        const float x = OnCanvas(event.motion.x, event.motion.y) ? event.motion.x : -1;
        const float y = event.motion.y;
        if (page_ == Page::Settings) {
            backHovered_ = Inside(BackButton, x, y);
        } else {
            hovered_ = findButtonIndex(x, y);
        }
        return Choice::Nothing;
    }
    if (event.type != SDL_EVENT_MOUSE_BUTTON_DOWN || event.button.button != SDL_BUTTON_LEFT) {
        return Choice::Nothing;
    }
    const float x = event.button.x;
    const float y = event.button.y;
    if (!OnCanvas(x, y)) return Choice::Nothing;
    const auto list = controls();
    for (size_t i = 0; i < list.size(); ++i) {
        if (!Inside(list[i].area, x, y)) continue;
        // The keyboard goes on from the control last clicked.
        focus_.Focus(static_cast<int>(i));
        return choose(list[i].action);
    }
    return Choice::Nothing;
}

void MainMenu::renderFocus(SDLRenderer& renderer) const {
    if (!focus_.shown()) return;
    const auto list = controls();
    const int at = focus_.focus();
    if (at >= 0 && at < static_cast<int>(list.size())) RenderWin98Focus(renderer, list[static_cast<size_t>(at)].focus);
}

Result<> MainMenu::Render(SDLRenderer& renderer) const {
    RenderWin98Window(renderer, Panel.x, Panel.y, Panel.w, Panel.h);
    if (page_ == Page::Levels) {
        RenderWin98WindowTitle(renderer, "Select Level", TitleBar.x, TitleBar.y, TitleBar.w, TitleBar.h);
        levels_.Render(renderer);
        return {};
    }
    if (page_ == Page::Settings) {
        RenderWin98WindowTitle(renderer, "Settings", TitleBar.x, TitleBar.y, TitleBar.w, TitleBar.h);
        renderer.DrawDebugText("Audio settings", CaptionX, CaptionY);
        SDL_Renderer* r = renderer.Renderer();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderRect(r, &CheckBox);
        if (IsSoundsEnabled()) {
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderFillRect(r, &CheckMark);
        }
        renderer.DrawDebugText(SoundLabel, SoundLabelX, CheckBox.y + 4);
        RenderWin98Button(renderer, "Back", backHovered_, BackButton.x, BackButton.y, BackButton.w,
                          BackButton.h);
        renderFocus(renderer);
        return {};
    }
    RenderWin98WindowTitle(renderer, "Main Menu", TitleBar.x, TitleBar.y, TitleBar.w, TitleBar.h);
    renderer.DrawDebugText("Choose an action to begin", CaptionX, CaptionY);
    const MainLayout l = layout();
    const auto labels = buttonLabels();
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        const SDL_FRect& b = l.buttons[i];
        RenderWin98Button(renderer, labels[i], static_cast<int>(i) == hovered_, b.x, b.y, b.w, b.h);
    }
    renderFocus(renderer);
    return {};
}

}  // namespace cloudhop
